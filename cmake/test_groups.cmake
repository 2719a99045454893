# vireon_discover_test_groups(target WORKING_DIRECTORY dir DISCOVERY_TIMEOUT s
#                             [GROUPED] PROPERTIES name value ...):
# the tests of a GoogleTest program, listed when ctest starts (as
# gtest_discover_tests does in its PRE_TEST mode), each test a ctest test of
# its own with the given properties. With GROUPED, and when ctest runs with
# VIREON_TEST_GROUP_SIZE set to N above 1 (./run-tests does so for a whole
# run), up to N tests of one test suite run in one process instead: see
# add_test_groups.cmake.
set(VIREON_ADD_TEST_GROUPS_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/add_test_groups.cmake)

function(vireon_discover_test_groups target)
    cmake_parse_arguments(ARG "GROUPED" "WORKING_DIRECTORY;DISCOVERY_TIMEOUT" "PROPERTIES" ${ARGN})
    get_property(executor TARGET ${target} PROPERTY CROSSCOMPILING_EMULATOR)
    set(base "${CMAKE_CURRENT_BINARY_DIR}/${target}")
    set(grouped 0)
    if(ARG_GROUPED)
        set(grouped 1)
    endif()
    string(CONCAT content
        "set(size 1)\n"
        "if(${grouped} AND \"\$ENV{VIREON_TEST_GROUP_SIZE}\" MATCHES \"^[1-9][0-9]*\$\")\n"
        "  set(size \"\$ENV{VIREON_TEST_GROUP_SIZE}\")\n"
        "endif()\n"
        "set(tests_file \"${base}_tests_\${size}.cmake\")\n"
        "if(EXISTS \"$<TARGET_FILE:${target}>\")\n"
        "  if(NOT EXISTS \"\${tests_file}\" OR\n"
        "     NOT \"\${tests_file}\" IS_NEWER_THAN \"$<TARGET_FILE:${target}>\" OR\n"
        "     NOT \"\${tests_file}\" IS_NEWER_THAN \"\${CMAKE_CURRENT_LIST_FILE}\" OR\n"
        "     NOT \"\${tests_file}\" IS_NEWER_THAN [==[${VIREON_ADD_TEST_GROUPS_SCRIPT}]==])\n"
        "    include([==[${VIREON_ADD_TEST_GROUPS_SCRIPT}]==])\n"
        "    vireon_add_test_groups(\n"
        "      TEST_EXECUTABLE [==[$<TARGET_FILE:${target}>]==]\n"
        "      TEST_EXECUTOR [==[${executor}]==]\n"
        "      TEST_WORKING_DIR [==[${ARG_WORKING_DIRECTORY}]==]\n"
        "      TEST_PROPERTIES [==[${ARG_PROPERTIES}]==]\n"
        "      CTEST_FILE \"\${tests_file}\"\n"
        "      TEST_DISCOVERY_TIMEOUT ${ARG_DISCOVERY_TIMEOUT}\n"
        "      GROUP_SIZE \${size})\n"
        "  endif()\n"
        "  include(\"\${tests_file}\")\n"
        "else()\n"
        "  add_test(${target}_NOT_BUILT ${target}_NOT_BUILT)\n"
        "endif()\n")
    file(GENERATE OUTPUT "${base}_include.cmake" CONTENT "${content}")
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${base}_include.cmake")
endfunction()
