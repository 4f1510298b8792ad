# Shared set-up of ./run and ./test: Debian packages, configure, build.
# Sourced, not run.  Everything it prints goes to standard error so that
# ./run's standard output is the report alone.

sundisk_root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

# What the program needs to build and run; its default table is made from
# casacore's DE405; {fmt}'s headers give the writers their shortest digits.
# ./run installs these.
sundisk_run_packages=(
  cmake ninja-build g++ gcc liberfa-dev libfmt-dev tzdata
  python3-casacore casacore-data-jpl-de405
)
# What the tests add (./test): DE200 for the tables read beside the
# default, GoogleTest, the benchmarks, clang's libFuzzer, pkg-config and
# man for the installation, the Python module and its peers, a virtual
# environment for pip, and two renderers of the disk's picture.
sundisk_test_packages=(
  casacore-data-jpl-de200
  libgtest-dev libbenchmark-dev
  clang libclang-rt-14-dev
  pkg-config man-db
  python3-pytest python3-numpy python3-erfa python3-astropy python3-sunpy
  pybind11-dev python3-pybind11 python3-venv python3-setuptools python3-wheel
  librsvg2-bin chromium
)

# sundisk_install_packages PACKAGE...: install those not installed yet.
sundisk_install_packages() {
  local missing=() p
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  local sudo=()
  if [ "$(id -u)" -ne 0 ]; then
    if command -v sudo >/dev/null 2>&1; then
      sudo=(sudo)
    else
      echo "sundisk: missing Debian packages (${missing[*]}) and neither root nor sudo" >&2
      return 1
    fi
  fi
  echo "sundisk: installing ${missing[*]}" >&2
  "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -q "${missing[@]}" >&2 ||
    { "${sudo[@]}" apt-get update -q >&2 &&
      "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -q "${missing[@]}" >&2; }
}

# sundisk_build <build dir> [cmake options...]: configure once (every time
# when SUNDISK_RECONFIGURE is set, so that options and newly installed
# packages take effect in a tree configured before), then build what
# changed (only the targets in $SUNDISK_TARGETS when it is set).
sundisk_build() {
  local dir="$sundisk_root/$1"
  shift
  if [ ! -f "$dir/CMakeCache.txt" ] || [ -n "${SUNDISK_RECONFIGURE:-}" ]; then
    cmake -S "$sundisk_root" -B "$dir" -G Ninja "$@" >&2 || return 1
  fi
  local targets=()
  [ -n "${SUNDISK_TARGETS:-}" ] && targets=(--target $SUNDISK_TARGETS)
  cmake --build "$dir" "${targets[@]}" >&2
}
