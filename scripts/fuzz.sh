#!/usr/bin/env bash
# Builds the content fuzzer with clang (libFuzzer, ASan, UBSan) and runs it.
#   scripts/fuzz.sh [SECONDS [LIBFUZZER FLAGS...]]   default 60 s; FUZZ_JOBS=N runs N processes at once
# New interesting inputs collect in build/fuzz/corpus; crashes land in build/fuzz/crashes.
# Seeds come from fuzz/corpus (valid content of every field kind, the tests' content) and the shipped
# content/ (its game types are unknown to the harness, so it exercises the file structure).
set -euo pipefail

seconds="${1:-60}"
shift || true
jobs="${FUZZ_JOBS:-1}"
if ! [[ "$seconds" =~ ^[0-9]+$ && "$jobs" =~ ^[0-9]+$ && "$jobs" -ge 1 ]]; then
  echo "usage: scripts/fuzz.sh [SECONDS [LIBFUZZER FLAGS...]]  (FUZZ_JOBS=N for parallel processes)" >&2
  exit 2
fi

root="$(cd "$(dirname "$0")/.." && pwd)"
build="$root/build/fuzz"
cxx="${FUZZ_CXX:-clang++-14}"
command -v "$cxx" >/dev/null || { echo "fuzz: $cxx not found (apt-get install clang-14 libfuzzer-14-dev)" >&2; exit 1; }

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER="$cxx" \
  -DCMAKE_CXX_FLAGS="-fsanitize=fuzzer-no-link" -DSLICEFALL_SANITIZE=ON -DSLICEFALL_FUZZ=ON >/dev/null
cmake --build "$build" --target content_fuzzer -j "$(nproc)"

mkdir -p "$build/corpus" "$build/crashes"
args=(-max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -dict="$root/fuzz/content.dict"
      -artifact_prefix="$build/crashes/" -print_final_stats=1)
if [[ "$jobs" -gt 1 ]]; then
  args+=(-fork="$jobs" -ignore_crashes=1)
fi
cd "$build"
exec "$build/fuzz/content_fuzzer" "${args[@]}" "$@" "$build/corpus" "$root/fuzz/corpus" "$root/content"
