#!/usr/bin/env bash
# Installs what is missing, builds, makes the demo content when it is missing or
# stale and serves it on loopback, starts the widget host when none is running,
# and starts the app pointed at that content. What this script started stops
# when the app quits.
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

# The app finds and covers its widgets through the X11 window server; it makes
# the same check, but saying so here spares the install and the build.
session_problem=
if [ -z "${DISPLAY:-}" ]; then
  session_problem="DISPLAY is not set: this shell is not in a graphical desktop session."
elif [ "${XDG_SESSION_TYPE:-}" = wayland ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
  session_problem="This is a Wayland session: there an X11 program sees only the windows of other X11 programs, never the desktop's."
fi
if [ -n "$session_problem" ]; then
  cat >&2 <<TEXT
Pellowmar needs an X11 desktop session. $session_problem

Log in to an X11 session (on the login screen, pick one that runs on Xorg,
such as "GNOME on Xorg"), then run scripts/run.sh from a terminal there.
Without a desktop, scripts/test.sh still builds everything and runs every test.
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

site=$("$ROOT/scripts/demo-content.sh" "$BUILD_DIR/tools/demo-content/demo-content" "$BUILD_DIR/demo-content")

run_dir=$(mktemp -d /tmp/pellowmar-run-XXXXXX)
started=()
host_pid=
stop_started() {
  for pid in "${started[@]}"; do
    kill "$pid" 2>/dev/null || true
  done
  for pid in "${started[@]}"; do
    wait "$pid" 2>/dev/null || true
  done
  rm -rf "$run_dir"
  if [ -n "$host_pid" ]; then
    echo "Stopped the widget host this script started. Your widgets are kept: they show again when the host next starts (the app starts it, or open pellowmar Widgets from the applications menu)."
  fi
}
trap stop_started EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

# waits_for SECONDS COMMAND...: true once the command succeeds, tried ten times a second.
waits_for() {
  local tries=$(($1 * 10))
  shift
  for _ in $(seq "$tries"); do
    "$@" && return 0
    sleep 0.1
  done
  return 1
}

# The content service and the web site, both from the published demo folder.
"$ROOT/scripts/content-service.sh" "$site" >"$run_dir/content-service.out" 2>"$run_dir/content-service.log" &
started+=($!)
if ! waits_for 20 grep -q '^http://' "$run_dir/content-service.out"; then
  cat "$run_dir/content-service.log" >&2
  echo "The demo content service did not start." >&2
  exit 1
fi
origin=$(head -n 1 "$run_dir/content-service.out")
echo "Serving the demo content at $origin"

# One widget host per desktop session: one already running is used as it is
# and left running.
host=$BUILD_DIR/widget-host/pellowmar-widget-host
host_answers() { "$host" list >/dev/null 2>&1; }
if host_answers; then
  echo "Using the widget host already running"
else
  host_log=$BUILD_DIR/widget-host.log
  "$host" >"$host_log" 2>&1 &
  host_pid=$!
  started+=($host_pid)
  if ! waits_for 20 host_answers; then
    cat "$host_log" >&2
    echo "The widget host did not start; its output is in $host_log." >&2
    exit 1
  fi
  echo "Started the widget host (output in $host_log)"
fi

app=$BUILD_DIR/app/pellowmar
if [ ! -x "$app" ]; then
  echo "The build did not produce $app." >&2
  exit 1
fi
echo "Starting pellowmar; when it quits, or on Ctrl+C here, what this script started stops too"
status=0
PELLOWMAR_CONTENT_ENDPOINT="$origin/" PELLOWMAR_SITE_ORIGIN="$origin" "$app" "$@" || status=$?
exit $status
