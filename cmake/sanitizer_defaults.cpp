// Default settings of the sanitizer runtimes, linked into checked builds
// only. ASAN_OPTIONS, UBSAN_OPTIONS and TSAN_OPTIONS in the environment can
// still change them.
extern "C" {

const char* __asan_default_options() {
  return "halt_on_error=1:exitcode=86:detect_leaks=1:strict_string_checks=1:"
         "detect_stack_use_after_return=1:check_initialization_order=1";
}

const char* __ubsan_default_options() { return "halt_on_error=1:exitcode=86:print_stacktrace=1"; }

const char* __tsan_default_options() { return "halt_on_error=1:exitcode=86:second_deadlock_stack=1"; }
}
