#!/usr/bin/env bash
# Builds sundisk configured for one prefix, installs it into another and
# moves that one away, then checks the moved installation as a user meets
# it: the libraries and what the shared one exports, a C program built with
# pkg-config (shared and static), a CMake project with find_package(sundisk),
# the installed binary; none of them names a table.
# Usage: install_test.sh SOURCE_DIR WORK_DIR
set -eu
src=$1
work=$2
configured=$work/configured-prefix
installed=$work/installed-prefix
prefix=$work/moved-prefix
rm -rf "$prefix" "$installed" "$configured" "$work/consumer"
if [ ! -f "$work/build/CMakeCache.txt" ]; then
  cmake -S "$src" -B "$work/build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_INSTALL_PREFIX="$configured" -DSUNDISK_TESTS=OFF -DSUNDISK_BENCH=OFF >/dev/null
fi
fail() {
  echo "$*"
  exit 1
}
# What ./run builds is enough to install.
cmake --build "$work/build" --target sundisk >/dev/null
cmake --install "$work/build" --prefix "$installed" >/dev/null
[ ! -e "$configured" ] || fail "the install wrote into the configured prefix"
mv "$installed" "$prefix"
for p in "$configured" "$installed"; do
  if grep -rIq "$p" "$prefix"; then
    echo "installed files name $p:"
    grep -rIl "$p" "$prefix"
    exit 1
  fi
done
[ -f "$prefix/share/man/man1/sundisk.1" ] || fail "no man page installed"

unset SUNDISK_TABLE
export PKG_CONFIG_PATH=$(find "$prefix" -type d -name pkgconfig | paste -sd:)
libdir=$(pkg-config --variable=libdir sundisk)
table=$(realpath "$prefix/share/sundisk/unxp2000.405")
[ "$(realpath "$(pkg-config --variable=tabledir sundisk)")" = "$(dirname "$table")" ] ||
  fail "pkg-config's tabledir is $(pkg-config --variable=tabledir sundisk), not the moved table's folder"

# Both libraries; the shared one by its soname, carrying its own ERFA.
[ -f "$libdir/libsundisk.a" ] || fail "no static library in $libdir"
[ "$(readlink "$libdir/libsundisk.so")" = libsundisk.so.1 ] &&
  [ "$(readlink "$libdir/libsundisk.so.1")" = libsundisk.so.1.0.0 ] &&
  [ -f "$libdir/libsundisk.so.1.0.0" ] || fail "libsundisk.so -> .so.1 -> .so.1.0.0 not installed"
readelf -d "$libdir/libsundisk.so.1.0.0" | grep -q 'SONAME.*\[libsundisk\.so\.1\]' ||
  fail "libsundisk.so.1.0.0 has no soname libsundisk.so.1"
readelf -d "$libdir/libsundisk.so.1.0.0" | grep -q 'NEEDED.*\[liberfa\.so' ||
  fail "libsundisk.so does not name the shared ERFA"
# It exports the public functions the installed headers declare and the
# static library defines, and nothing else.
echo '#include <sundisk/sundisk.h>' >"$work/declared.c"
gcc -std=c99 -I"$prefix/include" -aux-info "$work/declared.txt" -c "$work/declared.c" \
  -o "$work/declared.o"
grep -F "$prefix/include/sundisk/" "$work/declared.txt" |
  sed -E 's/^[^*]*\*\/ *//; s/ *\(.*//; s/.*[ *]//' | sort -u >"$work/declared"
nm -D --defined-only "$libdir/libsundisk.so" | awk 'NF == 3 && $2 != "A" { sub(/@.*/, "", $3); print $3 }' |
  sort -u >"$work/exported"
nm -g --defined-only "$libdir/libsundisk.a" | awk 'NF == 3 { print $3 }' | sort -u >"$work/defined"
leaked=$(comm -23 "$work/exported" "$work/declared")
[ -z "$leaked" ] || fail "libsundisk.so exports what no header declares: $leaked"
hidden=$(comm -12 "$work/declared" "$work/defined" | comm -23 - "$work/exported")
[ -z "$hidden" ] || fail "libsundisk.so hides public functions: $hidden"

# A C program built with the moved prefix's pkg-config, linked to the
# shared library: it finds that prefix's table by itself.  (-lm is the
# probe's own: it calls sqrt.)
gcc -std=c99 -Wall -Wextra -Werror "$src/tests/install_probe.c" \
  $(pkg-config --cflags --libs sundisk) -lm -o "$work/install_probe"
ldd_line=$(LD_LIBRARY_PATH=$libdir ldd "$work/install_probe" | grep libsundisk.so.1) ||
  fail "the probe is not linked to libsundisk.so.1"
[[ $ldd_line == *"$libdir/libsundisk.so.1"* ]] || fail "the probe loads $ldd_line"
LD_LIBRARY_PATH=$libdir SUNDISK_EXPECTED_TABLE=$table "$work/install_probe"
# The README's example, as printed there.
sed -n '/^```c$/,/^```$/p' "$src/README.md" | sed '1d;$d' >"$work/readme_example.c"
gcc -std=c99 -Wall -Wextra -Werror "$work/readme_example.c" \
  $(pkg-config --cflags --libs sundisk) -o "$work/readme_example"
LD_LIBRARY_PATH=$libdir "$work/readme_example"

# The static library with what pkg-config --static adds is all a wholly
# static program needs.  Linked into a program outside the prefix, it is
# told where the table is.
gcc -std=c99 -Wall -Wextra -Werror -static "$src/tests/install_probe.c" \
  $(pkg-config --static --cflags --libs sundisk) -o "$work/install_probe_static"
! readelf -d "$work/install_probe_static" 2>/dev/null | grep -q NEEDED ||
  fail "the static probe needs shared libraries"
SUNDISK_TABLE=$table SUNDISK_EXPECTED_TABLE=$table "$work/install_probe_static"

# A CMake project: the shared library finds the table in the folder the
# package names; the static one is told.
cmake -S "$src/tests/install_consumer" -B "$work/consumer" -G Ninja \
  -DCMAKE_PREFIX_PATH="$prefix" >/dev/null
cmake --build "$work/consumer" >/dev/null
"$work/consumer/consumer_sundisk"
SUNDISK_TABLE=$table "$work/consumer/consumer_sundisk_static"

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

# The moved program checks itself, and names what a damaged table breaks.
selftest=$("$prefix/bin/sundisk" --selftest) || fail "the moved sundisk --selftest failed: $selftest"
grep -q '^pass  JPL ' <<<"$selftest" && grep -q '^pass  delta T ' <<<"$selftest" &&
  ! grep -q '^FAIL' <<<"$selftest" ||
  fail "the moved sundisk --selftest printed: $selftest"
cp "$table" "$work/damaged.405"
# Every record's coefficients zeroed, its dates left whole.
/usr/bin/python3 - "$work/damaged.405" <<'PY'
import os, sys
path = sys.argv[1]
size = os.path.getsize(path)
with open(path, "r+b") as f:
    for start in range(2 * 8144, size - 8144 + 1, 8144):
        f.seek(start + 16)
        f.write(bytes(8144 - 16))
PY
if damaged=$(SUNDISK_TABLE=$work/damaged.405 "$prefix/bin/sundisk" --selftest 2>&1); then
  fail "sundisk --selftest passed on a damaged table: $damaged"
fi
grep -q '^FAIL  JPL ' <<<"$damaged" || fail "the damaged table's failure names no case: $damaged"
echo "the moved sundisk passes its self-test and names the cases a damaged table fails"

