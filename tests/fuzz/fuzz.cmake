# The fuzzers: clang's libFuzzer with AddressSanitizer and
# UndefinedBehaviorSanitizer over the logic library. Included from the top
# level when TUNEVAULT_FUZZ is on; scripts/fuzz.sh builds and runs them.
set(tunevault_fuzz_flags -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
target_compile_options(core PRIVATE -fsanitize=fuzzer-no-link ${tunevault_fuzz_flags})
# Every other program built with the instrumented library (the command-line
# program) needs the sanitizers' run time too.
target_link_options(core INTERFACE ${tunevault_fuzz_flags})

# Each fuzzer is one source, NAME.cpp, built against the instrumented
# library with libFuzzer's main.
foreach(fuzzer readsonglist_fuzz loosekey_fuzz audiotags_fuzz findsongs_fuzz)
  add_executable(${fuzzer} ${CMAKE_CURRENT_LIST_DIR}/${fuzzer}.cpp)
  target_link_libraries(${fuzzer} PRIVATE core)
  target_compile_options(${fuzzer} PRIVATE ${TUNEVAULT_WARNINGS} -fsanitize=fuzzer ${tunevault_fuzz_flags})
  target_link_options(${fuzzer} PRIVATE -fsanitize=fuzzer ${tunevault_fuzz_flags})
endforeach()
