# Read by cpack before it makes a package: the package's times are the
# source's, as tools/source-date.sh gives them (SOURCE_DATE_EPOCH, where it
# is set, stays as it is).
execute_process(COMMAND ${CPACK_VANTREL_SOURCE_DIR}/tools/source-date.sh ${CPACK_VANTREL_SOURCE_DIR}
                OUTPUT_VARIABLE source_date OUTPUT_STRIP_TRAILING_WHITESPACE
                COMMAND_ERROR_IS_FATAL ANY)
set(ENV{SOURCE_DATE_EPOCH} ${source_date})
