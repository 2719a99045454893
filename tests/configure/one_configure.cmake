# Configures SOURCE once into the empty folder FOLDER and fails unless the
# generated build knows the download benchmark.
#   cmake -DSOURCE=... -DFOLDER=... -DTOOLCHAIN=... -DGENERATOR=... -P one_configure.cmake
file(REMOVE_RECURSE ${FOLDER})
execute_process(
    COMMAND ${CMAKE_COMMAND} -S ${SOURCE} -B ${FOLDER} -G ${GENERATOR} -DCMAKE_TOOLCHAIN_FILE=${TOOLCHAIN}
    RESULT_VARIABLE result
    OUTPUT_QUIET)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "the configure failed: ${result}")
endif()
execute_process(
    COMMAND ${CMAKE_COMMAND} --build ${FOLDER} --target help
    OUTPUT_VARIABLE targets
    RESULT_VARIABLE result)
file(REMOVE_RECURSE ${FOLDER})
if(NOT result EQUAL 0)
    message(FATAL_ERROR "the build folder lists no targets: ${result}")
endif()
if(NOT targets MATCHES "download_throughput")
    message(FATAL_ERROR "one configure does not make the download_throughput target")
endif()
