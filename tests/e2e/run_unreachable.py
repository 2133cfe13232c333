#!/usr/bin/env python3
"""End-to-end test of the page the desktop shell shows when its application cannot be reached:
the real program under Xvfb (openbox as window manager), its frontend at http://localhost:<a free port>/
down, then served (the sample frontend), and a frontend behind a self-signed certificate. The
page's text is read the way a user would take it: select all, copy, and the clipboard.

  1. Nothing answers at the frontend: our page says the server is not answering; the window
     resizes; "Try again" (Return on the focused button) while still down shows the page again,
     and once the sample is served it loads the sample, whose calls are answered.
  2. The frontend accepts connections and drops them: the shell retries by itself, never sooner
     than a few seconds after a failure, and loads the sample as soon as it is served.
  3. The frontend's certificate is self-signed (the TLS flavour of the program): the page says the
     connection is not secure, nothing is ever requested over it, and the window closes with 0.

Usage: run_unreachable.py --shell PATH --tls-shell PATH --artifacts DIR
"""
import argparse
import functools
import http.server
import pathlib
import re
import socket
import ssl
import subprocess
import sys
import tempfile
import threading
import time

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parents[1] / "support"))
from desktop_session import FRONTEND, Display, Failure, PORT, free_port, profile_env, require_tools, stop  # noqa: E402

SAMPLE = pathlib.Path(__file__).resolve().parents[2] / "sample"
TLS_PORT = free_port()
SCREEN = (1600, 1000)
STARTUP_TIMEOUT = 90
SHORTEST_WAIT = 5  # the shell's shortest wait between a failure and its own retry, in seconds


class Sample:
    """The sample frontend at the frontend origin, with the page API package it imports under
    /api/ (as sample/serve.py serves it), and the paths it was asked for."""

    api = None  # <build>/page-api/dist, set from --api

    def __init__(self):
        self.requests = []
        sample = self

        class Handler(http.server.SimpleHTTPRequestHandler):
            def translate_path(self, path):
                route = path.split("?", 1)[0].split("#", 1)[0]
                if route.startswith("/api/"):
                    return str(Sample.api / pathlib.PurePosixPath(route[len("/api/"):]).name)
                return super().translate_path(path)

            def do_GET(self):
                sample.requests.append((time.monotonic(), self.path))
                super().do_GET()

            def end_headers(self):
                self.send_header("Cache-Control", "no-store")
                super().end_headers()

            def log_message(self, format, *args):
                pass

        self.server = http.server.ThreadingHTTPServer(("127.0.0.1", PORT),
                                                      functools.partial(Handler, directory=str(SAMPLE)))
        threading.Thread(target=self.server.serve_forever, daemon=True).start()

    def close(self):
        self.server.shutdown()
        self.server.server_close()


class DroppingServer:
    """Accepts every connection at the frontend origin and closes it at once; keeps the times."""

    def __init__(self):
        self.connections = []
        self.socket = socket.socket()
        self.socket.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        self.socket.bind(("127.0.0.1", PORT))
        self.socket.listen(16)
        threading.Thread(target=self.serve, daemon=True).start()

    def serve(self):
        while True:
            try:
                connection, _ = self.socket.accept()
            except OSError:
                return
            self.connections.append(time.monotonic())
            connection.close()

    def attempts(self):
        """Connection times grouped into attempts: the engine may open more than one per load."""
        grouped = []
        for at in self.connections:
            if not grouped or at - grouped[-1] > 1.5:
                grouped.append(at)
        return grouped

    def close(self):
        # A shutdown wakes the accepting thread; a close alone would leave the port listening.
        try:
            self.socket.shutdown(socket.SHUT_RDWR)
        except OSError:
            pass
        self.socket.close()


class TlsServer:
    """HTTPS with a throw-away self-signed certificate; counts handshakes and requests."""

    def __init__(self, folder):
        key, cert = folder / "key.pem", folder / "cert.pem"
        subprocess.run(["openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", str(key), "-out",
                        str(cert), "-days", "1", "-subj", "/CN=localhost"], check=True, capture_output=True)
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(cert, key)
        self.handshakes_failed = 0
        self.requests = []
        owner = self

        class Handler(http.server.BaseHTTPRequestHandler):
            def do_GET(self):
                owner.requests.append(self.path)
                body = b"<!doctype html><title>behind the certificate</title><p>secret page"
                self.send_response(200)
                self.send_header("Content-Type", "text/html")
                self.send_header("Content-Length", str(len(body)))
                self.end_headers()
                self.wfile.write(body)

            def log_message(self, format, *args):
                pass

        class Server(http.server.ThreadingHTTPServer):
            def get_request(self):
                connection, address = self.socket.accept()
                try:
                    return context.wrap_socket(connection, server_side=True), address
                except (ssl.SSLError, OSError):
                    owner.handshakes_failed += 1
                    connection.close()
                    raise

        self.server = Server(("127.0.0.1", TLS_PORT), Handler)
        threading.Thread(target=self.server.serve_forever, daemon=True).start()

    def close(self):
        self.server.shutdown()
        self.server.server_close()


