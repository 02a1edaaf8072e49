#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: tests without a display
# first, then the display tests inside a private X session with a compositing
# manager, then those of the stage window's transparency again in one without.
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
install_packages
configure -DPELLOWMAR_TESTS=ON
build
cd "$BUILD_DIR"
status=0
ctest --output-on-failure --parallel "$(nproc)" -LE display || status=1
if ctest -N -L display | grep -q 'Total Tests: [1-9]'; then
  "$ROOT/scripts/x-session.sh" ctest --output-on-failure -L display || status=1
  # How the stage window is see-through depends on the desktop: the tests of
  # it run again where no compositing manager runs, which cuts the window to
  # the performer instead.
  PELLOWMAR_X_COMPOSITOR=none "$ROOT/scripts/x-session.sh" ctest --output-on-failure -L transparency || status=1
fi
exit $status
