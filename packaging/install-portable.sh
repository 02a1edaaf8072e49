#!/bin/sh
# Installs this portable pellowmar under the user's home: the folder goes to
# ~/.local/opt/pellowmar with a marker that names it an install of pellowmar
# (the app's updates replace that folder, and only a folder with the marker),
# the desktop entry to ~/.local/share/applications. An earlier install there is
# replaced; anything else at that place is left alone and nothing is installed.
set -eu
marker=.pellowmar-install
identity=dev.pellowmar.app

fail() {
  echo "install-portable.sh: $*" >&2
  exit 1
}

if [ -z "${HOME:-}" ] || [ "$HOME" = / ]; then
  fail "HOME does not name a home folder"
fi
here=$(cd "$(dirname "$0")" && pwd -P)
data_home=${XDG_DATA_HOME:-$HOME/.local/share}
parent=$HOME/.local/opt
target=$parent/pellowmar

# An install of ours: it carries the marker, or it is an install made before
# installs were marked (the program is there).
is_install() {
  if [ -f "$1/$marker" ] && [ ! -L "$1/$marker" ]; then
    [ "$(head -n 1 "$1/$marker")" = "$identity" ]
  else
    [ -x "$1/bin/pellowmar" ] && [ -f "$1/install-portable.sh" ]
  fi
}

if [ -L "$target" ] || { [ -e "$target" ] && ! is_install "$target"; }; then
  fail "$target is not an install of pellowmar; move it elsewhere first"
fi
mkdir -p "$parent" "$data_home/applications"
if [ -d "$target" ] && [ "$here" = "$(cd "$target" && pwd -P)" ]; then
  # Run from the install itself: mark it, in case it predates the marker.
  printf '%s\n' "$identity" >"$target/$marker"
else
  staging=$(mktemp -d "$parent/.pellowmar.install.XXXXXX")
  cp -a "$here/." "$staging/"
  printf '%s\n' "$identity" >"$staging/$marker"
  # The old install goes only once the new one is complete beside it.
  if [ -e "$target" ]; then
    mv -T "$target" "$staging.old"
  fi
  mv -T "$staging" "$target"
  rm -rf "$staging.old"
fi
sed "s|^Exec=.*|Exec=\"$target/bin/pellowmar\" %u|" "$target/share/applications/dev.pellowmar.app.desktop" \
  >"$data_home/applications/dev.pellowmar.app.desktop"
echo "pellowmar installed in $target"
