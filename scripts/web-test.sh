#!/usr/bin/env bash
# make web-test: Debian's Chromium and the Python DevTools client it is driven with, then the test.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
bash "$root/scripts/web-apt.sh" chromium python3-websocket python3-pil
exec /usr/bin/python3 "$root/scripts/web_test.py" "$root/build/web-test.png"
