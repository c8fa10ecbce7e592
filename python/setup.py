"""Builds the Python package xelo as a wheel that carries the decoding
library and the science library beside the module, so that the installed
package finds them with no environment variable:

    pip install .             from the source root or from python/
    pip install build/python  the package a CMake build assembled

On a machine without internet, add --no-build-isolation (it then uses the
system's setuptools and wheel: Debian's python3-setuptools, python3-wheel).
From the sources, CMake builds the library and the field catalogue in
build/pip/ below the source root; XELO_PIP_BUILD_DIR names another folder
and XELO_CMAKE_ARGS adds arguments to its configure step."""
import glob
import os
import re
import shlex
import shutil
import subprocess

from setuptools import setup
from setuptools.command.build_py import build_py
from setuptools.dist import Distribution

HERE = os.path.dirname(os.path.abspath(__file__))
# The package a build assembled holds the catalogue the build wrote.
ASSEMBLED = os.path.isfile(os.path.join(HERE, "xelo", "catalogue.json"))


def _source_root():
    for root in (HERE, os.path.dirname(HERE)):
        if (os.path.isfile(os.path.join(root, "CMakeLists.txt"))
                and os.path.isdir(os.path.join(root, "python", "xelo"))):
            return root
    raise SystemExit(f"{HERE}: neither a package assembled by a build (xelo/catalogue.json) "
                     "nor the python/ folder of the sources")


def _version():
    if ASSEMBLED:
        with open(os.path.join(HERE, "xelo", "_version.py"), encoding="utf-8") as f:
            return re.search(r'__version__ = "([^"]+)"', f.read()).group(1)
    with open(os.path.join(_source_root(), "CMakeLists.txt"), encoding="utf-8") as f:
        return re.search(r"project\(\w+ VERSION ([0-9.]+)", f.read()).group(1)


VERSION = _version()
if ASSEMBLED:
    CMAKE_BUILD = os.path.dirname(HERE)
else:
    CMAKE_BUILD = os.path.abspath(os.environ.get("XELO_PIP_BUILD_DIR")
                                  or os.path.join(_source_root(), "build", "pip"))
# Not setuptools' default build/ below the sources (that is the CMake tree),
# nor anything inside the package folder a build assembled.
SETUPTOOLS_BUILD = os.path.join(CMAKE_BUILD, "setuptools")


def _cmake_build():
    """Configures and builds the library and the catalogue; the folder of the
    assembled package and the folder of the library."""
    if not ASSEMBLED:
        root = _source_root()
        major, minor = VERSION.split(".")[:2]
        configure = ["cmake", "-S", root, "-B", CMAKE_BUILD, "-DCMAKE_BUILD_TYPE=Release",
                     "-DXELO_TESTS=OFF", "-DXELO_BENCH=OFF", "-DXELO_FUZZ=OFF"]
        if shutil.which("ninja"):
            configure += ["-G", "Ninja"]
        launcher = os.path.join(root, "tools", "compiler-launcher.sh")
        if os.path.isfile(launcher):
            configure += [f"-DCMAKE_C_COMPILER_LAUNCHER={launcher}",
                          f"-DCMAKE_CXX_COMPILER_LAUNCHER={launcher}"]
        configure += shlex.split(os.environ.get("XELO_CMAKE_ARGS", ""))
        if shutil.which("cmake") is None:
            raise SystemExit("pip install of xelo from the sources needs CMake and a C++20 "
                             "compiler (apt-get install cmake ninja-build g++)")
        subprocess.check_call(configure)
        subprocess.check_call(["cmake", "--build", CMAKE_BUILD, "--target",
                               f"XELOLibrary_{major}_{minor}", "xelo_science",
                               "xelo_python_catalogue"])
    return os.path.join(CMAKE_BUILD, "python", "xelo"), os.path.join(CMAKE_BUILD, "bin")


class BuildWithLibrary(build_py):
    """The package's modules, its generated files, and the decoding library and
    the science library beside them."""

    def run(self):
        super().run()
        package, programs = _cmake_build()
        target = os.path.join(self.build_lib, "xelo")
        os.makedirs(target, exist_ok=True)
        generated = glob.glob(os.path.join(package, "*.py")) + [
            os.path.join(package, "catalogue.json"), os.path.join(package, "py.typed")]
        major, minor = VERSION.split(".")[:2]
        libraries = glob.glob(os.path.join(programs, f"XELOLibrary_{major}_{minor}.so"))
        if len(libraries) != 1:
            raise SystemExit(f"no decoding library XELOLibrary_{major}_{minor}.so in {programs}: "
                             "build it first (cmake --build <build> --target "
                             f"XELOLibrary_{major}_{minor})")
        science = glob.glob(os.path.join(programs, "libxelo_science.so"))
        if len(science) != 1:
            raise SystemExit(f"no science library libxelo_science.so in {programs}: build it "
                             "first (cmake --build <build> --target xelo_science)")
        for path in generated + libraries + science:
            shutil.copy2(path, target)


class BinaryDistribution(Distribution):
    """A wheel for this platform: it holds a compiled library."""

    def has_ext_modules(self):
        return True


os.makedirs(SETUPTOOLS_BUILD, exist_ok=True)
options = {"build": {"build_base": SETUPTOOLS_BUILD}, "egg_info": {"egg_base": SETUPTOOLS_BUILD}}

setup(
    version=VERSION,
    packages=["xelo"],
    package_dir={"xelo": os.path.relpath(os.path.join(HERE, "xelo"))},
    package_data={"xelo": ["catalogue.json", "py.typed", "*.so"]},
    cmdclass={"build_py": BuildWithLibrary},
    distclass=BinaryDistribution,
    options=options,
    zip_safe=False,
)
