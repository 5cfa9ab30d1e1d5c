# Configures and builds the project as a machine without GoogleTest would:
# HUVA builds and runs, CMake says the tests are left out, and ctest with
# --no-tests=error (as CI runs it) then fails instead of passing on nothing.
include(${CMAKE_CURRENT_LIST_DIR}/build_without.cmake)
file(REMOVE_RECURSE ${WORK_DIR})
# The whole build, as the Quick start runs it.
build_huva_without(GoogleTest ${WORK_DIR} MESSAGES err OPTIONS -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON)
if(NOT err MATCHES "GoogleTest not found: the tests are not built")
  message(FATAL_ERROR "no message about the missing GoogleTest:\n${err}")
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
