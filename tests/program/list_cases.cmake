# Read by ctest each time it starts (a TEST_INCLUDE_FILES script): one test
# for every folder of HUVA_CASES_DIR, run by HUVA_FIXTURE_TESTS, named as
# the fixture test names its cases. A test passes only when exactly one case
# ran and passed, so a folder the test program does not find fails.
file(GLOB huva_cases LIST_DIRECTORIES true RELATIVE "${HUVA_CASES_DIR}" "${HUVA_CASES_DIR}/*")
foreach(huva_case IN LISTS huva_cases)
  if(IS_DIRECTORY "${HUVA_CASES_DIR}/${huva_case}")
    string(REGEX REPLACE "[^A-Za-z0-9]" "_" huva_name "${huva_case}")
    foreach(huva_check IN ITEMS MatchesExpectedBytes SameOnEveryThreadCount)
      set(huva_test "Cases/Fixture.${huva_check}/${huva_name}")
      add_test("${huva_test}" "${HUVA_FIXTURE_TESTS}" "--gtest_filter=${huva_test}")
      set_tests_properties("${huva_test}" PROPERTIES
        PASS_REGULAR_EXPRESSION "\\[  PASSED  \\] 1 test\\.")
    endforeach()
    set_tests_properties("Cases/Fixture.SameOnEveryThreadCount/${huva_name}" PROPERTIES
      LABELS threads)
  endif()
endforeach()
