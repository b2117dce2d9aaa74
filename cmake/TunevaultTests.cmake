# Helpers that every test folder uses, so each folder's CMakeLists stays a list.

# How long one logic test may take; the sanitizers' build runs several times
# slower and asks for more.
set(TUNEVAULT_TEST_TIMEOUT 120 CACHE STRING "Seconds one logic test may take")

# tunevault_core_test(NAME SOURCES...): a GoogleTest program over the logic.
function(tunevault_core_test name)
  add_executable(${name} ${ARGN})
  target_link_libraries(${name} PRIVATE core GTest::gtest_main)
  target_compile_options(${name} PRIVATE ${TUNEVAULT_WARNINGS})
  # The cache and the catalogue of a test's runs stay in the build.
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT ${TUNEVAULT_TEST_TIMEOUT}
    ENVIRONMENT "XDG_CACHE_HOME=${CMAKE_BINARY_DIR}/xdg-cache;XDG_DATA_HOME=${CMAKE_BINARY_DIR}/xdg-data;XDG_CONFIG_HOME=${CMAKE_BINARY_DIR}/xdg-config")
endfunction()

# tunevault_window_test(NAME SOURCES...): a QtTest program over the windows,
# run without a display. A dialog left open fails the test instead of hanging.
function(tunevault_window_test name)
  if(NOT TUNEVAULT_GUI)
    return()
  endif()
  # With a config folder of its own (tests/ownconfigfolder.cpp).
  add_executable(${name} ${ARGN} ${CMAKE_SOURCE_DIR}/tests/ownconfigfolder.cpp)
  target_link_libraries(${name} PRIVATE tunevault_ui Qt6::Test)
  target_compile_options(${name} PRIVATE ${TUNEVAULT_WARNINGS})
  add_test(NAME ${name} COMMAND ${name})
  set_tests_properties(${name} PROPERTIES
    TIMEOUT 120
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;QTEST_FUNCTION_TIMEOUT=60000;XDG_RUNTIME_DIR=${CMAKE_BINARY_DIR}/xdg-runtime;XDG_CONFIG_HOME=${CMAKE_BINARY_DIR}/xdg-config;XDG_CACHE_HOME=${CMAKE_BINARY_DIR}/xdg-cache;XDG_DATA_HOME=${CMAKE_BINARY_DIR}/xdg-data")
endfunction()
