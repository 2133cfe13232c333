#!/usr/bin/env python3
"""End-to-end test of the desktop shell: the real program under Xvfb (with openbox as window
manager, so that maximizing and closing are real window-manager requests), loading pages that
this script serves at http://localhost:7006/. The pages drive the bridge through the real page
script and report back over HTTP; this script plays the user with xdotool and checks what the
pages saw.

Usage: run_e2e.py --shell PATH --names build/<dir>/generated/names.json --artifacts DIR
"""
import argparse
import json
import os
import pathlib
import shutil
import subprocess
import sys
import tempfile
import threading
import time
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

PORT = 7006
PAGES = pathlib.Path(__file__).resolve().parent / "pages"
SCREEN = (1600, 1000)
STARTUP_TIMEOUT = 90
STEP_TIMEOUT = 30


class Failure(Exception):
    pass


class Rendezvous:
    """What the pages reported, and the steps the runner has released."""

    def __init__(self):
        self.lock = threading.Condition()
        self.reports = {}
        self.events = []
        self.released = set()

    def report(self, name, data):
        with self.lock:
            self.reports[name] = data
            self.lock.notify_all()

    def event(self, data):
        with self.lock:
            self.events.append(data)
            self.lock.notify_all()

    def release(self, step):
        with self.lock:
            self.released.add(step)

    def is_released(self, step):
        with self.lock:
            return step in self.released

    def wait_report(self, name, timeout=STEP_TIMEOUT):
        with self.lock:
            if not self.lock.wait_for(lambda: name in self.reports or name + "-failed" in self.reports, timeout):
                raise Failure(f"the page did not report {name!r} within {timeout} s")
            if name + "-failed" in self.reports:
                raise Failure(f"the page failed in {name!r}: {self.reports[name + '-failed']}")
            return self.reports[name]

    def wait_event(self, description, predicate, timeout=STEP_TIMEOUT):
        with self.lock:
            found = []

            def seen():
                found[:] = [e for e in self.events if predicate(e)]
                return bool(found)

            if not self.lock.wait_for(seen, timeout):
                raise Failure(f"no {description} within {timeout} s; events seen: {self.events}")
            return found[0]


def make_handler(rendezvous, names_js):
    class Handler(BaseHTTPRequestHandler):
        def do_GET(self):
            path = self.path.split("?")[0]
            if path.startswith("/proceed/"):
                return self.answer(200 if rendezvous.is_released(path[len("/proceed/"):]) else 204, b"")
            if path == "/names.js":
                return self.answer(200, names_js, "text/javascript")
            name = "index.html" if path == "/" else path.lstrip("/")
            file = (PAGES / name).resolve()
            if PAGES not in file.parents or not file.is_file():
                return self.answer(404, b"not found")
            kind = "text/javascript" if file.suffix == ".js" else "text/html"
            return self.answer(200, file.read_bytes(), kind)

        def do_POST(self):
            length = int(self.headers.get("Content-Length") or 0)
            data = json.loads(self.rfile.read(length) or b"null")
            if self.path.startswith("/report/"):
                rendezvous.report(self.path[len("/report/"):], data)
            elif self.path == "/event":
                rendezvous.event(data)
            self.answer(204, b"")

        def answer(self, status, body, kind="text/plain"):
            self.send_response(status)
            self.send_header("Content-Type", kind)
            self.send_header("Cache-Control", "no-store")
            self.send_header("Content-Length", str(len(body)))
            self.end_headers()
            self.wfile.write(body)

        def log_message(self, format, *args):
            pass

    return Handler


