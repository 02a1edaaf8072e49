#!/bin/sh
# Installs this portable pellowmar under the user's home: the folder goes to
# ~/.local/opt/pellowmar with a marker that names it an install of pellowmar
# (the app's updates replace that folder, and only a folder with the marker),
# the desktop entry to ~/.local/share/applications. It never deletes what it
# did not install. An earlier install there is replaced when it holds nothing
# but the files its archive listed and the marker; when it holds anything
# else, nothing is changed and what is in the way is named. An earlier install
# from before installs listed their files cannot tell what in it is its own:
# it is kept beside the new one, renamed, for the person to look through.
# Anything else at that place is left alone and nothing is installed.
# Paths reach every command as arguments or data, never inside a program text
# such as sed's, and messages print them with printf, which reads no escapes
# in them.
set -eu
marker=.pellowmar-install
identity=dev.pellowmar.app
list=share/pellowmar/archive-files.txt

fail() {
  printf 'install-portable.sh: %s\n' "$*" >&2
  exit 1
}

case ${HOME:-} in
  "" | / | [!/]*) fail "HOME does not name a home folder by its absolute path; nothing has been changed" ;;
esac
here=$(cd "$(dirname "$0")" && pwd -P)
data_home=${XDG_DATA_HOME:-$HOME/.local/share}
# The app takes a relative data folder as it is, from where it runs; so does
# this, without letting a leading "-" read as an option.
case $data_home in
  /*) ;;
  *) data_home=./$data_home ;;
esac
applications=$data_home/applications
entry=$applications/dev.pellowmar.app.desktop
parent=$HOME/.local/opt
target=$parent/pellowmar
program=$target/bin/pellowmar

# The program as one argument of a desktop entry's Exec key, written as the
# app writes its own entry (desktopEntryArgument), so that the app finds the
# entry as it would write it and leaves it: plain when the path holds none of
# the characters desktop entries reserve, else in double quotes with '"', '`',
# '$' and '\' escaped, and then every backslash doubled, as the key's value is
# itself a string with escapes.
desktop_argument() {
  case $1 in
    *[\ \"\'\\\<\>~\|\&\;\$\*\?\#\(\)\`]*)
      printf '"%s"' "$(printf '%s\n' "$1" | LC_ALL=C sed -e 's/[\\"`$]/\\&/g' -e 's/\\/\\\\/g')"
      ;;
    *) printf '%s' "$1" ;;
  esac
}

# A path no desktop entry can name is refused before anything changes: one
# that is not UTF-8 (an entry is UTF-8 text), one with a control character
# (which a value cannot hold as it is), and one with "%", which launchers read
# as the start of a field code (and the common desktop library finds no
# program whose path holds the escaped "%%").
# The message shows a control character as "?".
shown=$(printf '%s' "$target" | LC_ALL=C tr '\001-\037\177' '[?*]')
if ! printf '%s' "$program" | iconv -f UTF-8 -t UTF-8 >/dev/null 2>&1; then
  fail "the path $shown is not UTF-8 text, which a desktop entry cannot name; nothing has been changed"
fi
if [ "$(printf '%s' "$program" | LC_ALL=C tr -d '\001-\037\177%' | wc -c)" -ne "$(printf '%s' "$program" | wc -c)" ]; then
  fail "the path $shown holds \"%\" or a control character, which a desktop entry cannot name; nothing has been changed"
fi
exec_line="Exec=$(desktop_argument "$program") %u"

# An install of ours: it carries the marker, or it is an install made before
# installs were marked (the program is there).
is_install() {
  if [ -f "$1/$marker" ] && [ ! -L "$1/$marker" ]; then
    [ "$(head -n 1 "$1/$marker")" = "$identity" ]
  else
    [ -x "$1/bin/pellowmar" ] && [ -f "$1/install-portable.sh" ]
  fi
}

# Whether the install at $1 lists the files its archive put there.
has_list() {
  [ -f "$1/$list" ] && [ ! -L "$1/$list" ]
}

# What the install at $1 holds beside the files and links its list names, the
# folders that lead to them and the marker: one path a line, relative to it,
# sorted; a folder with a trailing "/" and nothing in it named apart. Control
# characters in a name show as "?", so that every name is one line. Fails when
# what it holds cannot be read.
foreign_entries() {
  held=$(mktemp)
  if ! (cd "$1" && find . -mindepth 1 -printf '%y %P\0') >"$held"; then
    rm -f "$held"
    return 1
  fi
  tr '\001-\037\177' '[?*]' <"$held" | tr '\000' '\n' |
    listed="$1/$list" awk -v marker="$marker" '
      BEGIN {
        list = ENVIRON["listed"]
        ours[marker] = "f"
        while ((getline path < list) > 0) {
          ours[path] = "f"
          while (sub(/\/[^\/]*$/, "", path))
            ours[path] = "d"
        }
      }
      {
        type = substr($0, 1, 1)
        path = substr($0, 3)
        if (outside != "" && index(path, outside) == 1)
          next
        if (type == "d" ? ours[path] == "d" : ours[path] == "f")
          next
        if (type == "d") {
          outside = path "/"
          print outside
        } else {
          print path
        }
      }' | LC_ALL=C sort
  rm -f "$held"
}

if [ -L "$target" ] || { [ -e "$target" ] && ! is_install "$target"; }; then
  fail "$target is not an install of pellowmar; move it elsewhere first"
fi
keep_earlier=
if [ -d "$target" ] && [ "$here" != "$(cd "$target" && pwd -P)" ]; then
  if has_list "$target"; then
    foreign=$(foreign_entries "$target") || fail "what $target holds cannot be read; nothing has been changed"
    if [ -n "$foreign" ]; then
      count=$(printf '%s\n' "$foreign" | wc -l)
      named=$(printf '%s\n' "$foreign" | head -n 5 | cut -c 1-120 | sed 's/^/  /')
      if [ "$count" -gt 5 ]; then
        named="$named
  and $((count - 5)) more"
      fi
      fail "$target holds what pellowmar did not install:
$named
Move that out of the folder, then run this script again. Nothing has been changed."
    fi
  else
    keep_earlier=yes
  fi
fi
mkdir -p "$parent" "$applications"
# The entry is made beside its place before the install changes, and takes
# that place in one step once the install is complete: a failure leaves the
# entry that was there.
written=
trap 'rm -f "$written"' EXIT
written=$(mktemp "$applications/.dev.pellowmar.app.desktop.XXXXXX")
if ! exec_line=$exec_line awk '
    /^Exec=/ { print ENVIRON["exec_line"]; replaced++; next }
    { print }
    END { exit replaced != 1 }' "$here/share/applications/dev.pellowmar.app.desktop" >"$written" ||
  ! chmod 644 "$written"; then
  fail "the desktop entry could not be made in $applications; nothing has been changed"
fi
if [ -d "$target" ] && [ "$here" = "$(cd "$target" && pwd -P)" ]; then
  # Run from the install itself: mark it, in case it predates the marker.
  printf '%s\n' "$identity" >"$target/$marker"
else
  staging=$(mktemp -d "$parent/.pellowmar.install.XXXXXX")
  cp -a "$here/." "$staging/"
  printf '%s\n' "$identity" >"$staging/$marker"
  # The old install goes only once the new one is complete beside it.
  old=
  if [ -e "$target" ]; then
    if [ -n "$keep_earlier" ]; then
      old=$(mktemp -d "$parent/pellowmar.earlier.XXXXXX")
    else
      old=$staging.old
    fi
    mv -T "$target" "$old"
  fi
  mv -T "$staging" "$target"
  if [ -n "$keep_earlier" ]; then
    printf '%s\n' "The earlier install did not list its files, so it was kept in $old; remove it once nothing of yours is left in it."
  elif [ -n "$old" ]; then
    rm -rf "$old"
  fi
fi
mv -fT "$written" "$entry" ||
  fail "pellowmar is installed in $target, but its desktop entry could not be written to $entry"
written=
# Desktops find the entry's scheme handler through this cache, as after the
# app writes the entry itself; without the tool the entry is read when the
# desktop next scans the folder.
if command -v update-desktop-database >/dev/null 2>&1; then
  update-desktop-database "$applications" >/dev/null 2>&1 || true
fi
printf 'pellowmar installed in %s\n' "$target"
