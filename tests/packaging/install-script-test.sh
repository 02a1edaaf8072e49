#!/bin/sh
# The portable installer over what lies at its place already: it replaces an
# earlier install that holds only its archive's files, leaves one that holds
# anything else exactly as it was and names what is in the way, keeps an
# install from before installs listed their files beside the new one, and
# leaves a folder that is no install alone. Each case runs in a home folder of
# its own, with an archive made here.
#   install-script-test.sh <source folder>
set -eu
source=$(cd "$1" && pwd -P)

fail() {
  echo "install script: $*" >&2
  exit 1
}

work=$(mktemp -d "${TMPDIR:-/tmp}/pellowmar-install-script.XXXXXX")
trap 'rm -rf "$work"' EXIT

# An archive's folder at $1 whose program says $2, listing its own files.
make_archive() {
  mkdir -p "$1/bin" "$1/share/applications" "$1/share/pellowmar"
  printf '#!/bin/sh\necho %s\n' "$2" >"$1/bin/pellowmar"
  chmod +x "$1/bin/pellowmar"
  printf '[Desktop Entry]\nType=Application\nName=pellowmar\nExec=pellowmar %%u\n' \
    >"$1/share/applications/dev.pellowmar.app.desktop"
  cp "$source/packaging/install-portable.sh" "$1/install-portable.sh"
  (cd "$1" && { find . ! -type d | sed 's|^\./||'; echo share/pellowmar/archive-files.txt; } | LC_ALL=C sort -u \
    >share/pellowmar/archive-files.txt)
}

archive=$work/archive/pellowmar-1.5.0
make_archive "$archive" 1.5.0

# Everything under a folder: each entry's kind, path, size, mode and link,
# and each file's digest.
snapshot() {
  (cd "$1" && find . -printf '%y %p %s %m %l\n' | LC_ALL=C sort && find . -type f -exec md5sum {} + | LC_ALL=C sort)
}

# Runs the archive's installer in the home folder $1; its output goes to
# $1.out and $1.err, its status is the function's.
install_in() {
  env -i HOME="$1" PATH=/usr/bin:/bin sh "$archive/install-portable.sh" >"$1.out" 2>"$1.err"
}

# A home folder with an earlier install of 1.4.0 at the installer's place, as
# the installer leaves it; "unlisted" makes one from before installs listed
# their files.
earlier_install() {
  home=$work/$1
  root=$home/.local/opt/pellowmar
  make_archive "$root" 1.4.0
  echo dev.pellowmar.app >"$root/.pellowmar-install"
  if [ "${2:-}" = unlisted ]; then
    rm "$root/share/pellowmar/archive-files.txt"
  fi
}

# The installer refused in $home: its message names each of the lines given
# (as whole lines of its own, indented), and nothing under the home folder
# changed.
expect_refused() {
  before=$(snapshot "$home")
  if install_in "$home"; then
    fail "$case: the installer replaced an install that holds what it did not install"
  fi
  for name in "$@"; do
    grep -qxF "  $name" "$home.err" || { cat "$home.err" >&2; fail "$case: the message does not name $name"; }
  done
  [ "$(snapshot "$home")" = "$before" ] || fail "$case: the installer changed something"
}

expect_installed() {
  install_in "$home" || { cat "$home.err" >&2; fail "$case: the installer failed"; }
  [ "$("$root/bin/pellowmar")" = 1.5.0 ] || fail "$case: the new version is not in place"
  [ "$(cat "$root/.pellowmar-install")" = dev.pellowmar.app ] || fail "$case: the install is not marked"
}

case="a clean earlier install"
earlier_install clean
expect_installed
[ -z "$(find "$home/.local/opt" -mindepth 1 -maxdepth 1 ! -name pellowmar)" ] ||
  fail "$case: the installer left something beside the install"

case="a note and a file manager's .directory"
earlier_install note
echo mine >"$root/notes.txt"
printf '[Desktop Entry]\nIcon=folder-blue\n' >"$root/.directory"
expect_refused .directory notes.txt
grep -q "Nothing has been changed" "$home.err" || fail "$case: the message does not say that nothing changed"
[ ! -e "$home/.local/share/applications/dev.pellowmar.app.desktop" ] || fail "$case: a desktop entry was written"

case="an empty folder, a link and a folder inside the archive's"
earlier_install folders
mkdir "$root/cache" "$root/share/other"
echo x >"$root/share/other/tool"
ln -s /etc/hostname "$root/latest"
expect_refused cache/ latest share/other/
grep -q "tool" "$home.err" && fail "$case: the message names what is inside a folder that is named already"

case="a name with a line feed and an escape"
earlier_install odd
echo x >"$root/two
lines$(printf '\033')[0m"
expect_refused "two?lines?[0m"

case="more entries than the message names"
earlier_install many
for n in 1 2 3 4 5 6 7; do echo x >"$root/extra$n"; done
expect_refused extra1 extra5 "and 2 more"

case="a listed file that became a folder"
earlier_install changed
rm "$root/bin/pellowmar"
mkdir "$root/bin/pellowmar"
echo x >"$root/bin/pellowmar/inside"
expect_refused bin/pellowmar/

case="an install from before the list of its files, with a note"
earlier_install unlisted unlisted
echo mine >"$root/notes.txt"
expect_installed
[ ! -e "$root/notes.txt" ] || fail "$case: the note is in the new install"
set -- "$home"/.local/opt/pellowmar.earlier.*
[ $# -eq 1 ] && [ "$(cat "$1/notes.txt")" = mine ] || fail "$case: the earlier install was not kept with the note"
grep -qF "$1" "$home.out" || fail "$case: the output does not say where the earlier install was kept"

case="a folder that is no install"
home=$work/other
mkdir -p "$home/.local/opt/pellowmar"
echo kept >"$home/.local/opt/pellowmar/notes"
before=$(snapshot "$home")
if install_in "$home"; then
  fail "$case: the installer replaced a folder that is not an install of pellowmar"
fi
[ "$(snapshot "$home")" = "$before" ] || fail "$case: the installer touched a folder not its own"

echo "the installer deletes nothing it did not install"
