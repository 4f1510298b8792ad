# Shared set-up of ./run and ./test: Debian packages, configure, build.
# Sourced, not run.  Everything it prints goes to standard error so that
# ./run's standard output is the report alone.

sundisk_root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

sundisk_packages=(
  cmake ninja-build g++ gcc pkg-config man-db liberfa-dev libhowardhinnant-date-dev tzdata
  libgtest-dev libbenchmark-dev
  python3-casacore casacore-data-jpl-de405 casacore-data-jpl-de200
  clang libclang-rt-14-dev
  python3-pytest python3-numpy python3-erfa python3-astropy python3-sunpy
  pybind11-dev python3-pybind11
)

sundisk_install_packages() {
  local missing=() p
  for p in "${sundisk_packages[@]}"; do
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

# sundisk_build <build dir> [cmake options...]: configure once, then build
# what changed (only the targets in $SUNDISK_TARGETS when it is set).
sundisk_build() {
  local dir="$sundisk_root/$1"
  shift
  if [ ! -f "$dir/CMakeCache.txt" ]; then
    cmake -S "$sundisk_root" -B "$dir" -G Ninja "$@" >&2 || return 1
  fi
  local targets=()
  [ -n "${SUNDISK_TARGETS:-}" ] && targets=(--target $SUNDISK_TARGETS)
  cmake --build "$dir" "${targets[@]}" >&2
}
