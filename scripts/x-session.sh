#!/usr/bin/env bash
# Runs a command inside a private X session: Xvfb, openbox, a compositor and a
# tray host, all under their own D-Bus session, with HOME and the XDG folders in
# a temporary folder. Used by the display tests. PELLOWMAR_X_COMPOSITOR=none
# leaves the compositor out, as on a desktop without one.
set -euo pipefail
if [ "${PELLOWMAR_IN_DBUS:-}" != 1 ]; then
  export PELLOWMAR_IN_DBUS=1
  exec dbus-run-session -- "$0" "$@"
fi
session_dir=$(mktemp -d /tmp/pellowmar-x-XXXXXX)
export HOME=$session_dir/home XDG_RUNTIME_DIR=$session_dir/runtime
export XDG_CACHE_HOME=$session_dir/cache XDG_CONFIG_HOME=$session_dir/config XDG_DATA_HOME=$session_dir/data
mkdir -p "$HOME" "$XDG_CACHE_HOME" "$XDG_CONFIG_HOME" "$XDG_DATA_HOME"
mkdir -m 700 "$XDG_RUNTIME_DIR"
export QML_DISABLE_DISK_CACHE=1

cleanup() { rm -rf "$session_dir"; }
trap cleanup EXIT

# A display number no other X server holds.
free_display() {
  local n
  for _ in $(seq 200); do
    n=$((90 + RANDOM % 400))
    [ -e "/tmp/.X$n-lock" ] || [ -e "/tmp/.X11-unix/X$n" ] || { echo ":$n"; return 0; }
  done
  echo "no free X display number" >&2
  return 1
}

exec_session() {
  local display
  display=$(free_display)
  # -noreset: the server would otherwise reset when its first client (the
  # readiness probe) disconnects, and the window manager could lose the race.
  # -s 0: the server's screen saver never starts by itself (after ten idle
  # minutes by default), which would pause the app in a long run of tests;
  # a test still forces it on and off with xset.
  Xvfb "$display" -screen 0 1920x1080x24 -nolisten tcp -noreset -s 0 >"$session_dir/xvfb.log" 2>&1 &
  local xvfb=$!
  export DISPLAY=$display
  for _ in $(seq 100); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done
  if ! kill -0 $xvfb 2>/dev/null; then
    echo "Xvfb did not start on $display:" >&2
    cat "$session_dir/xvfb.log" >&2
    return 1
  fi
  openbox >"$session_dir/openbox.log" 2>&1 &
  local wm_up=0
  for _ in $(seq 300); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && { wm_up=1; break; }
    sleep 0.1
  done
  if [ $wm_up != 1 ]; then
    echo "the window manager did not start:" >&2
    cat "$session_dir/openbox.log" >&2
    kill $xvfb 2>/dev/null || true
    return 1
  fi
  if [ "${PELLOWMAR_X_COMPOSITOR:-xcompmgr}" != none ]; then
    xcompmgr >"$session_dir/xcompmgr.log" 2>&1 &
  fi
  trayer --edge top --align right --widthtype pixel --width 120 --height 24 >"$session_dir/trayer.log" 2>&1 &
  # The secret service of the session, for the keychain tests: a fresh login
  # keyring in the temporary data folder, created and unlocked with a
  # throwaway password so that no call ever waits on an unlock prompt. It ends
  # with the session's bus.
  if ! echo -n pw | gnome-keyring-daemon --unlock --components=secrets >"$session_dir/keyring.env" 2>"$session_dir/keyring.log"; then
    echo "gnome-keyring did not start; keychain tests will fail:" >&2
    cat "$session_dir/keyring.log" >&2
  fi
  local status=0
  "$@" || status=$?
  kill $xvfb 2>/dev/null || true
  return $status
}

exec_session "$@"
