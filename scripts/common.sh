# Shared by scripts/run.sh and scripts/test.sh: installs the Debian packages that
# are missing (skipped when all are present), then configures and builds.
set -euo pipefail
ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
BUILD_DIR=${PELLOWMAR_BUILD_DIR:-$ROOT/build}

# The settings of every build the two commands make. Optimised as released, with
# line tables only for debug information: backtraces still name files and lines,
# at a fraction of the compile time and disk space of full debug information.
BUILD_SETTINGS=(
  -DCMAKE_BUILD_TYPE=RelWithDebInfo
  "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O2 -g1 -DNDEBUG"
)

install_packages() {
  local wanted missing=()
  mapfile -t wanted < <(grep -v '^\s*#' "$ROOT/scripts/debian-packages.txt" | sed '/^\s*$/d')
  for package in "${wanted[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed'; then
      missing+=("$package")
    fi
  done
  if [ ${#missing[@]} -eq 0 ]; then
    return
  fi
  mkdir -p "$BUILD_DIR"
  local log=$BUILD_DIR/packages.log
  echo "Installing ${#missing[@]} missing Debian packages (output in $log)"
  local sudo=()
  if [ "$(id -u)" -ne 0 ]; then
    sudo=(sudo)
  fi
  if ! {
    echo "Installing: ${missing[*]}"
    "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -qq &&
      "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
  } >"$log" 2>&1; then
    tail -n 20 "$log" >&2
    echo "Installing the packages failed; the whole output is in $log" >&2
    return 1
  fi
}

# True when the configured build has every -DNAME=VALUE given.
has_settings() {
  local cache=$BUILD_DIR/CMakeCache.txt setting name value
  [ -f "$BUILD_DIR/build.ninja" ] && [ -f "$cache" ] || return 1
  for setting in "$@"; do
    setting=${setting#-D}
    name=${setting%%=*}
    value=${setting#*=}
    awk -v name="$name" -v value="$value" '
      index($0, name ":") == 1 && substr($0, index($0, "=") + 1) == value { found = 1 }
      END { exit !found }' "$cache" || return 1
  done
}

# configure [-DNAME=VALUE ...]: configures the build unless it already has these
# settings. Later changes to the CMake files reconfigure by themselves when the
# build runs.
configure() {
  if has_settings "${BUILD_SETTINGS[@]}" "$@"; then
    return
  fi
  cmake -S "$ROOT" -B "$BUILD_DIR" -G Ninja "${BUILD_SETTINGS[@]}" "$@"
}

build() {
  cmake --build "$BUILD_DIR" --parallel "$(nproc)"
}
