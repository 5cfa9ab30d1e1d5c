# Configures and builds HUVA as a machine without meshoptimizer would
# (HUVA_COMPRESS=OFF): it builds, writes the very .glb and page the build
# with meshoptimizer writes, and refuses --compress with its text and status
# 1, writing nothing. It is built at another optimisation than the full
# build (RelWithDebInfo beside Release, else Release), so that the same bytes
# are also the same whatever the optimiser made of the code.
include(${CMAKE_CURRENT_LIST_DIR}/build_without.cmake)
file(REMOVE_RECURSE ${WORK_DIR})
if(FULL_BUILD STREQUAL "Release")
  set(type RelWithDebInfo)
else()
  set(type Release)
endif()
build_huva_without(meshoptimizer ${WORK_DIR}/build BUILD_TYPE ${type} TARGET huva
                   OPTIONS -DHUVA_COMPRESS=OFF -DBUILD_TESTING=OFF)
file(WRITE ${WORK_DIR}/dots.huv "0 0 0 1\n3 0 0 0.5\n3 3 0 1\n\n6 0 0 1\n")
set(huva ${WORK_DIR}/build/huva)
foreach(output IN ITEMS m.glb m.html)
  execute_process(COMMAND ${huva} /i dots.huv /o without-${output} /^ WORKING_DIRECTORY ${WORK_DIR}
                  RESULT_VARIABLE status OUTPUT_QUIET)
  execute_process(COMMAND ${FULL_HUVA} /i dots.huv /o with-${output} /^ WORKING_DIRECTORY ${WORK_DIR}
                  RESULT_VARIABLE full_status OUTPUT_QUIET)
  if(NOT status EQUAL 0 OR NOT full_status EQUAL 0)
    message(FATAL_ERROR "${output}: status ${status} without meshoptimizer, ${full_status} with it")
  endif()
  file(SHA256 ${WORK_DIR}/without-${output} without)
  file(SHA256 ${WORK_DIR}/with-${output} with)
  if(NOT without STREQUAL with)
    message(FATAL_ERROR "${output} differs between the ${FULL_BUILD} build with meshoptimizer "
                        "and the ${type} build without it")
  endif()
endforeach()
expect_refusal("--compress without meshoptimizer" packed.glb
  "\nSorry, --compress must be given to a HUVA built with meshoptimizer (apt-get install libmeshoptimizer-dev, then build it again)\n"
  /i dots.huv /o packed.glb --compress /^)
file(REMOVE_RECURSE ${WORK_DIR})
