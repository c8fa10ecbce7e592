# Top-level commands. `make demo` and `make test` install what is missing,
# build everything and run; the build itself is CMake's.
JOBS ?= $(shell nproc)
# Our own trees make warnings errors; a plain `cmake` build does not.
# Compiles go through ccache when it is installed.
LAUNCHER := $(CURDIR)/tools/compiler-launcher.sh
CMAKE_ARGS := -G Ninja -DXELO_WERROR=ON -DCMAKE_C_COMPILER_LAUNCHER=$(LAUNCHER) -DCMAKE_CXX_COMPILER_LAUNCHER=$(LAUNCHER)
LINUX_DIR := build
ASAN_DIR := build-asan
CLANG_DIR := build-clang
WIN32_DIR := build-win32
WIN64_DIR := build-win64

.PHONY: docs gallery demo-plan package all deps build build-asan build-clang build-win32 build-win64 test demo bench fuzz samples golden screenshots format clean

all: build

deps:
	@tools/install-deps.sh

# The main tree is what a packager builds: GCC at -O3.
build: deps
	cmake -S . -B $(LINUX_DIR) $(CMAKE_ARGS) -DXELO_TESTS=ON -DCMAKE_BUILD_TYPE=Release
	cmake --build $(LINUX_DIR) -j $(JOBS)

build-asan: deps
	cmake -S . -B $(ASAN_DIR) $(CMAKE_ARGS) -DXELO_TESTS=ON -DXELO_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug
	cmake --build $(ASAN_DIR) -j $(JOBS)

# The second compiler, at the build type a plain `cmake` chooses.
build-clang: deps
	CC=clang CXX=clang++ cmake -S . -B $(CLANG_DIR) $(CMAKE_ARGS) -DXELO_TESTS=ON
	cmake --build $(CLANG_DIR) -j $(JOBS)

build-win32: deps
	cmake -S . -B $(WIN32_DIR) $(CMAKE_ARGS) -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-i686.cmake
	cmake --build $(WIN32_DIR) -j $(JOBS)

# The 64-bit Windows tree runs the Windows programs under Wine, and compares
# their reports with the Linux tree's.
build-win64: deps build
	cmake -S . -B $(WIN64_DIR) $(CMAKE_ARGS) -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-x86_64.cmake \
	  -DXELO_LINUX_BUILD=$(CURDIR)/$(LINUX_DIR)
	cmake --build $(WIN64_DIR) -j $(JOBS)

# Every tree, then every tree's tests; each phase's time is printed at the end
# (and kept in build-times.txt).
PHASES := build-times.txt
TIMED := tools/timed.sh $(CURDIR)/$(PHASES)
test:
	@rm -f $(PHASES)
	@$(TIMED) "deps" $(MAKE) --no-print-directory deps
	@$(TIMED) "build: Linux GCC Release" $(MAKE) --no-print-directory build
	@$(TIMED) "build: ASan+UBSan" $(MAKE) --no-print-directory build-asan
	@$(TIMED) "build: clang" $(MAKE) --no-print-directory build-clang
	@$(TIMED) "build: Windows 32-bit" $(MAKE) --no-print-directory build-win32
	@$(TIMED) "build: Windows 64-bit" $(MAKE) --no-print-directory build-win64
	@$(TIMED) "test: Linux GCC Release" ctest --test-dir $(LINUX_DIR) --output-on-failure -j $(JOBS)
	@$(TIMED) "test: ASan+UBSan" ctest --test-dir $(ASAN_DIR) --output-on-failure -j $(JOBS)
	@$(TIMED) "test: clang" ctest --test-dir $(CLANG_DIR) --output-on-failure -j $(JOBS)
	@$(TIMED) "test: Windows 32-bit" ctest --test-dir $(WIN32_DIR) --output-on-failure
	@$(TIMED) "test: Windows 64-bit" ctest --test-dir $(WIN64_DIR) --output-on-failure
	@echo "make test: seconds per phase"; cat $(PHASES); \
	  awk '{ s += $$1 } END { printf "%d total (%d min %d s)\n", s, s / 60, s % 60 }' $(PHASES)

# The site, from docs/ into $(LINUX_DIR)/docs/html (open index.html there):
# warnings are errors, every reference must resolve. `make test` builds it
# too (the docs.* tests of the Linux tree) and opens it in a browser.
docs: deps
	cmake -S . -B $(LINUX_DIR) $(CMAKE_ARGS) -DXELO_TESTS=ON -DCMAKE_BUILD_TYPE=Release
	cmake --build $(LINUX_DIR) -j $(JOBS) --target xelo_docs
	@echo "The site: $(CURDIR)/$(LINUX_DIR)/docs/html/index.html"