class Desktop:
    """One Xvfb on a free display, openbox on it, and the tools that act on it."""

    def __init__(self, artifacts):
        self.artifacts = artifacts
        read_end, write_end = os.pipe()
        self.xvfb = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_end), "-screen", "0", f"{SCREEN[0]}x{SCREEN[1]}x24", "-nolisten", "tcp"],
            pass_fds=(write_end,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write_end)
        with os.fdopen(read_end) as pipe:
            display = pipe.readline().strip()
        if not display:
            raise Failure("Xvfb did not start")
        self.env = dict(os.environ, DISPLAY=f":{display}")
        self.wm = subprocess.Popen(["openbox"], env=self.env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        deadline = time.monotonic() + 10
        while not self.tool("xprop", "-root", "_NET_SUPPORTING_WM_CHECK", check=False).startswith(
                "_NET_SUPPORTING_WM_CHECK(WINDOW)"):
            if time.monotonic() > deadline:
                break  # xprop may be missing; openbox is up by the time the shell maps its window
            time.sleep(0.1)

    def tool(self, *args, check=True):
        try:
            result = subprocess.run(args, env=self.env, capture_output=True, text=True, timeout=20)
        except FileNotFoundError:
            if check:
                raise
            return ""
        if check and result.returncode != 0:
            raise Failure(f"{' '.join(args)} failed: {result.stderr.strip()}")
        return result.stdout

    def xdotool(self, *args):
        return self.tool("xdotool", *[str(a) for a in args])

    def screenshot(self, name):
        self.tool("import", "-window", "root", str(self.artifacts / f"{name}.png"), check=False)

    def find_window(self, timeout):
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            found = self.tool("xdotool", "search", "--onlyvisible", "--name", "^Vornex$", check=False).split()
            if found:
                return found[0]
            time.sleep(0.2)
        return None

    def click(self, window, x, y, times=1):
        # Relative to the window's own origin, which is the client area's top left.
        self.xdotool("mousemove", "--window", window, round(x), round(y))
        self.xdotool("click", "--repeat", times, "--delay", 80, 1)

    def close(self):
        for process in (self.wm, self.xvfb):
            process.terminate()
            try:
                process.wait(5)
            except subprocess.TimeoutExpired:
                process.kill()


class Run:
    def __init__(self, desktop, rendezvous, shell):
        self.desktop = desktop
        self.rendezvous = rendezvous
        self.shell = shell
        self.window = None
        self.passed = []

    def check(self, condition, message):
        if not condition:
            raise Failure(message)

    def scenario(self, name, body):
        print(f"-- {name}", flush=True)
        body()
        time.sleep(0.3)  # let the page draw what the scenario changed
        self.desktop.screenshot(name)
        self.passed.append(name)

    def window_events(self, event, predicate=lambda e: True):
        return self.rendezvous.wait_event(
            f"{event} event",
            lambda e: e.get("kind") == "window" and e["event"] == event and predicate(e))

    # Scenarios, in the order the pages go through them.

    def invoke_over_the_scheme(self):
        basics = self.rendezvous.wait_report("basics", STARTUP_TIMEOUT)
        self.window = self.desktop.find_window(STEP_TIMEOUT)
        self.check(self.window, "the shell window is not on the screen")
        self.check(basics["innerSize"] == {"ok": {"width": 1280, "height": 800}},
                   f"inner_size answered {basics['innerSize']}")
        self.check(basics["title"] == {"ok": "Vornex"}, f"title answered {basics['title']}")
        self.check("ipc://localhost/plugin%3Awindow%7Cinner_size" in basics["requested"],
                   f"inner_size did not go over the ipc scheme: {basics['requested']}")

    def refused_key(self):
        basics = self.rendezvous.reports["basics"]
        expected = "Command plugin:window|set_title not allowed by ACL"
        self.check(basics["refused"] == {"error": expected}, f"set_title answered {basics['refused']}")

    def resize_event(self):
        self.ready = self.rendezvous.wait_report("ready")
        self.desktop.xdotool("windowsize", self.window, 1000, 700)
        self.window_events(self.prefix + "resize", lambda e: e["payload"] == {"width": 1000, "height": 700})

    def focus_events(self):
        self.desktop.xdotool("windowminimize", "--sync", self.window)
        self.window_events(self.prefix + "blur")
        self.desktop.xdotool("windowactivate", "--sync", self.window)
        self.window_events(self.prefix + "focus")

    def menu_activation(self):
        self.check(self.ready["menu"] == {"ok": None}, f"set_as_window_menu answered {self.ready['menu']}")
        self.desktop.click(self.window, self.ready["menuBar"]["x"], self.ready["menuBar"]["y"])
        time.sleep(0.5)
        self.desktop.screenshot("menu-open")
        self.desktop.xdotool("key", "Down", "Return")
        self.rendezvous.wait_event("click on the menu item", lambda e: e.get("kind") == "menu" and e["id"] == "e2e-click")
        self.desktop.xdotool("key", "ctrl+k")
        self.rendezvous.wait_event("menu shortcut", lambda e: e.get("kind") == "menu" and e["id"] == "e2e-accel")

    def drag_region_maximizes(self):
        self.desktop.click(self.window, self.ready["dragRegion"]["x"], self.ready["dragRegion"]["y"], times=2)
        event = self.window_events(self.prefix + "resize", lambda e: e.get("maximized") is True)
        self.check(event["payload"]["width"] == SCREEN[0], f"maximized to {event['payload']}")

    def remote_origin_refused(self):
        self.rendezvous.release("remote")
        remote = self.rendezvous.wait_report("remote")
        self.check(remote["origin"] == f"http://127.0.0.1:{PORT}", f"the remote page ran at {remote['origin']}")
        for command, outcome in (("plugin:window|inner_size", remote["innerSize"]), ("plugin:app|name", remote["appName"])):
            self.check(outcome == {"error": f"Command {command} not allowed by ACL"}, f"{command} answered {outcome}")

    def large_channel_message(self):
        capture = self.rendezvous.wait_report("capture")
        self.check(capture["viaPostMessage"] == {"ok": "Vornex"} and capture["blocked"] is True,
                   f"the post-message call answered {capture}")
        large = self.rendezvous.wait_report("large")
        self.check(large["count"] == 300 and large["jsonBytes"] >= 8192, f"menu|items answered {large}")
        self.check(large["last"][1] == "large-item-299", f"the last item is {large['last']}")
        fetch_url = "ipc://localhost/" + self.names["channel_fetch_command"]
        self.check(fetch_url in large["fetched"], f"the channel data was not fetched: {large['fetched']}")

    def close_vetoed_then_closed(self):
        self.rendezvous.wait_report("final-ready")
        self.desktop.xdotool("windowactivate", "--sync", self.window, "key", "--clearmodifiers", "alt+F4")
        requested = self.rendezvous.wait_report("close-requested")
        self.check(requested == {"event": self.prefix + "close-requested", "payload": None}, f"the page got {requested}")
        time.sleep(0.5)
        self.check(self.shell.poll() is None and self.desktop.find_window(2), "the vetoed close closed the window")
        self.desktop.screenshot("close-vetoed")
        self.desktop.xdotool("windowactivate", "--sync", self.window, "key", "--clearmodifiers", "alt+F4")
        try:
            status = self.shell.wait(STEP_TIMEOUT)
        except subprocess.TimeoutExpired:
            raise Failure("the shell did not end after the window was closed")
        self.check(status == 0, f"the shell ended with status {status}")

    def all(self, names):
        self.names = names
        self.prefix = names["event_prefix"]
        self.scenario("invoke-over-scheme", self.invoke_over_the_scheme)
        self.scenario("refused-key", self.refused_key)
        self.scenario("resize-event", self.resize_event)
        self.scenario("focus-events", self.focus_events)
        self.scenario("menu-activation", self.menu_activation)
        self.scenario("drag-region-maximizes", self.drag_region_maximizes)
        self.scenario("remote-origin-refused", self.remote_origin_refused)
        self.scenario("large-channel-message", self.large_channel_message)
        self.scenario("close-vetoed-then-closed", self.close_vetoed_then_closed)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--shell", required=True)
    parser.add_argument("--names", required=True)
    parser.add_argument("--artifacts", required=True)
    args = parser.parse_args()

    for tool in ("Xvfb", "openbox", "xdotool"):
        if not shutil.which(tool):
            sys.exit(f"e2e: {tool} is missing (scripts/install-deps.sh installs it)")
    names = json.loads(pathlib.Path(args.names).read_text())
    names_js = f"window.VORNEX_NAMES = {json.dumps(names)};".encode()
    artifacts = pathlib.Path(args.artifacts)
    artifacts.mkdir(parents=True, exist_ok=True)
    for stale in artifacts.glob("*.png"):
        stale.unlink()

    rendezvous = Rendezvous()
    try:
        server = ThreadingHTTPServer(("127.0.0.1", PORT), make_handler(rendezvous, names_js))
    except OSError as error:
        sys.exit(f"e2e: cannot listen on 127.0.0.1:{PORT} ({error}); the pages must be served at "
                 f"http://localhost:{PORT}/, so nothing else may hold that port")
    threading.Thread(target=server.serve_forever, daemon=True).start()
    desktop = Desktop(artifacts)
    profile = tempfile.TemporaryDirectory(prefix="vornex-e2e-")
    env = dict(desktop.env, XDG_DATA_HOME=f"{profile.name}/data", XDG_CACHE_HOME=f"{profile.name}/cache",
               XDG_CONFIG_HOME=f"{profile.name}/config")
    with open(artifacts / "shell.log", "w") as log:
        shell = subprocess.Popen([args.shell], env=env, stdout=log, stderr=subprocess.STDOUT)
    run = Run(desktop, rendezvous, shell)
    try:
        run.all(names)
        print(f"e2e: {len(run.passed)} scenarios passed; screenshots in {artifacts}")
        return 0
    except Failure as failure:
        desktop.screenshot("failure")
        print(f"e2e: FAILED after {run.passed}: {failure}\n(shell output: {artifacts / 'shell.log'})", file=sys.stderr)
        return 1
    finally:
        if shell.poll() is None:
            shell.terminate()
            try:
                shell.wait(5)
            except subprocess.TimeoutExpired:
                shell.kill()
        desktop.close()
        server.shutdown()
        profile.cleanup()


if __name__ == "__main__":
    sys.exit(main())
