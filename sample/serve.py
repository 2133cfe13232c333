#!/usr/bin/env python3
"""Serves the sample frontend at http://127.0.0.1:7006/ (the development build's frontend), with
the page API package that it imports under /api/.

Usage: sample/serve.py [port] [--api DIR]
  DIR: the package's compiled modules, <build>/page-api/dist (default: the dev build's)
"""
import argparse
import functools
import http.server
import pathlib
import sys

HERE = pathlib.Path(__file__).resolve().parent
DEFAULT_API = HERE.parent / "build" / "dev" / "page-api" / "dist"


class Handler(http.server.SimpleHTTPRequestHandler):
    api = DEFAULT_API

    def translate_path(self, path):
        route = path.split("?", 1)[0].split("#", 1)[0]
        if route.startswith("/api/"):
            name = pathlib.PurePosixPath(route[len("/api/"):]).name
            return str(self.api / name)
        return super().translate_path(path)

    def end_headers(self):
        # The sample changes while it is being worked on; never let the web view cache it.
        self.send_header("Cache-Control", "no-store")
        super().end_headers()

    def log_message(self, format, *args):
        sys.stderr.write("sample: " + (format % args) + "\n")


def main():
    parser = argparse.ArgumentParser(description="Serves the sample frontend.")
    parser.add_argument("port", nargs="?", type=int, default=7006)
    parser.add_argument("--api", type=pathlib.Path, default=DEFAULT_API)
    args = parser.parse_args()
    if not (args.api / "index.js").is_file():
        sys.exit(f"sample: no page API package at {args.api} (build the page-api target)")
    Handler.api = args.api.resolve()
    handler = functools.partial(Handler, directory=str(HERE))
    try:
        server = http.server.ThreadingHTTPServer(("127.0.0.1", args.port), handler)
    except OSError as error:
        sys.exit(f"sample: cannot listen on 127.0.0.1:{args.port}: {error}")
    print(f"sample: serving {HERE} at http://127.0.0.1:{args.port}/", flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass


if __name__ == "__main__":
    main()
