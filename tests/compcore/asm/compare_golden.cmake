# Runs a test tool on one input and compares its output with the golden file.
execute_process(
    COMMAND ${EMULATOR} ${TOOL} --cpu ${CPU} --org ${ORIGIN} ${INPUT}
    WORKING_DIRECTORY ${WORKDIR}
    OUTPUT_VARIABLE actual
    ERROR_VARIABLE errors
    RESULT_VARIABLE status)
if(NOT status EQUAL 0)
    get_filename_component(name ${TOOL} NAME_WE)
    message(FATAL_ERROR "${name} exited with ${status}: ${errors}")
endif()
file(WRITE ${ACTUAL} "${actual}")
file(READ ${GOLDEN} expected)
if(NOT actual STREQUAL expected)
    message(FATAL_ERROR "output differs from ${GOLDEN}; see ${ACTUAL}\n"
                        "diff -u ${GOLDEN} ${ACTUAL}")
endif()
