# Shared by the checks that build HUVA as a machine without an optional
# library would. Expects SOURCE_DIR and CXX_COMPILER.
#
# build_huva_without(<what> <build dir> [BUILD_TYPE <type>] [TARGET <target>]
#                    [MESSAGES <variable>] OPTIONS <cache options>...)
# configures a fresh build with OPTIONS (Release unless BUILD_TYPE says) and
# builds TARGET (everything without it), failing the check with the step's
# errors; MESSAGES receives what configuring said on stderr.
function(build_huva_without what dir)
  cmake_parse_arguments(PARSE_ARGV 2 arg "" "BUILD_TYPE;TARGET;MESSAGES" "OPTIONS")
  if(NOT arg_BUILD_TYPE)
    set(arg_BUILD_TYPE Release)
  endif()
  execute_process(
    COMMAND ${CMAKE_COMMAND} -S ${SOURCE_DIR} -B ${dir} -DCMAKE_BUILD_TYPE=${arg_BUILD_TYPE}
            -DCMAKE_CXX_COMPILER=${CXX_COMPILER} ${arg_OPTIONS}
    RESULT_VARIABLE result OUTPUT_QUIET ERROR_VARIABLE err)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "configuring without ${what} failed: ${result}\n${err}")
  endif()
  if(arg_MESSAGES)
    set(${arg_MESSAGES} "${err}" PARENT_SCOPE)
  endif()
  set(target)
  if(arg_TARGET)
    set(target --target ${arg_TARGET})
  endif()
  execute_process(COMMAND ${CMAKE_COMMAND} --build ${dir} -j4 ${target}
                  RESULT_VARIABLE result OUTPUT_QUIET ERROR_VARIABLE err)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "building without ${what} failed: ${result}\n${err}")
  endif()
endfunction()

# expect_refusal(<what> <output> <text> <huva arguments>...) runs the built
# huva of ${WORK_DIR}/build there with the arguments and fails the check
# unless it prints exactly <text> with status 1, leaving no file <output>.
function(expect_refusal what output text)
  execute_process(COMMAND ${WORK_DIR}/build/huva ${ARGN} WORKING_DIRECTORY ${WORK_DIR}
                  RESULT_VARIABLE status OUTPUT_VARIABLE console ERROR_VARIABLE error)
  if(NOT status EQUAL 1 OR NOT console STREQUAL text OR EXISTS ${WORK_DIR}/${output})
    message(FATAL_ERROR "${what}: status ${status}, console\n${console}\n${error}")
  endif()
endfunction()
