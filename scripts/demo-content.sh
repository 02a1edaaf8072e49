#!/usr/bin/env bash
# Makes the demo content (tools/demo-content) in a folder, or keeps the one made
# before while it is fresh, and prints the published site folder that
# scripts/content-service.sh serves:
#
#   scripts/demo-content.sh <demo-content program> <folder>
#
# The folder holds "version" (the generated content version), "site" (its
# publication) and "made-by", the SHA-256 of the program that made them. The
# content is stale when that program changed (a rebuild that changed the
# generator may draw other files) and missing when a step never finished:
# "made-by" is written last, so an interrupted run is made again from nothing.
set -euo pipefail
if [ $# -ne 2 ] || [ ! -x "$1" ]; then
  echo "usage: $0 <demo-content program> <folder>" >&2
  exit 2
fi
generator=$1
folder=$2
mkdir -p "$folder"
folder=$(cd "$folder" && pwd)

# One maker at a time: a second run waits, then finds the content fresh.
exec 9>"$folder/.lock"
flock 9

digest=$(sha256sum "$generator" | cut -d' ' -f1)
if [ -f "$folder/site/v1/manifest.json" ] && [ "$(cat "$folder/made-by" 2>/dev/null)" = "$digest" ]; then
  echo "$folder/site"
  exit 0
fi

echo "Making the demo content in $folder" >&2
rm -rf "$folder/made-by" "$folder/version" "$folder/site"
"$generator" generate "$folder/version" >/dev/null
"$generator" publish "$folder/version" "$folder/site"
echo "$digest" >"$folder/made-by"
echo "$folder/site"
