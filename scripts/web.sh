#!/usr/bin/env bash
# make web: the game for the browser in build/web (our page, the .js, the .wasm, the packed content),
# built with Debian's emscripten against libraries built once from Debian's source packages.
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
deps="${WEB_DEPS:-$root/build/web-deps}"
prefix="$deps/prefix"
jobs="${JOBS:-3}"
export NODE_PATH=/usr/share/nodejs

WEB_DEPS="$deps" JOBS="$jobs" bash "$root/scripts/web-deps.sh"

# libepoxy's place is taken by a header that maps to OpenGL ES 3.0 (WebGL 2).
mkdir -p "$deps/pc"
cp "$prefix"/lib/pkgconfig/*.pc "$deps/pc/"
printf 'Name: epoxy\nDescription: WebGL 2 through OpenGL ES 3.0 headers\nVersion: 1.5\nCflags: -I%s\n' \
  "$root/web/shim" > "$deps/pc/epoxy.pc"
export PKG_CONFIG_LIBDIR="$deps/pc" PKG_CONFIG_PATH=""

build="$root/build/web-cmake"
if [[ ! -f "$build/build.ninja" ]]; then
  # No libcurl: the browser build's HTTP client posts with the browser's fetch.
  emcmake cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DSLICEFALL_TESTS=OFF \
    -DCMAKE_FIND_ROOT_PATH="$prefix" -DCMAKE_PREFIX_PATH="$prefix" \
    -DSQLite3_INCLUDE_DIR="$prefix/include" -DSQLite3_LIBRARY="$prefix/lib/libsqlite3.a" >/dev/null
fi
# shellcheck disable=SC2086 # a list of targets
cmake --build "$build" -j "$jobs" --target ${WEB_TARGETS:-slicefall slicefall-node}

out="$root/build/web"
mkdir -p "$out"
if [[ -f "$build/app/slicefall.js" ]]; then
  cp "$build/app/slicefall.js" "$build/app/slicefall.wasm" "$build/app/slicefall.data" "$root/web/index.html" "$out/"
  echo "web: built $out"
fi
