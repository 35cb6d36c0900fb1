#!/usr/bin/env bash
# make web-bench: the browser build's figures beside the native release build's, into build/web-bench.json.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
bash "$root/scripts/web-apt.sh" chromium python3-websocket
cmake --preset release >/dev/null
cmake --build "$root/build/release" -j "${JOBS:-3}" --target slicefall >/dev/null
exec /usr/bin/python3 "$root/scripts/web_bench.py"
