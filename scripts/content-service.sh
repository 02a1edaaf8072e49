#!/usr/bin/env bash
# Serves a published demo content folder (see tools/demo-content) the way the
# content service and the web site serve theirs: "v1/manifest.json",
# "v1/objects/<sha256>" and "assets/data.js" over HTTP on 127.0.0.1, on a free
# port, or on the port given (a test that stops the service starts it again
# where the app looks for it). Prints the origin (http://127.0.0.1:PORT) on the
# first line of its output, then serves until it is stopped or its parent
# process ends. With PELLOWMAR_CONTENT_SERVICE_LOG set to a file, it appends a
# line to it as each GET begins and ends ("<unix seconds> start|end <path>"), from
# which the download benchmark reads how busy a client kept the service.
#
#   scripts/content-service.sh <published folder> [port]
set -euo pipefail
if [ $# -lt 1 ] || [ $# -gt 2 ] || [ ! -f "$1/v1/manifest.json" ]; then
  echo "usage: $0 <published folder holding v1/manifest.json> [port]" >&2
  exit 2
fi
# The service needs nothing but Python's standard library, so it runs on the
# system's interpreter where there is one. A version manager's shim found first
# on PATH (pyenv's starts a couple of hundred processes to pick a version) took
# over ten seconds on a loaded machine before the origin line came.
python=/usr/bin/python3
if [ ! -x "$python" ]; then
  python=python3
fi
exec "$python" - "$@" <<'PY'
import ctypes
import functools
import http.server
import os
import signal
import sys
import threading
import time

folder = sys.argv[1]
port = int(sys.argv[2]) if len(sys.argv) > 2 else 0
parent = os.getppid()

# Stop with the parent: the kernel signals us when it ends, and a watcher
# covers the moment before the signal was armed.
libc = ctypes.CDLL(None, use_errno=True)
PR_SET_PDEATHSIG = 1
libc.prctl(PR_SET_PDEATHSIG, signal.SIGTERM)
signal.signal(signal.SIGTERM, lambda *_: os._exit(0))


def watch_parent():
    while os.getppid() == parent:
        time.sleep(0.5)
    os._exit(0)


threading.Thread(target=watch_parent, daemon=True).start()


log_path = os.environ.get("PELLOWMAR_CONTENT_SERVICE_LOG")
log = open(log_path, "a", buffering=1) if log_path else None
log_lock = threading.Lock()


def note(event, path):
    with log_lock:
        log.write(f"{time.time():.6f} {event} {path}\n")


class Handler(http.server.SimpleHTTPRequestHandler):
    def log_message(self, format, *args):
        pass

    def do_GET(self):
        if log:
            note("start", self.path)
        try:
            super().do_GET()
        finally:
            if log:
                note("end", self.path)


handler = functools.partial(Handler, directory=folder)
http.server.ThreadingHTTPServer.allow_reuse_address = True
server = http.server.ThreadingHTTPServer(("127.0.0.1", port), handler)
print(f"http://127.0.0.1:{server.server_address[1]}", flush=True)
server.serve_forever()
PY
