# Golden-file tests of the command-line test tools: each case runs TOOL under
# the emulator on golden/NAME.EXTENSION for one CPU and origin and compares
# its output with golden/NAME.txt.
# add_golden_tool_tests(TOOL EXTENSION NAME CPU ORIGIN [NAME CPU ORIGIN ...])
function(add_golden_tool_tests tool extension)
    set(cases ${ARGN})
    list(LENGTH cases count)
    math(EXPR last "${count} - 1")
    foreach(i RANGE 0 ${last} 3)
        math(EXPR j "${i} + 1")
        math(EXPR k "${i} + 2")
        list(GET cases ${i} name)
        list(GET cases ${j} cpu)
        list(GET cases ${k} origin)
        add_test(NAME ${tool}.${name}
            COMMAND ${CMAKE_COMMAND}
                -DEMULATOR=${CMAKE_CROSSCOMPILING_EMULATOR}
                -DTOOL=$<TARGET_FILE:${tool}>
                -DCPU=${cpu} -DORIGIN=${origin}
                -DINPUT=${name}.${extension}
                -DGOLDEN=${CMAKE_CURRENT_SOURCE_DIR}/golden/${name}.txt
                -DACTUAL=${CMAKE_CURRENT_BINARY_DIR}/${name}.actual.txt
                -DWORKDIR=${CMAKE_CURRENT_SOURCE_DIR}/golden
                -P ${VIREON_GOLDEN_COMPARE})
        set_tests_properties(${tool}.${name} PROPERTIES TIMEOUT 120)
    endforeach()
endfunction()
