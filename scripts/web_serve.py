"""Serves a folder over HTTP with the MIME types a WebAssembly page needs; no caching, so a rebuild shows.
Also an analytics endpoint for trying the page: POST /collect answers 204 and appends each body as one
line to the file given as the fourth argument (else prints its size). A fifth argument N answers the first
N POSTs with 503 instead (each logged as a line {"refused": true}), as a server that is down would."""
import functools
import http.server
import sys
import threading

MAX_BODY = 1 << 20


class Handler(http.server.SimpleHTTPRequestHandler):
    extensions_map = {**http.server.SimpleHTTPRequestHandler.extensions_map,
                      ".wasm": "application/wasm", ".js": "text/javascript", ".data": "application/octet-stream"}

    def __init__(self, *args, collect=None, refusals=None, **kwargs):
        self.collect = collect
        self.refusals = refusals
        super().__init__(*args, **kwargs)

    def end_headers(self):
        self.send_header("Cache-Control", "no-store")
        super().end_headers()

    def do_POST(self):
        length = int(self.headers.get("Content-Length") or 0)
        if self.path != "/collect" or not 0 < length <= MAX_BODY:
            self.send_error(404 if self.path != "/collect" else 413)
            return
        body = self.rfile.read(length).decode("utf-8", "replace").replace("\n", " ")
        with self.refusals["lock"]:
            refuse = self.refusals["left"] > 0
            self.refusals["left"] -= refuse
        if refuse:
            if self.collect:
                with open(self.collect, "a", encoding="utf-8") as f:
                    f.write('{"refused": true}\n')
            self.send_error(503)
            return
        if self.collect:
            with open(self.collect, "a", encoding="utf-8") as f:
                f.write(body + "\n")
        else:
            print(f"web-serve: analytics batch of {length} bytes from {self.client_address[0]}", flush=True)
        self.send_response(204)
        self.end_headers()

    def log_message(self, format, *args):  # the test's output stays readable
        pass


def main():
    folder, host, port = sys.argv[1], sys.argv[2], int(sys.argv[3])
    collect = sys.argv[4] if len(sys.argv) > 4 else None
    refusals = {"left": int(sys.argv[5]) if len(sys.argv) > 5 else 0, "lock": threading.Lock()}
    handler = functools.partial(Handler, directory=folder, collect=collect, refusals=refusals)
    http.server.ThreadingHTTPServer((host, port), handler).serve_forever()


if __name__ == "__main__":
    main()
