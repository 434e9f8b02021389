# The fuzz target of the program-file reader (clang's libFuzzer): only with
# -DT8080_FUZZ=ON; `make fuzz` runs it for a bounded time over its corpus.
# The corpus is replayed by fuzz_replay_test in the ordinary test run.
option(T8080_FUZZ "Build the fuzz targets (needs clang)" OFF)
if(T8080_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "T8080_FUZZ needs clang (CXX=clang++)")
  endif()
  # The core's own sources (no browser backend), built again with the fuzzer's coverage.
  add_executable(fuzz_program_file ${CMAKE_SOURCE_DIR}/tests/fuzz/program_file_fuzz.cpp ${CORE_SOURCES})
  target_include_directories(fuzz_program_file PRIVATE ${CMAKE_SOURCE_DIR}/src ${CMAKE_SOURCE_DIR}/console ${CURSES_INCLUDE_DIRS})
  target_compile_options(fuzz_program_file PRIVATE -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined)
  target_link_options(fuzz_program_file PRIVATE -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined)
  target_link_libraries(fuzz_program_file PRIVATE ${CURSES_LIBRARIES})
endif()
