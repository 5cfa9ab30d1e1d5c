# Checked builds. Include before the first target so every object is built
# the same way.
#
# HUVA_SANITIZE: AddressSanitizer and UndefinedBehaviorSanitizer on every
# target; the first report ends the process (no recovery), so a test that
# meets one fails.
# HUVA_FUZZ: the libFuzzer targets of fuzz/ (clang only), with the same
# sanitizers and coverage instrumentation of the converter's code.
option(HUVA_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)
option(HUVA_FUZZ "Build the libFuzzer targets in fuzz/ (needs clang)" OFF)
# HUVA_TSAN: ThreadSanitizer on every target, for the threads that format and
# write the scene (it cannot be combined with AddressSanitizer).
option(HUVA_TSAN "Build with ThreadSanitizer" OFF)
if(HUVA_TSAN AND (HUVA_SANITIZE OR HUVA_FUZZ))
  message(FATAL_ERROR "HUVA_TSAN cannot be combined with HUVA_SANITIZE or HUVA_FUZZ")
endif()
if(HUVA_TSAN)
  add_compile_options(-fsanitize=thread -g -UNDEBUG)
  add_link_options(-fsanitize=thread)
endif()

if(HUVA_SANITIZE OR HUVA_FUZZ)
  set(HUVA_SANITIZER_FLAGS -fsanitize=address,undefined -fno-sanitize-recover=all
                           -fno-omit-frame-pointer)
  # -UNDEBUG: the asserts on buffer invariants are checked in these builds.
  add_compile_options(${HUVA_SANITIZER_FLAGS} -g -UNDEBUG)
  add_link_options(${HUVA_SANITIZER_FLAGS})
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    # With AddressSanitizer, g++ 12 warns of uninitialized members inside
    # libstdc++'s std::regex that are set; the plain build shows the warning
    # where it is real.
    add_compile_options(-Wno-maybe-uninitialized)
  endif()
endif()

if(HUVA_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "HUVA_FUZZ needs clang++ (libFuzzer): configure with CXX=clang++")
  endif()
  add_compile_options(-fsanitize=fuzzer-no-link)
endif()

# A sanitizer report must never pass for one of the program's own exit
# statuses (0 and 1): built-in defaults give it status 86 and make every
# report fatal, whatever the environment sets.
function(huva_sanitizer_defaults target)
  if(HUVA_SANITIZE OR HUVA_FUZZ OR HUVA_TSAN)
    target_sources(${target} PRIVATE ${PROJECT_SOURCE_DIR}/cmake/sanitizer_defaults.cpp)
  endif()
endfunction()
