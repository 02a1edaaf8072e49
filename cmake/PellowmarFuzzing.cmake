# The fuzz build: configured with clang and -DPELLOWMAR_FUZZ=ON in a build
# folder of its own (scripts/fuzz.sh makes one). Every project library and
# program is compiled with the address and undefined-behaviour sanitizers and
# with the coverage the fuzzer steers by, so a fault anywhere below a reader is
# caught where it happens and every branch it takes counts as progress.
if(PELLOWMAR_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "PELLOWMAR_FUZZ needs clang: configure with CC=clang CXX=clang++")
  endif()
  # Undefined behaviour stops the run like a memory error does, so that the
  # fuzzer keeps the input. The check of calls through function pointers of
  # another type is left out: clang 14 cannot place its data beside coverage
  # in coroutines ("Cannot represent a difference across sections").
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize=function
    -fno-sanitize-recover=all -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
  # Builds every fuzz target and nothing else.
  add_custom_target(fuzz-targets)
endif()
set(PELLOWMAR_FUZZ_SECONDS 60 CACHE STRING "How long each fuzz test runs")

# pellowmar_add_fuzz_target(<name> PREFIX <folder.> SOURCES ... LIBS ...
#                           MAX_LEN <bytes> TIMEOUT <seconds> RSS_LIMIT_MB <MiB>
#                           MALLOC_LIMIT_MB <MiB> [DEPENDS <target> ...])
# One libFuzzer program <folder>-<name>-fuzz, in the fuzz build only. It runs
# for PELLOWMAR_FUZZ_SECONDS (a minute) as the slow test <folder.>Fuzz.<name>,
# starting from its seeds (fuzz/<name>-seeds beside the calling CMakeLists.txt),
# from every input that once made it fail (fuzz/<name>-findings, when there is
# one) and from what earlier runs in this build folder found (<name>-corpus in
# the build folder).
# The limits are the target's own, set from what an input of MAX_LEN bytes may
# cost the readers it drives, so that an input that costs more is a finding,
# not a slow run: TIMEOUT bounds the processor time of one input's run
# (tests/support/fuzz-input-limit.cpp), which a loaded machine does not
# stretch, MALLOC_LIMIT_MB any single allocation (the largest block such an
# input may rightly need, with a margin) and RSS_LIMIT_MB the process (what
# the program holds after its seeds, plus the input's own cost, plus the room
# the address sanitizer keeps freed memory in, which is up to 256 MiB). The
# fuzzer's own -timeout, which counts wall-clock time, is ten times TIMEOUT:
# the outer bound, for an input that hangs without spending processor time,
# and room for a machine whose every core five programs share.
# A failing input is written to the build folder as <name>-crash-... (or
# -timeout-, -oom-) and the like. DEPENDS names targets the program needs at
# run time (a plug-in).
# Outside the fuzz build the call does nothing.
function(pellowmar_add_fuzz_target name)
  if(NOT PELLOWMAR_FUZZ)
    return()
  endif()
  cmake_parse_arguments(ARG "" "PREFIX;MAX_LEN;TIMEOUT;RSS_LIMIT_MB;MALLOC_LIMIT_MB" "SOURCES;LIBS;DEPENDS" ${ARGN})
  foreach(required PREFIX SOURCES MAX_LEN TIMEOUT RSS_LIMIT_MB MALLOC_LIMIT_MB)
    if(NOT ARG_${required})
      message(FATAL_ERROR "pellowmar_add_fuzz_target(${name}): ${required} is required")
    endif()
  endforeach()
  string(REGEX REPLACE "\\.$" "" folder "${ARG_PREFIX}")
  set(target ${folder}-${name}-fuzz)
  set(seeds ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/${name}-seeds)
  if(NOT IS_DIRECTORY ${seeds})
    message(FATAL_ERROR "pellowmar_add_fuzz_target(${name}): no seeds in ${seeds}")
  endif()

  add_executable(${target} ${ARG_SOURCES} ${PROJECT_SOURCE_DIR}/tests/support/fuzz-input-limit.cpp)
  target_compile_definitions(${target} PRIVATE PELLOWMAR_FUZZ_PROCESSOR_SECONDS=${ARG_TIMEOUT})
  target_link_options(${target} PRIVATE -fsanitize=fuzzer -Wl,--wrap=LLVMFuzzerTestOneInput)
  target_link_libraries(${target} PRIVATE ${ARG_LIBS} pellowmar-fuzz-support)
  if(ARG_DEPENDS)
    add_dependencies(${target} ${ARG_DEPENDS})
  endif()
  add_dependencies(fuzz-targets ${target})

  set(corpus ${CMAKE_CURRENT_BINARY_DIR}/${name}-corpus)
  file(MAKE_DIRECTORY ${corpus})
  set(inputs ${corpus} ${seeds})
  if(IS_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/${name}-findings)
    list(APPEND inputs ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/${name}-findings)
  endif()
  math(EXPR wall_timeout "${ARG_TIMEOUT} * 10")
  add_test(NAME ${ARG_PREFIX}Fuzz.${name}
    COMMAND ${target} -max_total_time=${PELLOWMAR_FUZZ_SECONDS} -max_len=${ARG_MAX_LEN} -timeout=${wall_timeout}
            -rss_limit_mb=${ARG_RSS_LIMIT_MB} -malloc_limit_mb=${ARG_MALLOC_LIMIT_MB}
            -artifact_prefix=${CMAKE_CURRENT_BINARY_DIR}/${name}- ${inputs})
  # The fuzzer looks at its total time between inputs, so the last one may
  # start just before it ends.
  math(EXPR timeout "${PELLOWMAR_FUZZ_SECONDS} + ${wall_timeout} + 120")
  set_tests_properties(${ARG_PREFIX}Fuzz.${name} PROPERTIES LABELS slow TIMEOUT ${timeout})
endfunction()
