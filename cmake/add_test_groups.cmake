# Run by ctest before the tests (see test_groups.cmake): lists the tests of a
# GoogleTest program and writes the ctest tests that run them, either one
# test a process, named as GoogleTest's own discovery names them, or up to
# GROUP_SIZE tests of one test suite a process.
#
# Starting a test program under Wine costs more processor time than most of
# the tests it runs: in a whole run, the tests that need no desktop of their
# own run a few to a process, each test of a group still in a fixture of its
# own, and a group fails when any of its tests fails (its output names
# which). A group counts as skipped only when every one of its tests skipped
# itself.

function(vireon_add_test_groups)
    cmake_parse_arguments(""
        ""
        "TEST_EXECUTABLE;TEST_WORKING_DIR;CTEST_FILE;TEST_DISCOVERY_TIMEOUT;GROUP_SIZE"
        "TEST_EXECUTOR;TEST_PROPERTIES"
        ${ARGN})

    execute_process(
        COMMAND ${_TEST_EXECUTOR} "${_TEST_EXECUTABLE}" --gtest_list_tests
        WORKING_DIRECTORY "${_TEST_WORKING_DIR}"
        TIMEOUT ${_TEST_DISCOVERY_TIMEOUT}
        OUTPUT_VARIABLE output
        RESULT_VARIABLE result)
    if(NOT result EQUAL 0)
        string(REPLACE "\n" "\n    " output "${output}")
        message(FATAL_ERROR
            "Error running test executable.\n"
            "  Path: '${_TEST_EXECUTOR} ${_TEST_EXECUTABLE}'\n"
            "  Result: ${result}\n"
            "  Output:\n"
            "    ${output}\n")
    endif()

    # A test's timeout, scaled for a group by half its size.
    set(timeout 1500)
    list(FIND _TEST_PROPERTIES TIMEOUT at)
    if(at GREATER -1)
        math(EXPR at "${at} + 1")
        list(GET _TEST_PROPERTIES ${at} timeout)
    endif()

    # Square brackets and semicolons in a test's parameter text would change
    # how CMake splits the listing into lines: they travel as placeholders.
    string(REPLACE "\r" "" output "${output}")
    string(REPLACE "[" "<vireon-osb>" output "${output}")
    string(REPLACE "]" "<vireon-csb>" output "${output}")
    string(REPLACE ";" "<vireon-semicolon>" output "${output}")
    string(REPLACE "\n" ";" lines "${output}")

    set(script "")
    set(group_suite "")
    set(group_tests "")
    set(group_names "")

    foreach(line IN LISTS lines)
        if(line STREQUAL "" OR line MATCHES "gtest_main\\.cc")
            continue()
        endif()
        if(NOT line MATCHES "^  ")
            _vireon_flush_group()
            string(REGEX REPLACE "\\.( *#.*)?$" "" suite "${line}")
            continue()
        endif()
        string(STRIP "${line}" test)
        # The name GoogleTest's own discovery gives: a parameter's text stays
        # in it unless the test is numbered.
        string(REGEX REPLACE "/[0-9]+[ #]+GetParam\\(\\) = " "/" pretty_test "${test}")
        string(REGEX REPLACE " +#.*" "" test "${test}")
        set(name "${suite}.${pretty_test}")
        if(_GROUP_SIZE LESS_EQUAL 1 OR suite MATCHES "^DISABLED_" OR test MATCHES "^DISABLED_")
            _vireon_flush_group()
            _vireon_write_test("${name}" "${suite}.${test}" 1)
            continue()
        endif()
        list(LENGTH group_tests count)
        if(count GREATER_EQUAL _GROUP_SIZE)
            _vireon_flush_group()
        endif()
        set(group_suite "${suite}")
        list(APPEND group_tests "${test}")
        list(APPEND group_names "${name}")
    endforeach()
    _vireon_flush_group()

    string(REPLACE "<vireon-osb>" "[" script "${script}")
    string(REPLACE "<vireon-csb>" "]" script "${script}")
    string(REPLACE "<vireon-semicolon>" ";" script "${script}")
    file(WRITE "${_CTEST_FILE}" "${script}")
endfunction()

# The tests gathered for a group, as one ctest test (a group of one is
# written as a test of its own).
macro(_vireon_flush_group)
    list(LENGTH group_tests group_count)
    if(group_count EQUAL 1)
        list(GET group_tests 0 only)
        list(GET group_names 0 only_name)
        _vireon_write_test("${only_name}" "${group_suite}.${only}" 1)
    elseif(group_count GREATER 1)
        list(GET group_tests 0 first)
        list(GET group_tests -1 last)
        set(filter "")
        foreach(member IN LISTS group_tests)
            if(filter STREQUAL "")
                set(filter "${group_suite}.${member}")
            else()
                string(APPEND filter ":${group_suite}.${member}")
            endif()
        endforeach()
        _vireon_write_test("${group_suite}.${first} to ${last} (${group_count} tests)" "${filter}" ${group_count})
    endif()
    set(group_tests "")
    set(group_names "")
endmacro()

# One ctest test that runs the GoogleTest tests FILTER names.
macro(_vireon_write_test name filter count)
    set(quoted "[==[${name}]==]")
    set(properties "")
    foreach(property IN LISTS _TEST_PROPERTIES)
        string(APPEND properties " [==[${property}]==]")
    endforeach()
    set(executor "")
    foreach(part IN LISTS _TEST_EXECUTOR)
        string(APPEND executor " [==[${part}]==]")
    endforeach()
    string(APPEND script "add_test(${quoted}${executor} [==[${_TEST_EXECUTABLE}]==] "
                         "[==[--gtest_filter=${filter}]==] --gtest_also_run_disabled_tests)\n")
    if("${filter}" MATCHES "(^|[.:])DISABLED_")
        string(APPEND script "set_tests_properties(${quoted} PROPERTIES DISABLED TRUE)\n")
    endif()
    if(${count} EQUAL 1)
        set(skipped "\\\\[  SKIPPED \\\\]")
        set(group_timeout ${timeout})
    else()
        set(skipped "\\\\[  SKIPPED \\\\] ${count} tests, listed below")
        math(EXPR group_timeout "${timeout} * ((${count} + 1) / 2)")
    endif()
    string(APPEND script "set_tests_properties(${quoted} PROPERTIES WORKING_DIRECTORY [==[${_TEST_WORKING_DIR}]==] "
                         "SKIP_REGULAR_EXPRESSION \"${skipped}\"${properties} TIMEOUT ${group_timeout})\n")
endmacro()
