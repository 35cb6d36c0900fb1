#!/usr/bin/env bash
# Memory soak: the bot plays 100 and then 1000 levels headless in a release build; the peak resident
# memory of the two runs must not differ by more than 1 %. Usage: scripts/soak.sh [BUILD_DIR]
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build/release}"
command -v /usr/bin/time >/dev/null || { echo "soak: /usr/bin/time is missing (apt-get install -y time)" >&2; exit 1; }
cmake --preset release >/dev/null
cmake --build "$build" --target slicefall -j "$(nproc)" >/dev/null
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

peak() {  # levels -> prints peak RSS in KiB; fails when a level is lost or the run fails
    local n="$1"
    /usr/bin/time -v "$build/app/slicefall" --headless --autoplay --levels "$n" --data-dir "$work/data$n" \
        >"$work/out$n" 2>"$work/err$n"
    grep -q "\"won\":$n," "$work/out$n" || { echo "soak: not every one of $n levels was won" >&2; tail -3 "$work/out$n" >&2; exit 1; }
    awk -F': ' '/Maximum resident set size/ {print $2}' "$work/err$n"
}

at100=$(peak 100)
at1000=$(peak 1000)
growth=$(awk -v a="$at100" -v b="$at1000" 'BEGIN {printf "%.2f", (b - a) * 100 / a}')
echo "peak RSS after 100 levels: ${at100} KiB; after 1000 levels: ${at1000} KiB; growth ${growth} %"
awk -v g="$growth" 'BEGIN {exit !(g <= 1.0)}' || { echo "soak: memory grew by more than 1 %" >&2; exit 1; }
