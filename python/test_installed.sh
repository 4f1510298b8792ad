#!/usr/bin/env bash
# Installs a build into a fresh prefix and runs the module's tests against
# that installation, with no table named: the installed package must find
# the table installed beside it.
# Usage: test_installed.sh BUILD_DIR WORK_DIR PYTHON_DIR PYTHON -m pytest ... TEST_FILES...
set -eu
build=$1
work=$2
pydir=$3
shift 3
prefix=$work/prefix
rm -rf "$prefix"
cmake --install "$build" --prefix "$prefix" >/dev/null
package=$prefix/$pydir/sundisk
for f in __init__.py _observe.py _sites.py _tables.py _times.py _config.py py.typed _sundisk.pyi; do
  [ -f "$package/$f" ] || { echo "not installed: $package/$f"; exit 1; }
done
ls "$package"/_sundisk*.so >/dev/null
unset SUNDISK_TABLE
# Outside the source and build trees, so that nothing else is importable.
cd "$work"
env PYTHONPATH="$prefix/$pydir" SUNDISK_MODULE_DIR="$package" \
  SUNDISK_EXPECTED_TABLE="$prefix/share/sundisk/unxp2000.405" \
  SUNDISK_BINARY="$prefix/bin/sundisk" PYTHONDONTWRITEBYTECODE=1 "$@"
