"""Serves a folder over HTTP with the MIME types a WebAssembly page needs; no caching, so a rebuild shows."""
import functools
import http.server
import sys


class Handler(http.server.SimpleHTTPRequestHandler):
    extensions_map = {**http.server.SimpleHTTPRequestHandler.extensions_map,
                      ".wasm": "application/wasm", ".js": "text/javascript", ".data": "application/octet-stream"}

    def end_headers(self):
        self.send_header("Cache-Control", "no-store")
        super().end_headers()

    def log_message(self, format, *args):  # the test's output stays readable
        pass


def main():
    folder, host, port = sys.argv[1], sys.argv[2], int(sys.argv[3])
    server = http.server.ThreadingHTTPServer((host, port), functools.partial(Handler, directory=folder))
    server.serve_forever()


if __name__ == "__main__":
    main()
