#!/usr/bin/env bash
# Measures the app as a person runs it: the start to the home page with the
# content installed, and the CPU and memory of the app and the widget host
# while a performer plays on a 3x3 grid. Builds what it needs (benchmarks on),
# makes the demo content and runs the measuring program in a private X session.
#
#   scripts/bench-app.sh [--starts N] [--seconds S] [--compositor-pairs N]
#
# --compositor-pairs N then plays on with a compositing manager and without
# one in turn (N pairs of periods) and reports both side by side; the session
# starts without a manager for it.
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
install_packages
configure -DPELLOWMAR_BENCH=ON
cmake --build "$BUILD_DIR" --parallel "$(nproc)" --target app-session-bench demo-content
site=$("$ROOT/scripts/demo-content.sh" "$BUILD_DIR/tools/demo-content/demo-content" "$BUILD_DIR/demo-content")
for argument in "$@"; do
  if [ "$argument" = --compositor-pairs ]; then
    export PELLOWMAR_X_COMPOSITOR=none
  fi
done
exec "$ROOT/scripts/x-session.sh" "$BUILD_DIR/bench/app-session-bench" "$site" "$@"
