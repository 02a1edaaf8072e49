#!/usr/bin/env bash
# Installs what is missing, builds, and starts the app.
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
if [ ! -f "$ROOT/app/CMakeLists.txt" ]; then
  cat >&2 <<'TEXT'
There is no app to start yet: this checkout holds the app's libraries, the
widget extension and the widget host, but not the app itself.

What you can do today:
  scripts/test.sh        builds everything and runs every test
  then, after that build, show the numbered widgets on your desktop:
    build/widget-host/pellowmar-widget-host &
    build/widget-host/pellowmar-widget-host add PellowmarGallerySlot1 --family large --at 100,120
  (README.md, "Adding the numbered widgets", says more)
TEXT
  exit 1
fi
install_packages
# A first build leaves the tests out; a build the tests already use is kept as
# it is, so that switching between the two commands rebuilds nothing.
if [ -f "$BUILD_DIR/build.ninja" ]; then
  configure
else
  configure -DPELLOWMAR_TESTS=OFF
fi
build
if [ ! -x "$BUILD_DIR/app/pellowmar" ]; then
  echo "The build did not produce $BUILD_DIR/app/pellowmar." >&2
  exit 1
fi
exec "$BUILD_DIR/app/pellowmar" "$@"
