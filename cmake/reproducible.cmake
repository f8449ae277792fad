# The same source gives the same program wherever it is built: the source's
# and the build's folders stand in the debug information and in file names
# the code sees as "." and "build", as Debian builds map them, so that neither
# the stripped program's build ID nor any byte depends on where they were.
# The build folder is mapped last: inside the source, it is the longer match.
add_compile_options(-ffile-prefix-map=${CMAKE_SOURCE_DIR}=. -ffile-prefix-map=${CMAKE_BINARY_DIR}=build)

# The Debian package's times: those of the source (tools/source-date.sh),
# which cpack reads from SOURCE_DATE_EPOCH when it makes the package.
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_SOURCE_DIR}/cmake/cpack_source_date.cmake)
set(CPACK_VANTREL_SOURCE_DIR ${CMAKE_SOURCE_DIR})
