# The fuzzers: clang's libFuzzer with AddressSanitizer and
# UndefinedBehaviorSanitizer over the logic library. Included from the top
# level when TUNEVAULT_FUZZ is on; scripts/fuzz.sh builds and runs them.
set(tunevault_fuzz_flags -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
target_compile_options(core PRIVATE -fsanitize=fuzzer-no-link ${tunevault_fuzz_flags})
# Every other program built with the instrumented library (the command-line
# program) needs the sanitizers' run time too.
target_link_options(core INTERFACE ${tunevault_fuzz_flags})

add_executable(readsonglist_fuzz ${CMAKE_CURRENT_LIST_DIR}/readsonglist_fuzz.cpp)
target_link_libraries(readsonglist_fuzz PRIVATE core)
target_compile_options(readsonglist_fuzz PRIVATE ${TUNEVAULT_WARNINGS} -fsanitize=fuzzer ${tunevault_fuzz_flags})
target_link_options(readsonglist_fuzz PRIVATE -fsanitize=fuzzer ${tunevault_fuzz_flags})

add_executable(loosekey_fuzz ${CMAKE_CURRENT_LIST_DIR}/loosekey_fuzz.cpp)
target_link_libraries(loosekey_fuzz PRIVATE core)
target_compile_options(loosekey_fuzz PRIVATE ${TUNEVAULT_WARNINGS} -fsanitize=fuzzer ${tunevault_fuzz_flags})
target_link_options(loosekey_fuzz PRIVATE -fsanitize=fuzzer ${tunevault_fuzz_flags})

add_executable(audiotags_fuzz ${CMAKE_CURRENT_LIST_DIR}/audiotags_fuzz.cpp)
target_link_libraries(audiotags_fuzz PRIVATE core)
target_compile_options(audiotags_fuzz PRIVATE ${TUNEVAULT_WARNINGS} -fsanitize=fuzzer ${tunevault_fuzz_flags})
target_link_options(audiotags_fuzz PRIVATE -fsanitize=fuzzer ${tunevault_fuzz_flags})

add_executable(findsongs_fuzz ${CMAKE_CURRENT_LIST_DIR}/findsongs_fuzz.cpp)
target_link_libraries(findsongs_fuzz PRIVATE core)
target_compile_options(findsongs_fuzz PRIVATE ${TUNEVAULT_WARNINGS} -fsanitize=fuzzer ${tunevault_fuzz_flags})
target_link_options(findsongs_fuzz PRIVATE -fsanitize=fuzzer ${tunevault_fuzz_flags})
