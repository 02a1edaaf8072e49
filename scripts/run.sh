#!/usr/bin/env bash
# Installs what is missing, builds, and starts the app.
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
install_packages
configure_and_build -DPELLOWMAR_TESTS=OFF
if [ ! -x "$BUILD_DIR/app/pellowmar" ]; then
  echo "The app is not built yet: this checkout holds its libraries and tests only." >&2
  exit 1
fi
exec "$BUILD_DIR/app/pellowmar" "$@"
