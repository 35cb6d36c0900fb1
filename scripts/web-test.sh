#!/usr/bin/env bash
# make web-test: Debian's Chromium and the Python DevTools client it is driven with, then the test.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
missing=()
for p in chromium python3-websocket; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [[ ${#missing[@]} -gt 0 ]]; then
  if [[ $(id -u) -ne 0 ]]; then
    echo "Missing packages: ${missing[*]}; install them with: sudo apt-get install -y ${missing[*]}" >&2
    exit 1
  fi
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}"
fi
exec /usr/bin/python3 "$root/scripts/web_test.py" "$root/build/web-test.png"
