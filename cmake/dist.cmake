# The release in the scene's formats (the build's "dist" target), in the build
# folder: VANTREL3.ZIP and VANTREL3.IMG for DOS, and vantrel3-1.0-web.zip
# with the page where the build makes it. It needs the DOS program, and nasm
# for the floppy's boot sector.
set(VANTREL_DIST_NAME vantrel3-${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR})
find_program(VANTREL_NASM nasm)
if(TARGET vantrel3_com AND VANTREL_NASM)
  set(VANTREL_BOOT_SECTOR ${CMAKE_BINARY_DIR}/dos/BOOT.BIN CACHE INTERNAL "the floppy's boot sector")
  add_custom_command(
    OUTPUT ${VANTREL_BOOT_SECTOR}
    COMMAND ${VANTREL_NASM} -f bin -o ${VANTREL_BOOT_SECTOR} ${CMAKE_SOURCE_DIR}/dos/boot_sector.asm
    DEPENDS ${CMAKE_SOURCE_DIR}/dos/boot_sector.asm
    COMMENT "Assembling the floppy's boot sector"
    VERBATIM)
  add_custom_target(vantrel_boot_sector ALL DEPENDS ${VANTREL_BOOT_SECTOR})
  # make-dist.sh's arguments after OUT_DIR: the page's folder last, where
  # there is a page.
  set(VANTREL_DIST_ARGUMENTS ${VANTREL_DIST_NAME} ${CMAKE_SOURCE_DIR}
      $<TARGET_PROPERTY:vantrel3_com,OUTPUT> ${VANTREL_BOOT_SECTOR} $<TARGET_FILE:vantrel_put_file>)
  if(TARGET vantrel_web)
    list(APPEND VANTREL_DIST_ARGUMENTS ${VANTREL_WEB_DIR})
  endif()
  add_custom_target(dist
    COMMAND ${CMAKE_SOURCE_DIR}/tools/make-dist.sh ${CMAKE_BINARY_DIR} ${VANTREL_DIST_ARGUMENTS}
    COMMENT "Making the release"
    VERBATIM)
  add_dependencies(dist vantrel3_com vantrel_boot_sector vantrel_put_file)
  if(TARGET vantrel_web)
    add_dependencies(dist vantrel_web)
  endif()
else()
  message(STATUS "No dist target: it needs the DOS program and nasm")
endif()
