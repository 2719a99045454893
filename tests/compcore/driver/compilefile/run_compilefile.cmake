# Runs compilefile in a fresh case folder and checks its exit code and its
# standard output (the case folder's Windows path written "DIR").
file(REMOVE_RECURSE ${WORKDIR})
file(MAKE_DIRECTORY ${WORKDIR})
file(COPY ${KIT}/ DESTINATION ${WORKDIR}/kit)
get_filename_component(input_name ${INPUT} NAME)
if(NOT input_name STREQUAL "-")
    file(COPY ${INPUT} DESTINATION ${WORKDIR})
endif()
separate_arguments(arguments UNIX_COMMAND "${ARGS}")
execute_process(
    COMMAND ${EMULATOR} ${TOOL} ${arguments}
    WORKING_DIRECTORY ${WORKDIR}
    OUTPUT_VARIABLE actual
    ERROR_VARIABLE errors
    RESULT_VARIABLE status)
string(REPLACE "/" "\\" windows_dir "Z:${WORKDIR}")
string(REPLACE "${windows_dir}" "DIR" actual "${actual}")
file(WRITE ${WORKDIR}/output.txt "${actual}")
if(NOT status STREQUAL EXPECTED_CODE)
    message(FATAL_ERROR "compilefile exited with ${status}, not ${EXPECTED_CODE}:\n${actual}${errors}")
endif()
file(READ ${GOLDEN} expected)
if(NOT actual STREQUAL expected)
    message(FATAL_ERROR "output differs from ${GOLDEN}; see ${WORKDIR}/output.txt\n${actual}")
endif()
# A clean compile leaves its breakpoint file and its download image with its
# Intel HEX copy beside the program.
if(EXPECTED_CODE EQUAL 0)
    get_filename_component(stem ${INPUT} NAME_WE)
    foreach(extension brk BDL HDL)
        if(NOT EXISTS ${WORKDIR}/${stem}.${extension})
            message(FATAL_ERROR "${stem}.${extension} was not written")
        endif()
    endforeach()
endif()
