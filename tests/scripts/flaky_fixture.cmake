# Three tests for the flaky-test report: one fails on its first run only, one always passes, one
# always fails.
cmake_minimum_required(VERSION 3.20)
project(flaky_fixture NONE)
enable_testing()
set(mark ${CMAKE_BINARY_DIR}/ran_once)
add_test(NAME fails_once COMMAND bash -c "[ -e '${mark}' ] || { touch '${mark}'; exit 1; }")
add_test(NAME always_passes COMMAND true)
add_test(NAME always_fails COMMAND false)
