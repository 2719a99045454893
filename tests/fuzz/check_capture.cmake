# Provokes one kind of fault in a driver and checks that it ended non-zero
# and left the input it was running, named by seed and index, with a reason.
file(REMOVE_RECURSE ${WORKDIR})
file(MAKE_DIRECTORY ${WORKDIR})
execute_process(
    COMMAND ${EMULATOR} ${DRIVER} --seed 7 --count 5 --hang 2 --provoke ${KIND}
    WORKING_DIRECTORY ${WORKDIR}
    OUTPUT_VARIABLE output
    ERROR_VARIABLE errors
    RESULT_VARIABLE status)
if(status EQUAL 0)
    message(FATAL_ERROR "a provoked ${KIND} fault ended the driver with 0: ${output}${errors}")
endif()
get_filename_component(driver ${DRIVER} NAME_WE)
string(REPLACE "fuzz_" "" driver ${driver})
foreach(extension in txt)
    if(NOT EXISTS ${WORKDIR}/${driver}-7-0.${extension})
        file(GLOB left ${WORKDIR}/*)
        message(FATAL_ERROR "no ${driver}-7-0.${extension} after a provoked ${KIND} fault (${status}); found: ${left}\n${output}${errors}")
    endif()
endforeach()
file(READ ${WORKDIR}/${driver}-7-0.txt reason)
message(STATUS "${KIND}: exit ${status}, ${reason}")
