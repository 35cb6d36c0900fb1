# The two everyday commands: `make run` plays the game, `make test` builds and runs every test.
PRESET ?= dev
JOBS ?= $(shell nproc)
BUILD_DIR = build/$(PRESET)

.PHONY: deps configure build run test asan fuzz bench soak check-content difficulty web web-serve web-test web-bench clean

deps:
	@bash scripts/deps.sh

configure: deps
	@cmake --preset $(PRESET) >/dev/null

build: configure
	@cmake --build $(BUILD_DIR) -j $(JOBS)

# Opens the window when a display exists; without one, says so and lets the bot play the first levels.
run: deps
	@cmake --preset release >/dev/null
	@cmake --build build/release -j $(JOBS) --target slicefall
	@if [ -n "$$DISPLAY$$WAYLAND_DISPLAY" ] || [ -n "$(ARGS)" ]; then \
	  ./build/release/app/slicefall $(ARGS); \
	else \
	  echo "No display found (DISPLAY and WAYLAND_DISPLAY are unset): the bot plays the first levels headless."; \
	  ./build/release/app/slicefall --headless --autoplay --levels 3; \
	fi

test: build
	@cd $(BUILD_DIR) && ctest -j $(JOBS) --output-on-failure

# The committed content is what content/tools/make_content.py writes, and every file fits the schema
# the loader describes (python3-jsonschema is installed on demand).
check-content: configure
	@bash scripts/deps.sh --content
	@cmake --build $(BUILD_DIR) -j $(JOBS) --target slicefall-schema
	@/usr/bin/python3 scripts/check_content.py $(BUILD_DIR)/app/slicefall-schema

# Plays every level with the simulated players and writes docs/difficulty.{md,json,png}; fails when a goal
# of the shipped levels is missed. Debian's python3 with python3-matplotlib draws the chart.
SEEDS ?= 200
difficulty: deps
	@bash scripts/deps.sh --difficulty
	@cmake --preset release >/dev/null
	@cmake --build build/release -j $(JOBS) --target slicefall-difficulty
	@/usr/bin/python3 scripts/difficulty.py build/release/app/slicefall-difficulty $(SEEDS) $(JOBS)

# Every test under AddressSanitizer and UndefinedBehaviorSanitizer. Tests that drive the system's GL
# stack (label "gl") run without leak detection and without the new/free pairing check: Mesa's software
# driver leaks on unload, and the LLVM it compiles shaders with frees with free() what it made with new
# (when it drops a compiled shader), all in code that is not ours.
asan:
	@$(MAKE) --no-print-directory build PRESET=asan
	@cd build/asan && ctest -j $(JOBS) --output-on-failure -LE gl
	@cd build/asan && ASAN_OPTIONS=detect_leaks=0:alloc_dealloc_mismatch=0 ctest -j $(JOBS) --output-on-failure -L gl

# Builds in release mode and prints the table of figures (also written to bench/results.json).
bench:
	@bash scripts/bench.sh

# The bot plays 100 and 1000 levels headless; peak memory may grow by 1 % at most.
soak: deps
	@bash scripts/soak.sh

# Fuzzes the content loader for FUZZ_TIME seconds (clang and libFuzzer).
fuzz:
	@bash scripts/fuzz.sh $(or $(FUZZ_TIME),60)

# The browser build in build/web (Debian's emscripten; third-party libraries built once from Debian's
# source packages into build/web-deps). web-serve serves it on 127.0.0.1 (WEB_HOST/WEB_PORT to change).
web:
	@JOBS=$(JOBS) bash scripts/web.sh

web-serve: web
	@bash scripts/web-serve.sh

# Opens the browser build in Debian's headless Chromium over its remote-debugging protocol (not in CI).
web-test: web
	@bash scripts/web-test.sh

# The browser build's figures (download, first frame, the wasm playthrough under node beside the native
# one) into build/web-bench.json, which make bench adds to its table.
web-bench: web
	@JOBS=$(JOBS) bash scripts/web-bench.sh

clean:
	rm -rf build
