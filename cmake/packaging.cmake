# Installing vantrel3 (cmake --install) and its Debian package (cpack -G DEB,
# or the build's "package" target).
include(GNUInstallDirs)

install(TARGETS vantrel3 RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# The window's part, where the program looks for it (app/).
install(TARGETS vantrel3_window LIBRARY DESTINATION ${VANTREL_WINDOW_PART_DIR})
# The compiler's notes in .comment serve no one at run time.
foreach(file ${CMAKE_INSTALL_BINDIR}/vantrel3 ${VANTREL_WINDOW_PART_DIR}/window.so)
  install(CODE "execute_process(COMMAND \"${CMAKE_OBJCOPY}\" --remove-section=.comment
                  \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${file}\"
                  COMMAND_ERROR_IS_FATAL ANY)")
endforeach()
# The same show for a DOS PC or a DOS emulator, where the build can make it.
if(TARGET vantrel3_com)
  install(FILES ${CMAKE_BINARY_DIR}/dos/VANTREL3.COM DESTINATION ${CMAKE_INSTALL_DATADIR}/vantrel3)
endif()

# On the desktop: the menu's entry, which opens the window, named by the
# AppStream id as the metainfo that software centres read; the icon, the
# footer's badge drawn at the sizes of the hicolor theme.
set(VANTREL_APP_ID invalid.vantrel.vantrel3)
install(FILES ${CMAKE_SOURCE_DIR}/packaging/vantrel3.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications RENAME ${VANTREL_APP_ID}.desktop)
install(FILES ${CMAKE_SOURCE_DIR}/packaging/vantrel3.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo RENAME ${VANTREL_APP_ID}.metainfo.xml)
set(VANTREL_ICON_SIZES 16 22 24 32 48 64 128 256 512)
set(icons)
foreach(size ${VANTREL_ICON_SIZES})
  set(dir ${CMAKE_BINARY_DIR}/icons/hicolor/${size}x${size}/apps)
  add_custom_command(
    OUTPUT ${dir}/vantrel3.png
    COMMAND ${CMAKE_COMMAND} -E make_directory ${dir}
    COMMAND vantrel_icon ${dir}/vantrel3.png ${size}
    DEPENDS vantrel_icon
    COMMENT "Drawing the ${size}x${size} icon"
    VERBATIM)
  list(APPEND icons ${dir}/vantrel3.png)
  install(FILES ${dir}/vantrel3.png DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
endforeach()
add_custom_target(vantrel3_icons ALL DEPENDS ${icons})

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

# The licences, in Debian's machine-readable form, and the changelog, which a
# package made by its own authors keeps as changelog.gz.
set(changelog ${CMAKE_BINARY_DIR}/packaging/changelog)
add_custom_command(
  OUTPUT ${changelog}.gz
  COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_SOURCE_DIR}/packaging/changelog ${changelog}
  COMMAND ${VANTREL_GZIP} -9 -n -f ${changelog}
  DEPENDS ${CMAKE_SOURCE_DIR}/packaging/changelog
  COMMENT "Compressing the changelog"
  VERBATIM)
add_custom_target(vantrel3_changelog ALL DEPENDS ${changelog}.gz)
install(FILES ${CMAKE_SOURCE_DIR}/packaging/copyright ${changelog}.gz
        DESTINATION ${CMAKE_INSTALL_DOCDIR})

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
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# Depends then names the shared libraries the program links.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
include(CPack)
