# SPDX-License-Identifier: GPL-3.0-or-later
# cf_add_fuzz_test(<name> SOURCES <file>... [INCLUDES <dir>...] [FLAGS <flag>...]
#                  [DICT <file>] [SECONDS <n>])
#
# Builds <name> under libFuzzer with clang (whatever compiler builds the
# rest), with address and undefined-behaviour checks, and adds a bounded run
# of it (20 s unless SECONDS says otherwise) as the test <name>. Where clang
# has no fuzzing runtime, or in a cross build, the test is left out with a
# note.

find_program(CF_FUZZ_CXX NAMES clang++ clang++-14)

if(CF_FUZZ_CXX AND NOT CMAKE_CROSSCOMPILING AND NOT DEFINED CF_FUZZ_WORKS)
  set(probe ${CMAKE_BINARY_DIR}/fuzz_probe.cpp)
  file(WRITE ${probe}
    "#include <cstddef>\n#include <cstdint>\nextern \"C\" int LLVMFuzzerTestOneInput(const uint8_t*, size_t) { return 0; }\n")
  execute_process(
    COMMAND ${CF_FUZZ_CXX} -fsanitize=fuzzer,address ${probe} -o ${CMAKE_BINARY_DIR}/fuzz_probe
    RESULT_VARIABLE probe_result OUTPUT_QUIET ERROR_QUIET)
  if(probe_result EQUAL 0)
    set(CF_FUZZ_WORKS ON CACHE INTERNAL "clang builds libFuzzer targets")
  else()
    set(CF_FUZZ_WORKS OFF CACHE INTERNAL "clang builds libFuzzer targets")
  endif()
endif()

function(cf_add_fuzz_test name)
  cmake_parse_arguments(PARSE_ARGV 1 FUZZ "" "DICT;SECONDS" "SOURCES;INCLUDES;FLAGS")
  if(NOT CF_FUZZ_WORKS)
    message(STATUS "clang has no libFuzzer here: the ${name} run is left out")
    return()
  endif()
  if(NOT FUZZ_SECONDS)
    set(FUZZ_SECONDS 20)
  endif()
  set(include_flags)
  foreach(dir IN LISTS FUZZ_INCLUDES)
    list(APPEND include_flags -I${dir})
  endforeach()
  set(fuzzer ${CMAKE_CURRENT_BINARY_DIR}/${name})
  add_custom_command(OUTPUT ${fuzzer}
    COMMAND ${CF_FUZZ_CXX} -std=c++20 -g -O1 -fsanitize=fuzzer,address,undefined
            ${include_flags} ${FUZZ_SOURCES} ${FUZZ_FLAGS} -o ${fuzzer}
    DEPENDS ${FUZZ_SOURCES}
    IMPLICIT_DEPENDS CXX ${FUZZ_SOURCES}
    COMMENT "Building the ${name} fuzzer with clang"
    VERBATIM)
  add_custom_target(${name}_build ALL DEPENDS ${fuzzer})
  set(dict_arg)
  if(FUZZ_DICT)
    set(dict_arg -dict=${FUZZ_DICT})
  endif()
  add_test(NAME ${name}
    COMMAND ${fuzzer} -max_total_time=${FUZZ_SECONDS} -rss_limit_mb=2048 ${dict_arg})
endfunction()
