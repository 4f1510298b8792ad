#!/usr/bin/env bash
# pip install --no-build-isolation of a copy of the source tree into a fresh
# virtual environment (with the system's packages: numpy, pybind11,
# setuptools), then pip_check.py with that environment's interpreter.
# Usage: pip_install_test.sh SOURCE_DIR WORK_DIR PYTHON PROGRAM TABLE
set -eu
source=$1
work=$2
python=$3
program=$4
table=$5
"$python" -c "import setuptools, wheel, ensurepip" 2>/dev/null || {
  echo "pip_install_test: $python lacks setuptools, wheel or ensurepip" \
       "(Debian: python3-setuptools python3-wheel python3-venv)"
  exit 1
}
rm -rf "$work"
mkdir -p "$work/source"
# A copy: pip builds in the tree it is given, and the tree under test may
# have builds of its own.
tar -C "$source" --exclude='./build*' --exclude=./.git -cf - . | tar -C "$work/source" -xf -
"$python" -m venv --system-site-packages "$work/env"
# No index: everything the build needs is installed already.
"$work/env/bin/pip" install --no-build-isolation --no-index --quiet "$work/source" \
  > "$work/pip.log" 2>&1 || { cat "$work/pip.log"; exit 1; }
cd "$work"
env -u SUNDISK_TABLE -u SUNDISK_SITE -u PYTHONPATH PYTHONDONTWRITEBYTECODE=1 \
  "$work/env/bin/python" "$source/tests/python/pip_check.py" "$program" "$table" "$work/env"
