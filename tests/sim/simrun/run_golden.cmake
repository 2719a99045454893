# Runs simrun with ARGS and compares its exit code with EXPECTED_CODE and its
# output with the golden file.
separate_arguments(arguments UNIX_COMMAND "${ARGS}")
execute_process(
    COMMAND ${EMULATOR} ${TOOL} ${arguments}
    WORKING_DIRECTORY ${WORKDIR}
    OUTPUT_VARIABLE actual
    ERROR_VARIABLE errors
    RESULT_VARIABLE status)
file(WRITE ${ACTUAL} "${actual}")
if(NOT status EQUAL EXPECTED_CODE)
    message(FATAL_ERROR "simrun exited with ${status}, expected ${EXPECTED_CODE}: ${errors}")
endif()
file(READ ${GOLDEN} expected)
if(NOT actual STREQUAL expected)
    message(FATAL_ERROR "output differs from ${GOLDEN}; see ${ACTUAL}\n"
                        "diff -u ${GOLDEN} ${ACTUAL}")
endif()
