# Configures and builds HUVA as a machine without zlib would (HUVA_ZLIB=OFF):
# it builds, reads a plain dot file, and refuses a gzip-compressed one with
# its text and status 1, writing nothing.
include(${CMAKE_CURRENT_LIST_DIR}/build_without.cmake)
file(REMOVE_RECURSE ${WORK_DIR})
build_huva_without(zlib ${WORK_DIR}/build TARGET huva OPTIONS -DHUVA_ZLIB=OFF -DBUILD_TESTING=OFF)
file(WRITE ${WORK_DIR}/dots.huv "0 0 0 1\n1 0 0 1\n")
execute_process(COMMAND gzip -c ${WORK_DIR}/dots.huv OUTPUT_FILE ${WORK_DIR}/dots.huv.gz
                RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "gzip failed: ${result}")
endif()
set(huva ${WORK_DIR}/build/huva)
execute_process(COMMAND ${huva} /i dots.huv /o plain.pov /^ WORKING_DIRECTORY ${WORK_DIR}
                RESULT_VARIABLE status OUTPUT_QUIET)
if(NOT status EQUAL 0 OR NOT EXISTS ${WORK_DIR}/plain.pov)
  message(FATAL_ERROR "the huva built without zlib does not read a plain dot file: ${status}")
endif()
expect_refusal("a compressed input without zlib" packed.pov
  "\nSorry, the input file is compressed with gzip, and this HUVA was built without zlib to read it: decompress it first (gunzip)\n"
  /i dots.huv.gz /o packed.pov /^)
file(REMOVE_RECURSE ${WORK_DIR})
