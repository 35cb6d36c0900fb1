# The two everyday commands: `make run` plays the game, `make test` builds and runs every test.
PRESET ?= dev
JOBS ?= $(shell nproc)
BUILD_DIR = build/$(PRESET)

.PHONY: deps configure build run test asan fuzz clean

deps:
	@bash scripts/deps.sh

configure: deps
	@cmake --preset $(PRESET) >/dev/null

build: configure
	@cmake --build $(BUILD_DIR) -j $(JOBS)

run: deps
	@cmake --preset release >/dev/null
	@cmake --build build/release -j $(JOBS) --target slicefall
	@./build/release/app/slicefall $(ARGS)

test: build
	@cd $(BUILD_DIR) && ctest -j $(JOBS) --output-on-failure

asan:
	@$(MAKE) --no-print-directory test PRESET=asan

# Fuzzes the content loader for FUZZ_TIME seconds (clang and libFuzzer).
fuzz:
	@bash scripts/fuzz.sh $(or $(FUZZ_TIME),60)

clean:
	rm -rf build
