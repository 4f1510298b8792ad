"""pip's way to the Python module: the project's own CMake build makes the
extension (the library's parts compiled into it, ERFA linked) and the
package, with the default table inside it; setuptools only packs them.

    python3 -m venv --system-site-packages env
    env/bin/pip install --no-build-isolation .

Needs cmake, a C++20 compiler, ERFA, Hinnant's date headers, pybind11 and
numpy (Debian: cmake g++ liberfa-dev libhowardhinnant-date-dev pybind11-dev
python3-numpy python3-setuptools python3-wheel); the table is made from
casacore's DE405 (python3-casacore casacore-data-jpl-de405).
"""
import os
import re
import shutil
import subprocess
import sys
from pathlib import Path

from setuptools import Extension, setup
from setuptools.command.build_ext import build_ext

ROOT = Path(__file__).resolve().parent


def version():
    text = (ROOT / "CMakeLists.txt").read_text(encoding="utf-8")
    return re.search(r"project\(sundisk VERSION ([0-9.]+)", text).group(1)


class CMakeBuild(build_ext):
    """Configures and builds the _sundisk target, then copies the package
    CMake assembled (sources, _config.py, the module, the table)."""

    def build_extension(self, ext):
        build = Path(self.build_temp).resolve() / "cmake"
        options = [
            f"-DSUNDISK_MODULE_PYTHON={sys.executable}",
            "-DSUNDISK_PYTHON_MODULE=ON",
            "-DSUNDISK_PYTHON_TABLE_IN_PACKAGE=ON",
            "-DSUNDISK_PYTHON_INSTALL_DIR=python",
            "-DSUNDISK_TESTS=OFF",
            "-DSUNDISK_BENCH=OFF",
            "-DSUNDISK_INSTALL_TEST=OFF",
            "-DCMAKE_BUILD_TYPE=Release",
        ]
        try:
            import pybind11
            options.append(f"-Dpybind11_DIR={pybind11.get_cmake_dir()}")
        except ImportError:
            pass  # CMake looks for it where the system keeps it
        if shutil.which("ninja"):
            options += ["-G", "Ninja"]
        options += os.environ.get("SUNDISK_CMAKE_ARGS", "").split()
        subprocess.run(["cmake", "-S", str(ROOT), "-B", str(build), *options], check=True)
        jobs = os.cpu_count() or 1
        subprocess.run(["cmake", "--build", str(build), "--target", "_sundisk", "-j", str(jobs)],
                       check=True)
        made = build / "python" / "sundisk"
        if not list(made.glob("_sundisk*.so")):
            raise RuntimeError(f"CMake made no module in {made} (see its warnings above)")
        target = Path(self.get_ext_fullpath(ext.name)).parent
        shutil.copytree(made, target, dirs_exist_ok=True)


setup(
    version=version(),
    packages=["sundisk"],
    package_dir={"": "python"},
    ext_modules=[Extension("sundisk._sundisk", sources=[])],
    cmdclass={"build_ext": CMakeBuild},
    zip_safe=False,
)
