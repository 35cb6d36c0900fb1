#!/usr/bin/env bash
# Builds the bench programs in release mode, runs them, prints one table of figures, goals and peers,
# and writes bench/results.json. Not part of `make test`: these are timings, not checks.
# BENCH_BUILD_DIR picks the build folder (default build/bench); extra arguments go to every
# Google Benchmark program (for example --benchmark_min_time=0.1 for a quick look).
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${BENCH_BUILD_DIR:-$root/build/bench}"
jobs="${JOBS:-$(nproc)}"
out="$build/bench-results"

bash "$root/scripts/deps.sh" --bench

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DSLICEFALL_BENCH=ON -DSLICEFALL_TESTS=OFF >/dev/null

# Each program builds on its own, so one that does not build yet leaves the others' figures standing.
built=()
for target in bench_events bench_frame bench_slicer bench_levels bench_render bench_empty_window slicefall; do
  if cmake --build "$build" --target "$target" -j "$jobs" >"$build/build-$target.log" 2>&1; then
    built+=("$target")
  else
    echo "note: $target did not build (see $build/build-$target.log)" >&2
  fi
done

rm -rf "$out"
mkdir -p "$out"
# The raise and cut timings stay on one CPU: on a virtual machine a thread moved between CPUs mid-run
# comes back to cold caches, which doubled single cuts and swung the raise ratios by a fifth. Their peers
# run in the same process, so they are pinned alike. The programs that run the game's own threads (cut
# jobs, the content loader) are not pinned.
one_cpu=()
if command -v taskset >/dev/null; then
  one_cpu=(taskset -c "$(($(nproc) - 1))")
fi
pin=()
run() {
  local target="$1" json="$2"
  shift 2
  local program="$build/bench/$target"
  [[ -x "$program" ]] || return 0
  echo "running $target" >&2
  if ! "${pin[@]}" "$program" --benchmark_format=console --benchmark_out="$out/$json" --benchmark_out_format=json "$@" \
      >"$out/$target.txt" 2>&1; then
    echo "note: $target failed (see $out/$target.txt)" >&2
  fi
}
# Five repetitions each; the table takes their median (a lone run is at the mercy of the machine's load).
repeat=(--benchmark_repetitions=5 --benchmark_report_aggregates_only=false)
# The raises and their peers take turns in random order, so a change of load falls on both sides alike.
pin=("${one_cpu[@]}")
run bench_events events.json "${repeat[@]}" --benchmark_enable_random_interleaving=true "$@"
pin=()
run bench_frame frame.json "${repeat[@]}" "$@"
pin=("${one_cpu[@]}")
run bench_slicer slicer.json "${repeat[@]}" "$@"
pin=()
run bench_levels levels.json --content "$root/content" "$@"

program="$build/app/slicefall"
[[ " ${built[*]} " == *" slicefall "* ]] || program="$build/app/missing-slicefall"
python3 "$root/bench/report.py" --results "$out" --program "$program" --programs "$build/bench" \
  --content "$root/content" --out "$root/bench/results.json"
