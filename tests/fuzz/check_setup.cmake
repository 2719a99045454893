# Runs a driver copied into a folder of its own, away from the build's
# fixtures (and with or without the texts' DLL beside it): it must end at once
# with the set-up exit code and say why, and write no finding.
file(REMOVE_RECURSE ${WORKDIR})
file(MAKE_DIRECTORY ${WORKDIR}/bin)
file(COPY ${DRIVER} DESTINATION ${WORKDIR}/bin)
if(WITH_TEXTS)
    file(COPY ${TEXTS} DESTINATION ${WORKDIR}/bin)
endif()
get_filename_component(program ${DRIVER} NAME)
execute_process(
    COMMAND ${EMULATOR} ${WORKDIR}/bin/${program} --seed 7 --count 5
    WORKING_DIRECTORY ${WORKDIR}
    OUTPUT_VARIABLE output
    ERROR_VARIABLE errors
    RESULT_VARIABLE status)
if(NOT status EQUAL 5)
    message(FATAL_ERROR "a driver that cannot set itself up ended with ${status}, not 5: ${output}${errors}")
endif()
string(FIND "${output}${errors}" "set-up failed: ${EXPECTED}" found)
if(found EQUAL -1)
    message(FATAL_ERROR "no \"set-up failed: ${EXPECTED}\" in: ${output}${errors}")
endif()
file(GLOB left ${WORKDIR}/*.txt ${WORKDIR}/*.in)
if(left)
    message(FATAL_ERROR "a set-up failure wrote findings: ${left}")
endif()
