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
# The app's process after a language change, which the script follows.
relaunched=
stop_started() {
  # Ctrl+C here meant the app: one that restarted in a session of its own
  # did not get it, so it is asked to quit like any other.
  if [ -n "$relaunched" ] && kill -TERM "$relaunched" 2>/dev/null; then
    timeout 30 tail --pid="$relaunched" -f /dev/null || true
  fi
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
# relaunched_from PID: the app process that a language change started to take
# over from process PID (it carries "--relaunch-after-process PID"), if any.
# The app starts it just before it quits, so it may still be on its way into
# the program: it is looked for during a second.
# Builtins only: a process started on a busy machine is found in time.
relaunched_from() {
  local process args i
  for _ in $(seq 10); do
    for process in /proc/[0-9]*; do
      [[ "$process/exe" -ef "$app" ]] 2>/dev/null || continue
      mapfile -d '' args 2>/dev/null <"$process/cmdline" || continue
      for ((i = 0; i + 1 < ${#args[@]}; i++)); do
        if [ "${args[i]}" = --relaunch-after-process ] && [ "${args[i + 1]}" = "$1" ]; then
          echo "${process#/proc/}"
          return
        fi
      done
    done
    sleep 0.1
  done
}

echo "Starting pellowmar; when it quits, or on Ctrl+C here, what this script started stops too"
export PELLOWMAR_CONTENT_ENDPOINT="$origin/" PELLOWMAR_SITE_ORIGIN="$origin"
status=0
# In the foreground, for Ctrl+C, with its process id noted.
bash -c 'echo $$ >"$0" && exec "$@"' "$run_dir/app.pid" "$app" "$@" || status=$?
# A language change ends the app's process once it has started a new one in
# the new language: the script follows the app from process to
# process, and stops what it started only when the app itself has quit. The
# status of a later process is not known here; the script ends with that of
# the process it started.
app_pid=$(cat "$run_dir/app.pid" 2>/dev/null || true)
while [ -n "$app_pid" ] && relaunched=$(relaunched_from "$app_pid") && [ -n "$relaunched" ]; do
  echo "pellowmar restarted in another language (process $relaunched)"
  tail --pid="$relaunched" -f /dev/null
  app_pid=$relaunched
done
relaunched=
exit $status
