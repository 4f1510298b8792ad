#!/usr/bin/env bash
# Builds sundisk configured for one prefix, installs it into another, then
# builds a C program with pkg-config and a CMake project with
# find_package(sundisk) against that installation, and runs the installed
# binary without naming a table.
# Usage: install_test.sh SOURCE_DIR WORK_DIR
set -eu
src=$1
work=$2
configured=$work/configured-prefix
prefix=$work/prefix
rm -rf "$prefix" "$configured" "$work/consumer"
if [ ! -f "$work/build/CMakeCache.txt" ]; then
  cmake -S "$src" -B "$work/build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_INSTALL_PREFIX="$configured" -DSUNDISK_TESTS=OFF -DSUNDISK_BENCH=OFF >/dev/null
fi
# What ./run builds is enough to install.
cmake --build "$work/build" --target sundisk >/dev/null
cmake --install "$work/build" --prefix "$prefix" >/dev/null
[ ! -e "$configured" ] || { echo "the install wrote into the configured prefix"; exit 1; }
if grep -rIq "$configured" "$prefix"; then
  echo "installed files name the configured prefix:"
  grep -rIl "$configured" "$prefix"
  exit 1
fi

# Programs outside the prefix name its table; the installed binary finds it.
export SUNDISK_TABLE=$prefix/share/sundisk/unxp2000.405
export PKG_CONFIG_PATH=$(find "$prefix" -type d -name pkgconfig | paste -sd:)
gcc -std=c99 -Wall -Wextra -Werror "$src/tests/install_probe.c" \
  $(pkg-config --cflags --libs sundisk) -o "$work/install_probe"
"$work/install_probe"
[ -f "$prefix/share/man/man1/sundisk.1" ] || { echo "no man page installed"; exit 1; }
# The README's example, as printed there.
sed -n '/^```c$/,/^```$/p' "$src/README.md" | sed '1d;$d' >"$work/readme_example.c"
gcc -std=c99 -Wall -Wextra -Werror "$work/readme_example.c" \
  $(pkg-config --cflags --libs sundisk) -o "$work/readme_example"
"$work/readme_example"

cmake -S "$src/tests/install_consumer" -B "$work/consumer" -G Ninja \
  -DCMAKE_PREFIX_PATH="$prefix" >/dev/null
cmake --build "$work/consumer" >/dev/null
"$work/consumer/consumer"

unset SUNDISK_TABLE
expected='Local ephemeris for lon -118.06 lat 34.22 alt 1742 at 1999.12.31_17:21:13_UT
EARTH_D (au)  L0 (deg)  B0 (deg) VR (m/s) VN (m/s) VW (m/s) Carr Rot
0.9833347323    11.662   -2.9225   -18.77 -3502.33 30086.9 1957.967607
OBS_DIST (au) L0 (deg)  B0 (deg) VR (m/s) VN (m/s) VW (m/s) Carr Rot
0.9833187683    11.663   -2.9206  -238.16 -3395.41 29790.6 1957.967603'
got=$("$prefix/bin/sundisk" 1999.12.31_17:21:13.2386_UT)
if [ "$got" != "$expected" ]; then
  echo "installed sundisk printed:"
  echo "$got"
  exit 1
fi
echo "installed sundisk prints the reference report"
