# Configures and builds the project as a machine without GoogleTest would:
# HUVA builds and runs, CMake says the tests are left out, and ctest with
# --no-tests=error (as CI runs it) then fails instead of passing on nothing.
file(REMOVE_RECURSE ${WORK_DIR})
execute_process(
  COMMAND ${CMAKE_COMMAND} -S ${SOURCE_DIR} -B ${WORK_DIR} -DCMAKE_BUILD_TYPE=Release
          -DCMAKE_CXX_COMPILER=${CXX_COMPILER} -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON
  RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "configuring without GoogleTest failed: ${result}\n${err}")
endif()
if(NOT err MATCHES "GoogleTest not found: the tests are not built")
  message(FATAL_ERROR "no message about the missing GoogleTest:\n${err}")
endif()
# The whole build, as the Quick start runs it.
execute_process(COMMAND ${CMAKE_COMMAND} --build ${WORK_DIR} -j4
                RESULT_VARIABLE result OUTPUT_QUIET ERROR_VARIABLE err)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "building without GoogleTest failed: ${result}\n${err}")
endif()
execute_process(COMMAND ${WORK_DIR}/huva --version RESULT_VARIABLE status OUTPUT_VARIABLE version)
if(NOT status EQUAL 0 OR NOT version STREQUAL "HUVA 2.0d\n")
  message(FATAL_ERROR "the huva built without GoogleTest does not run: ${status} ${version}")
endif()
execute_process(COMMAND ${CMAKE_CTEST_COMMAND} --test-dir ${WORK_DIR} --no-tests=error
                RESULT_VARIABLE result OUTPUT_QUIET ERROR_QUIET)
if(result EQUAL 0)
  message(FATAL_ERROR "ctest --no-tests=error passed a build without tests")
endif()
file(REMOVE_RECURSE ${WORK_DIR})
