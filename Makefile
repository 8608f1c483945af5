# Two commands do all the set-up on a fresh Debian 12 machine:
#   make run   installs what is missing, builds and starts Kestrine
#   make test  installs what is missing, builds and runs every test
# and, with clang in separate build folders:
#   make check-sanitize  every test under AddressSanitizer + UBSan, server and store tests under TSan
#   make fuzz            each libFuzzer target for FUZZ_TIME seconds (default 60), see scripts/fuzz
# and the packages, in $(BUILD_DIR)/package:
#   make package         the Debian package and Kestrine.zip (the folder the update installer swaps in)
#   make check-package   every test, then the package installed, run and removed (throwaway roots only)
BUILD_DIR ?= build
BUILD_TYPE ?= RelWithDebInfo
JOBS ?= $(shell nproc)

.PHONY: deps configure build run test check-package package check-sanitize fuzz bench clean format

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

test: build
	cd $(BUILD_DIR) && ctest --output-on-failure -j $(JOBS) --timeout 600

package: configure
	cmake --build $(BUILD_DIR) -j $(JOBS) --target packages

# Every test, then the package installed into this system, run and removed: for a throwaway root
# (../shared/tools/fresh-check check-package), never a machine you use.
check-package: test package
	./scripts/check-package $(BUILD_DIR)/package

check-sanitize: deps
	JOBS=$(JOBS) ./scripts/check-sanitize

fuzz: deps
	JOBS=$(JOBS) ./scripts/fuzz

bench: build
	cmake --build $(BUILD_DIR) --target benchmarks
	./scripts/run-benchmarks $(BUILD_DIR)

format:
	clang-format -i $$(git ls-files '*.cpp' '*.h')

clean:
	rm -rf $(BUILD_DIR) build-asan build-tsan build-fuzz
