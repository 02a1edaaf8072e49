#!/bin/sh
# The portable archive starts away from the machine that built it: packs it
# with CPack from this build, unpacks it into a home folder of its own under
# the temporary folder, installs it with its own installer (which leaves a
# folder not its own alone), and runs the installed app and widget host with
# the source and build trees hidden.
#   portable-archive-test.sh <build folder> <source folder> <the build's pellowmar>
set -eu
build=$(cd "$1" && pwd -P)
source=$(cd "$2" && pwd -P)
built_app=$3

fail() {
  echo "portable archive: $*" >&2
  exit 1
}

work=$(mktemp -d "${TMPDIR:-/tmp}/pellowmar-archive.XXXXXX")
trap 'rm -rf "$work"' EXIT
case $work/ in
  "$build"/* | "$source"/*) fail "the temporary folder $work is inside the build or source tree" ;;
esac

cpack --config "$build/CPackConfig.cmake" -B "$work/cpack" >"$work/cpack.log" 2>&1 ||
  { cat "$work/cpack.log" >&2; fail "CPack failed"; }
set -- "$work"/cpack/pellowmar-*.tar.gz
[ $# -eq 1 ] && [ -f "$1" ] || fail "CPack made no archive"
archive=$1
echo "archive: $(basename "$archive"), $(du -k "$archive" | cut -f 1) KiB"

home=$work/home
mkdir -p "$home/Downloads"
tar -xzf "$archive" -C "$home/Downloads"
set -- "$home"/Downloads/*
[ $# -eq 1 ] && [ -d "$1" ] || fail "the archive does not hold one top folder"
unpacked=$1

# Everything the app reaches for at run time is inside, beside its program.
for file in bin/pellowmar bin/pellowmar-widget-host bin/PellowmarWidgets.so share/pellowmar/release.json \
  share/pellowmar/resources/Brand share/applications/dev.pellowmar.app.desktop install-portable.sh; do
  [ -e "$unpacked/$file" ] || fail "the archive lacks $file"
done
# Only the installer marks a folder as an install.
[ ! -e "$unpacked/.pellowmar-install" ] || fail "the archive carries the install marker"
# The archive lists exactly what it holds: an update replaces an install only
# while it holds nothing else, and a folder can only be told as ours by the
# files in it.
list=$unpacked/share/pellowmar/archive-files.txt
[ -f "$list" ] || fail "the archive lacks the list of its files"
(cd "$unpacked" && find . ! -type d | sed 's|^\./||' | LC_ALL=C sort) >"$work/held"
LC_ALL=C sort "$list" >"$work/listed"
if ! cmp -s "$work/held" "$work/listed"; then
  diff "$work/listed" "$work/held" >&2 || true
  fail "the archive's list of files is not what it holds"
fi
[ -z "$(cd "$unpacked" && find . -type d -empty)" ] || fail "the archive holds an empty folder, which no list names"

# The installer replaces nothing at its place that is not an install of ours.
other=$work/other-home
mkdir -p "$other/.local/opt/pellowmar"
echo kept >"$other/.local/opt/pellowmar/notes"
if env -i HOME="$other" PATH=/usr/bin:/bin sh "$unpacked/install-portable.sh" 2>/dev/null; then
  fail "the installer replaced a folder that is not an install of pellowmar"
fi
[ "$(cat "$other/.local/opt/pellowmar/notes")" = kept ] || fail "the installer touched a folder not its own"

env -i HOME="$home" PATH=/usr/bin:/bin sh "$unpacked/install-portable.sh" >/dev/null
root=$home/.local/opt/pellowmar
[ "$(cat "$root/.pellowmar-install")" = dev.pellowmar.app ] || fail "the install is not marked"
# The program's path stands plain, or quoted where the temporary folder's path
# holds a space (the installer's rule for every path is tested on its own).
entry=$home/.local/share/applications/dev.pellowmar.app.desktop
grep -qxF "Exec=$root/bin/pellowmar %u" "$entry" || grep -qxF "Exec=\"$root/bin/pellowmar\" %u" "$entry" ||
  fail "the desktop entry does not start the installed app"

expected=$("$built_app" --version)

# Runs the installed programs with nothing of the build machine's trees in
# sight: over each tree a private empty mount, where the kernel allows one.
installed='set -eu
if [ "$4" = hidden ]; then
  # The build tree first: it may lie inside the source tree.
  for tree in "$2" "$1"; do
    if [ -d "$tree" ]; then mount -t tmpfs pellowmar-hidden "$tree"; fi
  done
  [ ! -e "$1/CMakeLists.txt" ] || { echo "the source tree is still in sight" >&2; exit 1; }
fi
"$3/bin/pellowmar" --version
"$3/bin/pellowmar-widget-host" help'
if unshare --mount true 2>/dev/null; then
  private=unshare\ --mount
elif unshare --mount --map-root-user true 2>/dev/null; then
  private=unshare\ --mount\ --map-root-user
else
  private=
fi
if [ -n "$private" ]; then
  output=$(env -i HOME="$home" PATH=/usr/bin:/bin $private sh -c "$installed" sh "$source" "$build" "$root" hidden)
else
  echo "note: no private mounts here; the source and build trees stay in place" >&2
  output=$(env -i HOME="$home" PATH=/usr/bin:/bin sh -c "$installed" sh "$source" "$build" "$root" shown)
fi
printf '%s\n' "$output"
[ "$(printf '%s\n' "$output" | head -n 1)" = "$expected" ] ||
  fail "the installed app says \"$(printf '%s\n' "$output" | head -n 1)\", the build says \"$expected\""
printf '%s\n' "$output" | grep -q '^usage: pellowmar-widget-host' || fail "the installed widget host gave no help"
# The install, run, still holds only its archive's files and the marker, which
# is all an update may replace.
(cd "$root" && find . ! -type d | sed 's|^\./||' | LC_ALL=C sort) >"$work/installed"
{ cat "$list"; echo .pellowmar-install; } | LC_ALL=C sort >"$work/ours"
if ! cmp -s "$work/ours" "$work/installed"; then
  diff "$work/ours" "$work/installed" >&2 || true
  fail "the install holds more than its archive's files and the marker"
fi
echo "the installed archive starts away from the build"
