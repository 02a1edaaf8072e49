#!/usr/bin/env bash
# Measures the app as a person runs it: the start to the home page with the
# content installed, and the CPU and memory of the app and the widget host
# while a performer plays on a 3x3 grid. Builds what it needs (benchmarks on),
# makes the demo content and runs the measuring program in a private X session.
#
#   scripts/bench-app.sh [--starts N] [--seconds S] [--compositor-pairs N] [--performer ID]
#                        [--starts-only] [--title-bytes N]
#
# --compositor-pairs N then plays on with a compositing manager and without
# one in turn (N pairs of periods) and reports both side by side; the session
# starts without a manager for it. --performer picks the performer (inkball
# unless given). --title-bytes N measures crafted content instead: the demo
# content with every title of that performer's performance document N bytes
# long (made once beside the demo content, with "demo-content retitle").
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
install_packages
configure -DPELLOWMAR_BENCH=ON
cmake --build "$BUILD_DIR" --parallel "$(nproc)" --target app-session-bench demo-content
generator=$BUILD_DIR/tools/demo-content/demo-content
site=$("$ROOT/scripts/demo-content.sh" "$generator" "$BUILD_DIR/demo-content")
arguments=()
title_bytes=
performer=inkball
while [ $# -gt 0 ]; do
  case $1 in
    --title-bytes)
      title_bytes=$2
      shift 2
      ;;
    --performer)
      performer=$2
      arguments+=("$1" "$2")
      shift 2
      ;;
    --compositor-pairs)
      export PELLOWMAR_X_COMPOSITOR=none
      arguments+=("$1")
      shift
      ;;
    *)
      arguments+=("$1")
      shift
      ;;
  esac
done
if [ -n "$title_bytes" ]; then
  # Made again whenever the demo content was.
  variant=$BUILD_DIR/demo-content-titles-$performer-$title_bytes
  if [ "$(cat "$variant/made-from" 2>/dev/null)" != "$(cat "$BUILD_DIR/demo-content/made-by")" ]; then
    echo "Making the demo content with titles of $title_bytes bytes in $variant" >&2
    rm -rf "$variant"
    mkdir -p "$variant"
    cp -r "$BUILD_DIR/demo-content/version" "$variant/version"
    "$generator" retitle "$variant/version" "$title_bytes" "$performer" >/dev/null
    "$generator" publish "$variant/version" "$variant/site"
    cp "$BUILD_DIR/demo-content/made-by" "$variant/made-from"
  fi
  site=$variant/site
fi
exec "$ROOT/scripts/x-session.sh" "$BUILD_DIR/bench/app-session-bench" "$site" "${arguments[@]}"
