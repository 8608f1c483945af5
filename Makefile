# Two commands do all the set-up on a fresh Debian 12 machine:
#   make run   installs what is missing, builds and starts Kestrine
#   make test  installs what is missing, builds and runs every test
# and, with clang in separate build folders:
#   make check-sanitize  every test under AddressSanitizer + UBSan, server and store tests under TSan
#   make fuzz            each libFuzzer target for FUZZ_TIME seconds (default 60), see scripts/fuzz
#   make fuzz-long       each target to 10^7 executions (at most 30 minutes each), corpus kept
# and the packages, in $(BUILD_DIR)/package:
#   make package         the Debian package and Kestrine.zip (the folder the update installer swaps in)
#   make check-package   every test, then the package installed, run and removed (throwaway roots only)
# and the code's layout:
#   make format          applies .clang-format; make check-format fails on a file that differs
BUILD_DIR ?= build
BUILD_TYPE ?= RelWithDebInfo
JOBS ?= $(shell nproc)

# Every build (this one, the sanitizer and fuzz builds) compiles through ccache when it is installed.
# Paths are hashed relative to this checkout, so a fresh clone elsewhere (CI's) reuses what a build
# in another clone compiled.
ifneq ($(shell command -v ccache),)
export CMAKE_C_COMPILER_LAUNCHER ?= ccache
export CMAKE_CXX_COMPILER_LAUNCHER ?= ccache
export CCACHE_BASEDIR ?= $(CURDIR)
export CCACHE_NOHASHDIR ?= 1
endif

.PHONY: deps configure build run test check-package package check-sanitize fuzz fuzz-long bench clean format check-format

deps:
	./scripts/install-deps

configure: deps
	@if [ ! -f $(BUILD_DIR)/build.ninja ]; then \
		cmake -S . -B $(BUILD_DIR) -G Ninja -DCMAKE_BUILD_TYPE=$(BUILD_TYPE); \
	fi

build: configure
	cmake --build $(BUILD_DIR) -j $(JOBS)

run: build
	./scripts/run-kestrine $(BUILD_DIR)/src/app/kestrine

# The benchmarks are built (not run) with the tests, so that none breaks unnoticed.
test: build
	cmake --build $(BUILD_DIR) -j $(JOBS) --target benchmarks
	cd $(BUILD_DIR) && ctest --output-on-failure -j $(JOBS) --timeout 600

package: configure
	cmake --build $(BUILD_DIR) -j $(JOBS) --target packages

# Every test, then the package installed into this system, run and removed: for a throwaway Debian 12
# root (a fresh container or chroot), never a machine you use.
check-package: test package
	./scripts/check-package $(BUILD_DIR)/package

check-sanitize: deps
	JOBS=$(JOBS) ./scripts/check-sanitize

fuzz: deps
	JOBS=$(JOBS) ./scripts/fuzz

fuzz-long: deps
	JOBS=$(JOBS) FUZZ_RUNS=$${FUZZ_RUNS:-10000000} FUZZ_TIME=$${FUZZ_TIME:-1800} ./scripts/fuzz

bench: build
	cmake --build $(BUILD_DIR) --target benchmarks
	./scripts/run-benchmarks $(BUILD_DIR)

format:
	clang-format -i $$(git ls-files '*.cpp' '*.h')

check-format: deps
	./scripts/check-format

clean:
	rm -rf $(BUILD_DIR) build-asan build-tsan build-fuzz
