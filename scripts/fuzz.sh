#!/usr/bin/env bash
# Builds the fuzz targets with clang in their own build folder (build-fuzz/, or
# $PELLOWMAR_FUZZ_BUILD_DIR) and runs them as the slow tests.
#
#   scripts/fuzz.sh [SECONDS [JOBS [PATTERN]]]
#
# Each target runs SECONDS (default 60), JOBS at a time (default 3), the ones
# whose test name matches PATTERN (a CTest regular expression) or all. What a
# run finds stays in the build folder: the corpus grows in <name>-corpus, a
# failing input is written as <name>-crash-<digest> and the like.
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
FUZZ_DIR=${PELLOWMAR_FUZZ_BUILD_DIR:-$ROOT/build-fuzz}
seconds=${1:-60}
jobs=${2:-3}
pattern=${3:-}
install_packages
# Optimised lightly with line tables, and with assertions left on.
CC=clang CXX=clang++ cmake -S "$ROOT" -B "$FUZZ_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O1 -g1" -DPELLOWMAR_TESTS=ON -DPELLOWMAR_FUZZ=ON \
  "-DPELLOWMAR_FUZZ_SECONDS=$seconds" >/dev/null
cmake --build "$FUZZ_DIR" --target fuzz-targets --parallel "${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}"
ctest --test-dir "$FUZZ_DIR" --output-on-failure -L slow -R "Fuzz\\..*${pattern}" --parallel "$jobs"
