# Warnings on and clean for our own code.
function(rh_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wno-unused-parameter
    $<$<COMPILE_LANGUAGE:CXX>:-Wnon-virtual-dtor>
    # GCC 12 reports these inside libstdc++ strings and nlohmann::json at -O2 (false positives).
    $<$<CXX_COMPILER_ID:GNU>:-Wno-restrict -Wno-maybe-uninitialized>)
endfunction()

# A library made of every .cpp in the current folder.
#   rh_library(NAME name [DEPS ...])
function(rh_library)
  cmake_parse_arguments(A "" "NAME" "DEPS" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(srcs)
    add_library(${A_NAME} STATIC ${srcs})
    target_include_directories(${A_NAME} PUBLIC ${CMAKE_SOURCE_DIR}/src)
    target_link_libraries(${A_NAME} PUBLIC ${A_DEPS})
    rh_warnings(${A_NAME})
  else()
    add_library(${A_NAME} INTERFACE)
    target_include_directories(${A_NAME} INTERFACE ${CMAKE_SOURCE_DIR}/src)
    target_link_libraries(${A_NAME} INTERFACE ${A_DEPS})
  endif()
endfunction()

# A GoogleTest program registered with ctest, one ctest entry per test case.
#   rh_test(NAME name SOURCES ... LIBS ... LABELS unit|integration|render|net [TIMEOUT s] [SERIAL])
# SERIAL: ctest runs these tests alone (timing-sensitive loopback soaks).
include(GoogleTest)
function(rh_test)
  cmake_parse_arguments(A "SERIAL" "NAME;TIMEOUT" "SOURCES;LIBS;LABELS" ${ARGN})
  set(extra "")
  if(A_SERIAL)
    set(extra RUN_SERIAL TRUE)
  endif()
  if(NOT A_TIMEOUT)
    set(A_TIMEOUT 120)
  endif()
  add_executable(${A_NAME} ${A_SOURCES})
  target_link_libraries(${A_NAME} PRIVATE ${A_LIBS} rh_testing GTest::gtest GTest::gmock)
  rh_warnings(${A_NAME})
  gtest_discover_tests(${A_NAME}
    WORKING_DIRECTORY ${CMAKE_BINARY_DIR}
    PROPERTIES LABELS "${A_LABELS}" TIMEOUT ${A_TIMEOUT} ${extra}
    DISCOVERY_TIMEOUT 60)
endfunction()

# A libFuzzer target (fuzz builds only, clang) that ctest runs briefly; the log's lines go with
# stderr, so undefined behaviour must stop the run to be seen.
#   rh_fuzz_target(NAME name LIBS ... LABELS ...)        source: name.cpp
function(rh_fuzz_target)
  cmake_parse_arguments(A "" "NAME" "LIBS;LABELS" ${ARGN})
  add_executable(${A_NAME} ${A_NAME}.cpp)
  target_link_libraries(${A_NAME} PRIVATE ${A_LIBS})
  target_compile_options(${A_NAME} PRIVATE -fsanitize=fuzzer)
  target_link_options(${A_NAME} PRIVATE -fsanitize=fuzzer)
  rh_warnings(${A_NAME})
  # A short run; -close_fd_mask=2 keeps the log's error lines off the output.
  add_test(NAME ${A_NAME} COMMAND ${A_NAME} -runs=20000 -max_total_time=60 -close_fd_mask=2)
  set_tests_properties(${A_NAME} PROPERTIES LABELS "${A_LABELS}" TIMEOUT 120
    ENVIRONMENT "UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1")
endfunction()

# Adds a subdirectory only once somebody has put a CMakeLists.txt there.
function(rh_optional_subdirs)
  foreach(d ${ARGN})
    if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${d}/CMakeLists.txt)
      add_subdirectory(${d})
    endif()
  endforeach()
endfunction()
