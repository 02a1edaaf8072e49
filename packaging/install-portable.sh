#!/bin/sh
# Installs this portable pellowmar under the user's home: the folder goes to
# ~/.local/opt/pellowmar (replacing an earlier install), the desktop
# entry to ~/.local/share/applications. Updates then replace that folder.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
data_home=${XDG_DATA_HOME:-$HOME/.local/share}
target=$HOME/.local/opt/pellowmar
mkdir -p "$HOME/.local/opt" "$data_home/applications"
if [ "$here" != "$target" ]; then
  staging=$(mktemp -d "$HOME/.local/opt/pellowmar.install.XXXXXX")
  cp -a "$here/." "$staging/"
  if [ -e "$target" ]; then
    mv -T "$target" "$staging.old"
  fi
  mv -T "$staging" "$target"
  rm -rf "$staging.old"
fi
sed "s|^Exec=.*|Exec=\"$target/bin/pellowmar\" %u|" "$target/share/applications/dev.pellowmar.app.desktop" \
  > "$data_home/applications/dev.pellowmar.app.desktop"
echo "pellowmar installed in $target"
