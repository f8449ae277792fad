# Installing vantrel3 (cmake --install) and its Debian package (cpack -G DEB,
# or the build's "package" target).
include(GNUInstallDirs)

install(TARGETS vantrel3 RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# The same show for a DOS PC or a DOS emulator, where the build can make it.
if(TARGET vantrel3_com)
  install(FILES ${CMAKE_BINARY_DIR}/dos/VANTREL3.COM DESTINATION ${CMAKE_INSTALL_DATADIR}/vantrel3)
endif()

# Debian keeps manual pages compressed; -n leaves the name and time out of the
# archive, so the same page always gives the same bytes.
find_program(VANTREL_GZIP gzip REQUIRED)
set(man_page ${CMAKE_BINARY_DIR}/doc/vantrel3.1)
add_custom_command(
  OUTPUT ${man_page}.gz
  COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_SOURCE_DIR}/doc/vantrel3.1 ${man_page}
  COMMAND ${VANTREL_GZIP} -9 -n -f ${man_page}
  DEPENDS ${CMAKE_SOURCE_DIR}/doc/vantrel3.1
  COMMENT "Compressing the manual page"
  VERBATIM)
add_custom_target(vantrel3_manual ALL DEPENDS ${man_page}.gz)
install(FILES ${man_page}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME vantrel3)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "vantrel developers")
set(CPACK_PACKAGE_CONTACT "vantrel developers <dev@vantrel.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "vantrel#3 the final issue, a text-mode disk magazine")
string(CONCAT CPACK_PACKAGE_DESCRIPTION
    "The last issue of a text-mode disk magazine: a title picture, three\n"
    "documents to scroll through and an end picture, with palette fades\n"
    "between the screens, on a PC of its own that it brings along.\n"
    "It runs in a terminal, in a window, or headless from a key script, and\n"
    "writes its pictures as BinaryText with SAUCE for text-art editors.\n"
    "VANTREL3.COM in /usr/share/vantrel3 is the same show for DOS.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# Depends then names the shared libraries the program links.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
include(CPack)
