#!/usr/bin/env python3
"""The dev loop's file server: serves one folder on a free local port, the page API package's
modules under /api/ (so that an import map can point "@vornex/api" at ./api/index.js), and
reloads the page when a file in the folder changes.

The reload is this server's own: every HTML page it serves gets a small script that listens to
the server's change stream (/.vornex-dev/changes, server-sent events) and reloads the page on a
change. Nothing of it is in the shell.

Usage: scripts/dev_server.py FOLDER [--port N] [--api DIR] [--url-file FILE]
  --port      0 (the default) takes a free port
  --api       the package's compiled modules (<build>/page-api/dist); without it /api/ is the folder's
  --url-file  where to write the page's URL once the server listens
"""
import argparse
import http.server
import os
import pathlib
import sys
import threading
import time

CHANGES_PATH = "/.vornex-dev/changes"
POLL_SECONDS = 0.2
# The page names the change it was served after, so that a change made before its stream opens
# still reloads it.
RELOAD_SCRIPT = (
    "<script>(() => {{"
    f"const changes = new EventSource('{CHANGES_PATH}?since={{since}}');"
    "changes.addEventListener('change', () => {{ changes.close(); location.reload(); }});"
    "}})();</script>"
)


def snapshot(folder):
    """Each file under `folder` with its modification time and size; hidden entries are left out
    (editors' swap files and version-control folders change without the page changing)."""
    seen = {}
    for root, dirs, files in os.walk(folder):
        dirs[:] = [d for d in dirs if not d.startswith(".") and d != "node_modules"]
        for name in files:
            if name.startswith(".") or name.endswith("~"):
                continue
            path = os.path.join(root, name)
            try:
                status = os.stat(path)
            except OSError:
                continue
            seen[path] = (status.st_mtime_ns, status.st_size)
    return seen


class Changes:
    """A count of the folder's changes that the change streams wait on."""

    def __init__(self, folder):
        self.folder = folder
        self.count = 0
        self.condition = threading.Condition()

    def watch(self):
        before = snapshot(self.folder)
        while True:
            time.sleep(POLL_SECONDS)
            now = snapshot(self.folder)
            if now != before:
                changed = sorted(set(now.items()) ^ set(before.items()))
                names = sorted({os.path.relpath(path, self.folder) for path, _ in changed})
                sys.stderr.write(f"dev server: changed {', '.join(names)}: reloading\n")
                before = now
                with self.condition:
                    self.count += 1
                    self.condition.notify_all()

    def wait_past(self, count, timeout):
        with self.condition:
            self.condition.wait_for(lambda: self.count > count, timeout)
            return self.count


class Handler(http.server.SimpleHTTPRequestHandler):
    changes = None
    api = None
    protocol_version = "HTTP/1.1"

    def translate_path(self, path):
        route = path.split("?", 1)[0].split("#", 1)[0]
        if self.api and route.startswith("/api/"):
            return str(self.api / pathlib.PurePosixPath(route[len("/api/"):]).name)
        return super().translate_path(path)

    def do_GET(self):
        route, _, query = self.path.partition("?")
        if route == CHANGES_PATH:
            since = query[len("since="):] if query.startswith("since=") else ""
            return self.stream_changes(int(since) if since.isdigit() else self.changes.count)
        target = pathlib.Path(self.translate_path(self.path))
        if target.is_dir():
            if not self.path.split("?", 1)[0].endswith("/"):
                return super().do_GET()  # the redirect to the folder's own URL
            target = target / "index.html"
        if target.suffix == ".html" and target.is_file():
            return self.send_page(target)
        return super().do_GET()

    def send_page(self, file):
        body = file.read_bytes()
        marker = body.lower().find(b"<head>")
        at = marker + len(b"<head>") if marker >= 0 else 0
        body = body[:at] + RELOAD_SCRIPT.format(since=self.changes.count).encode() + body[at:]
        self.send_response(200)
        self.send_header("Content-Type", "text/html; charset=utf-8")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def stream_changes(self, count):
        self.send_response(200)
        self.send_header("Content-Type", "text/event-stream")
        self.send_header("Connection", "close")
        self.end_headers()
        self.close_connection = True
        try:
            while True:
                now = self.changes.wait_past(count, 15)
                if now > count:
                    self.wfile.write(f"event: change\ndata: {now}\n\n".encode())
                    self.wfile.flush()
                    return
                self.wfile.write(b": still here\n\n")  # finds a page that went away
                self.wfile.flush()
        except (BrokenPipeError, ConnectionResetError):
            pass

    def end_headers(self):
        # The files change while they are worked on: never let the web view cache them.
        self.send_header("Cache-Control", "no-store")
        super().end_headers()

    def log_message(self, format, *args):
        pass  # the terminal is the page's; failed requests show in the inspector's network view

    def log_error(self, format, *args):
        sys.stderr.write("dev server: " + (format % args) + "\n")


def main():
    parser = argparse.ArgumentParser(description="Serves a folder for the dev loop, reloading on change.")
    parser.add_argument("folder", type=pathlib.Path)
    parser.add_argument("--port", type=int, default=0)
    parser.add_argument("--api", type=pathlib.Path)
    parser.add_argument("--url-file", type=pathlib.Path)
    args = parser.parse_args()
    folder = args.folder.resolve()
    if not folder.is_dir():
        sys.exit(f"dev server: {args.folder} is not a folder")
    if args.api and not (args.api / "index.js").is_file():
        sys.exit(f"dev server: no page API package at {args.api}")
    Handler.changes = Changes(str(folder))
    Handler.api = args.api.resolve() if args.api else None

    def handler(*handler_args, **kwargs):
        return Handler(*handler_args, directory=str(folder), **kwargs)

    try:
        server = http.server.ThreadingHTTPServer(("127.0.0.1", args.port), handler)
    except OSError as error:
        sys.exit(f"dev server: cannot listen on 127.0.0.1:{args.port}: {error}")
    server.daemon_threads = True
    threading.Thread(target=Handler.changes.watch, daemon=True).start()
    url = f"http://127.0.0.1:{server.server_address[1]}/"
    if args.url_file:
        args.url_file.write_text(url + "\n")
    sys.stderr.write(f"dev server: serving {folder} at {url}\n")
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass


if __name__ == "__main__":
    main()
