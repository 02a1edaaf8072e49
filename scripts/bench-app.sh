#!/usr/bin/env bash
# Measures the app as a person runs it: the start to the home page with the
# content installed, and the CPU and memory of the app and the widget host
# while a performer plays on a 3x3 grid. Builds what it needs (benchmarks on),
# makes the demo content and runs the measuring program in a private X session.
#
#   scripts/bench-app.sh [--starts N] [--seconds S] [--compositor-pairs N] [--performer ID]
#                        [--starts-only] [--during-start MS] [--session-starts N]
#                        [--title-bytes N [--titles N] | --burden BURDEN]
#
# --compositor-pairs N then plays on with a compositing manager and without
# one in turn (N pairs of periods) and reports both side by side; the session
# starts without a manager for it. --performer picks the performer (inkball
# unless given). --title-bytes N measures crafted content instead: the demo
# content with every title of that performer's performance document N bytes
# long (made once beside the demo content, with "demo-content retitle"), or
# only its first --titles N titles, for a document within the size the app reads.
# --burden measures the demo content at one of the limits the app reads content
# within (made once beside the demo content, with "demo-content burden"):
# catalog.json or performer-directory.json at its size limit (catalog-scenes:
# catalog.json made of that performer's small scenes), that performer's
# sprite sheet or scene pictures at their pixel budget, every portrait and
# scene picture of the version at its budget at 16 bits a sample (pictures;
# wide-pictures: as wide as their side allows; jpeg-scenes: every scene
# picture a progressive JPEG keeping the most coefficients allowed),
# or catalog.json, performer-directory.json or that performer's
# performance.json at its size limit with a member no reader looks at, nested
# to the nesting limit over and over (catalog-nested, directory-nested,
# document-nested), that performer's registration.json and manifest.json at
# their size limit with such a member made of empty arrays or of zeros
# (sprite-data-tiny, sprite-data-numbers), every index file and every JSON
# file of that performer's sprite folder at its limit at once with such a
# member of zeros (json-all), or that performer's sprite sheet grown to its
# 256 MiB limit, or every portrait to 60 MiB, by empty chunks, pixels
# unchanged (sheet-chunks, portraits-chunks), or that sheet at its limit made
# of image data chunks of one byte each (sheet-idats). The first launch reports how long its download took to
# the home page, or to the refusal of content its install check finds
# damaged, and its peak memory.
# --during-start MS also measures a second start, and SIGTERM, MS into a start.
# --session-starts N measures, instead of the play, N pairs of starts over nine
# placed widgets: the first start of a session (no widget host running) and a
# start with the host running, in turn.
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
install_packages
configure -DPELLOWMAR_BENCH=ON
cmake --build "$BUILD_DIR" --parallel "$(nproc)" --target app-session-bench demo-content
generator=$BUILD_DIR/tools/demo-content/demo-content
site=$("$ROOT/scripts/demo-content.sh" "$generator" "$BUILD_DIR/demo-content")
arguments=()
title_bytes=
titles=
burden=
performer=inkball
while [ $# -gt 0 ]; do
  case $1 in
    --title-bytes)
      title_bytes=$2
      shift 2
      ;;
    --titles)
      titles=$2
      shift 2
      ;;
    --burden)
      burden=$2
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
  variant=$BUILD_DIR/demo-content-titles-$performer-$title_bytes${titles:+-$titles}
  if [ "$(cat "$variant/made-from" 2>/dev/null)" != "$(cat "$BUILD_DIR/demo-content/made-by")" ]; then
    echo "Making the demo content with titles of $title_bytes bytes in $variant" >&2
    rm -rf "$variant"
    mkdir -p "$variant"
    cp -r "$BUILD_DIR/demo-content/version" "$variant/version"
    "$generator" retitle "$variant/version" "$title_bytes" "$performer" $titles >/dev/null
    "$generator" publish "$variant/version" "$variant/site"
    cp "$BUILD_DIR/demo-content/made-by" "$variant/made-from"
  fi
  site=$variant/site
fi
if [ -n "$burden" ]; then
  # Made again whenever the demo content was.
  variant=$BUILD_DIR/demo-content-burden-$burden-$performer
  if [ "$(cat "$variant/made-from" 2>/dev/null)" != "$(cat "$BUILD_DIR/demo-content/made-by")" ]; then
    echo "Making the demo content with its $burden at the limit in $variant" >&2
    rm -rf "$variant"
    mkdir -p "$variant"
    cp -r "$BUILD_DIR/demo-content/version" "$variant/version"
    "$generator" burden "$variant/version" "$burden" "$performer" >/dev/null
    "$generator" publish "$variant/version" "$variant/site"
    cp "$BUILD_DIR/demo-content/made-by" "$variant/made-from"
  fi
  site=$variant/site
fi
exec "$ROOT/scripts/x-session.sh" "$BUILD_DIR/bench/app-session-bench" "$site" "${arguments[@]}"
