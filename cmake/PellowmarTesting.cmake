include(GoogleTest)
find_package(GTest REQUIRED)

# pellowmar_add_gtest(<target> PREFIX <folder.> LABEL unit|display|slow
#                     SOURCES ... LIBS ... [TIMEOUT seconds]
#                     [EXTRA_LABELS label ...]
#                     [PROPERTIES <test property> <value> ...])
# One GoogleTest program; every test case becomes a CTest test named
# <prefix><Suite>.<Case> carrying the label, exactly as the program names it:
# parameterised cases keep GoogleTest's own names (give them a name generator,
# tests/support/case-name.h), never the printed bytes of the parameter, so a
# name from a run's output can be pasted into `ctest -R`. Discovery runs when
# the tests run, so display tests are listed inside the X session only. The
# shared main (tests/support/test-main.cpp) makes every test without the display
# label draw offscreen; it is compiled once for each of the two kinds. Extra
# labels pick out tests that a run repeats under other conditions:
# `transparency` marks the display tests of how the stage window is
# see-through, which CI runs again on a desktop without a compositing manager.
foreach(kind IN ITEMS offscreen display)
  add_library(pellowmar-test-main-${kind} OBJECT ${PROJECT_SOURCE_DIR}/tests/support/test-main.cpp)
  target_link_libraries(pellowmar-test-main-${kind} PRIVATE GTest::gtest Qt6::Core base-async crypto-library-exit)
endforeach()
target_compile_definitions(pellowmar-test-main-display PRIVATE PELLOWMAR_DISPLAY_TEST)

function(pellowmar_add_gtest target)
  cmake_parse_arguments(ARG "" "PREFIX;LABEL;TIMEOUT" "SOURCES;LIBS;PROPERTIES;EXTRA_LABELS" ${ARGN})
  if(NOT ARG_LABEL)
    message(FATAL_ERROR "pellowmar_add_gtest(${target}): LABEL is required")
  endif()
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 120)
  endif()
  if(ARG_LABEL STREQUAL "display")
    set(main pellowmar-test-main-display)
  else()
    set(main pellowmar-test-main-offscreen)
  endif()
  set(labels ${ARG_LABEL} ${ARG_EXTRA_LABELS})
  add_executable(${target} ${ARG_SOURCES} $<TARGET_OBJECTS:${main}>)
  # Qt and the async runtime for the shared main, which waits for the worker
  # pools before exiting, and the crypto library's end, which it sets first.
  target_link_libraries(${target} PRIVATE ${ARG_LIBS} pellowmar-test-support GTest::gtest GTest::gmock Qt6::Core
    base-async crypto-library-exit)
  gtest_discover_tests(${target}
    TEST_PREFIX "${ARG_PREFIX}"
    NO_PRETTY_VALUES
    NO_PRETTY_TYPES
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60
    PROPERTIES LABELS "${ARG_LABEL}" TIMEOUT ${ARG_TIMEOUT} ${ARG_PROPERTIES})
  # The discovered tests get their properties as one flat list, which splits a
  # list of labels; the extra labels are set by a script CTest runs after the
  # discovery, on the tests it listed.
  if(ARG_EXTRA_LABELS)
    set(labels_script ${CMAKE_CURRENT_BINARY_DIR}/${target}-labels.cmake)
    file(WRITE ${labels_script} "foreach(test IN LISTS ${target}_TESTS)\n"
      "  set_tests_properties(\"\${test}\" PROPERTIES LABELS \"${labels}\")\n"
      "endforeach()\n")
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${labels_script})
  endif()
endfunction()
