# The release in the scene's formats (the build's "dist" target):
# vantrel3-1.0.zip and vantrel3-1.0.img in the build folder. It needs the DOS
# program and the page.
set(VANTREL_DIST_NAME vantrel3-${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR})
if(TARGET vantrel3_com AND TARGET vantrel_web)
  add_custom_target(dist
    COMMAND ${CMAKE_SOURCE_DIR}/tools/make-dist.sh ${CMAKE_BINARY_DIR} ${VANTREL_DIST_NAME}
            $<TARGET_PROPERTY:vantrel3_com,OUTPUT> ${CMAKE_SOURCE_DIR}/packaging ${VANTREL_WEB_DIR}
    COMMENT "Making ${VANTREL_DIST_NAME}.zip and ${VANTREL_DIST_NAME}.img"
    VERBATIM)
  add_dependencies(dist vantrel3_com vantrel_web)
else()
  message(STATUS "No dist target: it needs the DOS program and the page")
endif()