class Session:
    """One launch of a shell on the display, and what the user does with it."""

    def __init__(self, display, shell, artifacts, name, frontend=FRONTEND):
        self.display = display
        self.artifacts = artifacts
        self.profile = tempfile.TemporaryDirectory(prefix="vornex-unreachable-")
        self.log = open(artifacts / f"{name}.log", "w")
        self.process = subprocess.Popen([shell], env=profile_env(display.env, self.profile.name, frontend), stdout=self.log,
                                        stderr=subprocess.STDOUT)
        self.window = None
        self.holders = []
        deadline = time.monotonic() + STARTUP_TIMEOUT
        while time.monotonic() < deadline and not self.window:
            found = self.tool("xdotool", "search", "--onlyvisible", "--name", "^Vornex$").split()
            self.window = found[0] if found else None
            time.sleep(0.2)
        if not self.window:
            raise Failure("the shell window is not on the screen")

    def tool(self, *args):
        result = subprocess.run([str(a) for a in args], env=self.display.env, capture_output=True, text=True,
                                timeout=20)
        return result.stdout

    def text(self):
        """What the web view shows, as select-all and copy give it."""
        # An empty clipboard first, so that a copy that does not happen reads as nothing. xclip
        # serves it until the web view's copy takes the clipboard over, then ends.
        holder = subprocess.Popen(["xclip", "-selection", "clipboard", "-i"], env=self.display.env,
                                  stdin=subprocess.PIPE, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        holder.stdin.close()
        self.holders.append(holder)
        time.sleep(0.1)
        self.tool("xdotool", "windowactivate", "--sync", self.window, "key", "--clearmodifiers", "ctrl+a", "ctrl+c")
        time.sleep(0.2)
        text = self.tool("xclip", "-selection", "clipboard", "-o")
        self.tool("xdotool", "key", "--clearmodifiers", "Escape")
        return text

    def wait_text(self, description, predicate, timeout):
        deadline = time.monotonic() + timeout
        text = ""
        while time.monotonic() < deadline:
            text = self.text()
            if predicate(text):
                return text
            time.sleep(0.5)
        raise Failure(f"the window did not show {description} within {timeout} s; it showed:\n{text}")

    def press(self, key):
        self.tool("xdotool", "windowactivate", "--sync", self.window, "key", "--clearmodifiers", key)

    def screenshot(self, name):
        # Taken of a page shown afresh: reading the text leaves everything selected.
        # The web view draws outside what X keeps of the window: the screen's pixels, cut to it.
        found = dict(line.split("=", 1) for line in
                     self.tool("xdotool", "getwindowgeometry", "--shell", self.window).split())
        area = f"{found['WIDTH']}x{found['HEIGHT']}+{found['X']}+{found['Y']}"
        self.tool("import", "-window", "root", "-crop", area, "+repage", self.artifacts / f"{name}.png")

    def close(self):
        """Closes the window as the user does; answers the exit status. The sample keeps its window
        on the first close request and lets the second through, as a user would press again."""
        self.press("alt+F4")
        try:
            return self.process.wait(5)
        except subprocess.TimeoutExpired:
            self.press("alt+F4")
        try:
            return self.process.wait(30)
        except subprocess.TimeoutExpired:
            raise Failure("the shell did not end after its window was closed")

    def end(self):
        stop(self.process)
        for holder in self.holders:
            stop(holder)
        self.log.close()
        self.profile.cleanup()


def our_page(reason):
    return lambda text: "could not be reached because" in text and reason in text and "Try again" in text


def sample_answered(text):
    # The sample fills these in from the shell's answers: the application's name and a joined path.
    return "Vornex sample frontend" in text and "NameVornex" in re.sub(r"\s+", "", text) and "sample/index.html" in text


def check(condition, message):
    if not condition:
        raise Failure(message)


def button_and_resize(display, shell, artifacts):
    session = Session(display, shell, artifacts, "button")
    sample = None
    try:
        shown = time.monotonic()
        text = session.wait_text("the unreachable page", our_page("its server is not answering"), 30)
        check("Vornex is not answering" in text, f"the headline is missing:\n{text}")
        check("Technical details" in text, f"the folded details are missing:\n{text}")
        check("Connection refused" not in text, f"the engine's error text is not folded away:\n{text}")

        session.tool("xdotool", "windowsize", "--sync", session.window, 900, 640)
        geometry = session.tool("xdotool", "getwindowgeometry", session.window)
        check("900x640" in geometry, f"the window did not resize: {geometry}")

        # Try again while the server is still down: the page comes back.
        session.press("Return")
        time.sleep(2)
        session.screenshot("unreachable-page")
        session.wait_text("the unreachable page again", our_page("its server is not answering"), 10)

        sample = Sample()
        pressed = time.monotonic()
        session.press("Return")
        session.wait_text("the sample's answered calls", sample_answered, 20)
        first = next((at for at, path in sample.requests if path == "/"), None)
        check(first is not None and first - pressed < 4,
              f"the sample was not asked for right after Try again ({first} vs {pressed}; shown at {shown})")
        session.screenshot("unreachable-then-sample")
        status = session.close()
        check(status == 0, f"the shell ended with status {status}")
    finally:
        session.end()
        if sample:
            sample.close()


def automatic_retry(display, shell, artifacts):
    dropping = DroppingServer()
    session = None
    sample = None
    try:
        session = Session(display, shell, artifacts, "automatic")
        session.wait_text("the unreachable page", our_page("its server is not answering"), 30)
        deadline = time.monotonic() + 20
        while len(dropping.attempts()) < 2 and time.monotonic() < deadline:
            time.sleep(0.2)
        attempts = dropping.attempts()
        check(len(attempts) >= 2, f"the shell did not try again by itself: attempts at {attempts}")
        dropping.close()
        sample = Sample()
        session.wait_text("the sample's answered calls", sample_answered, 30)
        times = attempts + [at for at, path in sample.requests if path == "/"][:1]
        gaps = [round(b - a, 1) for a, b in zip(times, times[1:])]
        print(f"   attempts {len(times)}, seconds between them: {gaps}", flush=True)
        check(all(gap >= SHORTEST_WAIT - 0.5 for gap in gaps), f"retries came too close together: {gaps}")
        status = session.close()
        check(status == 0, f"the shell ended with status {status}")
    finally:
        if session:
            session.end()
        dropping.close()
        if sample:
            sample.close()


def refused_certificate(display, tls_shell, artifacts):
    folder = tempfile.TemporaryDirectory(prefix="vornex-tls-")
    server = TlsServer(pathlib.Path(folder.name))
    session = Session(display, tls_shell, artifacts, "certificate", f"https://localhost:{TLS_PORT}/")
    try:
        text = session.wait_text("the not-secure page", our_page("the connection is not secure"), 30)
        check("secret page" not in text, f"the page behind the certificate showed:\n{text}")
        # Past the shell's first retry: still nothing went over the refused connection.
        time.sleep(SHORTEST_WAIT + 2)
        session.screenshot("unreachable-not-secure")
        text = session.text()
        check(our_page("could not be reached")(text), f"the unreachable page went away:\n{text}")
        check(server.handshakes_failed >= 2, f"the shell reached the server {server.handshakes_failed} times")
        check(server.requests == [], f"requests went over the refused connection: {server.requests}")
        status = session.close()
        check(status == 0, f"the shell ended with status {status}")
    finally:
        session.end()
        server.close()
        folder.cleanup()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--shell", required=True)
    parser.add_argument("--tls-shell", required=True)
    parser.add_argument("--artifacts", required=True)
    parser.add_argument("--api", required=True, type=pathlib.Path)
    args = parser.parse_args()
    Sample.api = args.api.resolve()
    require_tools("unreachable", "Xvfb", "openbox", "xdotool", "xclip", "openssl")
    artifacts = pathlib.Path(args.artifacts)
    artifacts.mkdir(parents=True, exist_ok=True)

    display = Display(SCREEN, window_manager=True)
    passed = []
    try:
        for name, run in (("button and resize", lambda: button_and_resize(display, args.shell, artifacts)),
                          ("automatic retry", lambda: automatic_retry(display, args.shell, artifacts)),
                          ("refused certificate", lambda: refused_certificate(display, args.tls_shell, artifacts))):
            print(f"-- {name}", flush=True)
            started = time.monotonic()
            run()
            print(f"-- {name}: passed in {time.monotonic() - started:.1f} s", flush=True)
            passed.append(name)
        print(f"unreachable: {len(passed)} scenarios passed; screenshots in {artifacts}")
        return 0
    except Failure as failure:
        print(f"unreachable: FAILED after {passed}: {failure}\n(shell output in {artifacts})", file=sys.stderr)
        return 1
    finally:
        display.close()


if __name__ == "__main__":
    sys.exit(main())