# The user's command: installs and builds only the library, the two
# programs and the Python package's catalogue (no test, benchmark or fuzz
# program), then decodes the samples and draws the sample float's section.
DEMO_CONFIG := -DXELO_TESTS=OFF -DXELO_BENCH=OFF -DXELO_FUZZ=OFF
DEMO_TARGETS := XELOLibrary_2_0 xelo-decode XELODecoder xelo_python_catalogue
DEMO_DIR ?= $(LINUX_DIR)
# The build's own output goes to a log file; each step prints one line.
DEMO_LOG = $(abspath $(DEMO_DIR))/demo-build.log
QUIET := tools/quiet-step.sh
demo:
	@tools/install-deps.sh --runtime
	@mkdir -p $(DEMO_DIR) && rm -f $(DEMO_LOG)
	@echo "Building the decoding library and the two programs in $(DEMO_DIR)/ (the build's output: $(DEMO_LOG))"
	@$(QUIET) $(DEMO_LOG) "  configuring (cmake)" cmake -S . -B $(DEMO_DIR) -G Ninja $(DEMO_CONFIG)
	@$(QUIET) $(DEMO_LOG) "  compiling and linking (ninja)" cmake --build $(DEMO_DIR) -j $(JOBS) --target $(DEMO_TARGETS)
	@tools/demo.sh $(DEMO_DIR)

# The commands `make demo` would run to build, without running them (for
# the tests).
demo-plan:
	@cmake -S . -B $(DEMO_DIR) -G Ninja $(DEMO_CONFIG) > /dev/null
	@ninja -C $(DEMO_DIR) -t commands $(DEMO_TARGETS)

# The packages a user installs: the .deb, and the Windows zip when the mingw
# cross compiler is installed (it is not installed for this; the zip is then
# skipped, saying so). Installs and builds only what the programs and the
# packaging need, in build trees of their own, without -Werror (a packager's
# compiler may warn where ours does not).
PACKAGE_DIR ?= build-package
PACKAGE_WIN32_DIR ?= build-package-win32
package:
	@tools/install-deps.sh --package
	@JOBS=$(JOBS) CMAKE_ARGS="-DCMAKE_C_COMPILER_LAUNCHER=$(LAUNCHER) -DCMAKE_CXX_COMPILER_LAUNCHER=$(LAUNCHER)" \
	  tools/package.sh $(PACKAGE_DIR) $(PACKAGE_WIN32_DIR)

# The benchmarks are built only here, into the main tree. Each prints its
# own figures; bench_table.py runs them all and ends with one table of every
# ratio measured, with the machine and the date (the README keeps the latest).
bench: build
	cmake -S . -B $(LINUX_DIR) -DXELO_BENCH=ON
	cmake --build $(LINUX_DIR) -j $(JOBS) --target xelo_bench
	/usr/bin/python3 bench/bench_table.py $(LINUX_DIR) samples

fuzz: deps
	@tools/fuzz.sh

samples:
	python3 tools/gen_samples.py samples

# The golden reports (each sample's classic report, the sample float's
# combined table, the damaged sample's derived report) written again by the
# programs of the main tree, and their diff against the last commit. Run it
# after `make samples`, or after a change meant to change a report; read the
# diff and commit the files with the change (docs/developing.md).
golden:
	test -f $(LINUX_DIR)/CMakeCache.txt || cmake -S . -B $(LINUX_DIR) $(CMAKE_ARGS) -DXELO_TESTS=ON -DCMAKE_BUILD_TYPE=Release
	cmake --build $(LINUX_DIR) -j $(JOBS) --target XELOLibrary_2_0 xelo-decode
	tools/golden.sh $(LINUX_DIR) .

# PNGs of both windows (Linux and Windows under Wine) in docs/.
screenshots: build build-win64
	tools/screenshots.sh $(LINUX_DIR) $(WIN64_DIR) docs

# Every sample's quick-look, drawn by the Python package of the build, into
# docs/gallery/ (Debian's python3 has numpy and matplotlib).
gallery:
	test -f $(LINUX_DIR)/CMakeCache.txt || cmake -S . -B $(LINUX_DIR) -G Ninja $(DEMO_CONFIG)
	cmake --build $(LINUX_DIR) -j $(JOBS) --target XELOLibrary_2_0 xelo_python_catalogue
	PYTHONPATH=$(LINUX_DIR)/python MPLBACKEND=Agg /usr/bin/python3 tools/gallery.py samples docs/gallery

format:
	clang-format -i $$(git ls-files '*.cpp' '*.h')

clean:
	rm -rf $(LINUX_DIR) $(ASAN_DIR) $(CLANG_DIR) $(WIN32_DIR) $(WIN64_DIR) build-fuzz build-cov \
	  $(PACKAGE_DIR) $(PACKAGE_WIN32_DIR)
