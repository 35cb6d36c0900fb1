#!/usr/bin/env bash
# Serves build/web over HTTP: on 127.0.0.1 by default; WEB_HOST=0.0.0.0 lets a phone on the same
# network open it. The .wasm goes out as application/wasm, which the browser needs to compile it streaming.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
host="${WEB_HOST:-127.0.0.1}"
port="${WEB_PORT:-8089}"
echo "Serving build/web on http://$host:$port/ (Ctrl-C stops); ?analytics=http://$host:$port/collect sends the page's analytics here"
exec /usr/bin/python3 "$root/scripts/web_serve.py" "$root/build/web" "$host" "$port"
