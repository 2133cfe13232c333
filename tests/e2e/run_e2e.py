#!/usr/bin/env python3
"""End-to-end test of the desktop shell: the real program under Xvfb (with openbox as window
manager, so that maximizing and closing are real window-manager requests), loading pages that
this script serves at http://localhost:<a free port>/. The pages drive the bridge through the real page
script and report back over HTTP; this script plays the user with xdotool and checks what the
pages saw.

Usage: run_e2e.py --shell PATH --drag-source PATH --names build/<dir>/generated/names.json
                  --artifacts DIR
"""
import argparse
import json
import pathlib
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parents[1] / "support"))
from desktop_session import Board, Display, Failure, PORT, PageHandler, profile_env, require_tools, serve_pages, stop  # noqa: E402

PAGES = pathlib.Path(__file__).resolve().parent / "pages"
SCREEN = (1600, 1000)
STARTUP_TIMEOUT = 90
STEP_TIMEOUT = 30


def make_handler(board, names_js):
    class Handler(PageHandler):
        def page(self, path):
            if path == "/names.js":
                return 200, names_js, "text/javascript"
            name = "index.html" if path == "/" else path.lstrip("/")
            file = (PAGES / name).resolve()
            if PAGES not in file.parents or not file.is_file():
                return 404, b"not found", "text/plain"
            kind = "text/javascript" if file.suffix == ".js" else "text/html"
            return 200, file.read_bytes(), kind

    Handler.board = board
    return Handler


class Desktop:
    """The display and the tools that act on it."""

    def __init__(self, artifacts):
        self.artifacts = artifacts
        self.display = Display(SCREEN, window_manager=True)
        self.env = self.display.env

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

    def find_window(self, timeout, title="Vornex"):
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            found = self.tool("xdotool", "search", "--onlyvisible", "--name", f"^{title}$", check=False).split()
            if found:
                return found[0]
            time.sleep(0.2)
        return None

    def click(self, window, x, y, times=1):
        # Relative to the window's own origin, which is the client area's top left.
        self.xdotool("mousemove", "--window", window, round(x), round(y))
        self.xdotool("click", "--repeat", times, "--delay", 80, 1)

    def close(self):
        self.display.close()


class Run:
    def __init__(self, desktop, board, shell, drag_source, profile):
        self.desktop = desktop
        self.board = board
        self.shell = shell
        self.drag_source = drag_source
        self.profile = pathlib.Path(profile)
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
        return self.board.wait_event(
            f"{event} event",
            lambda e: e.get("kind") == "window" and e["event"] == event and predicate(e))

    # Scenarios, in the order the pages go through them.

    def invoke_over_the_scheme(self):
        basics = self.board.wait_report("basics", STARTUP_TIMEOUT)
        self.window = self.desktop.find_window(STEP_TIMEOUT)
        self.check(self.window, "the shell window is not on the screen")
        self.check(basics["innerSize"] == {"ok": {"width": 1280, "height": 800}},
                   f"inner_size answered {basics['innerSize']}")
        self.check(basics["title"] == {"ok": "Vornex"}, f"title answered {basics['title']}")
        self.check(basics["webviewPosition"] == {"ok": {"x": 0, "y": 0}},
                   f"without a menu bar webview_position answered {basics['webviewPosition']}")
        self.check("ipc://localhost/plugin%3Awindow%7Cinner_size" in basics["requested"],
                   f"inner_size did not go over the ipc scheme: {basics['requested']}")

    def refused_key(self):
        basics = self.board.reports["basics"]
        expected = "Command plugin:window|set_title not allowed by ACL"
        self.check(basics["refused"] == {"error": expected}, f"set_title answered {basics['refused']}")

    def resize_event(self):
        self.ready = self.board.wait_report("ready")
        self.desktop.xdotool("windowsize", self.window, 1000, 700)
        self.window_events(self.prefix + "resize", lambda e: e["payload"] == {"width": 1000, "height": 700})

    def focus_events(self):
        self.desktop.xdotool("windowminimize", "--sync", self.window)
        self.window_events(self.prefix + "blur")
        self.desktop.xdotool("windowactivate", "--sync", self.window)
        self.window_events(self.prefix + "focus")

    def menu_activation(self):
        self.check(self.ready["menu"] == {"ok": None}, f"set_as_window_menu answered {self.ready['menu']}")
        # The web view sits below the menu bar and fills the rest of the client area.
        webview, size, inner = self.ready["webview"], self.ready["webviewSize"], self.ready["innerSize"]
        self.check(webview["x"] == 0 and webview["y"] > 0, f"below the menu bar webview_position answered {webview}")
        self.check("ok" in size and size["ok"] == {"width": inner["ok"]["width"],
                                                    "height": inner["ok"]["height"] - webview["y"]},
                   f"webview_size answered {size} in a client area of {inner}")
        self.desktop.click(self.window, self.ready["menuBar"]["x"], self.ready["menuBar"]["y"])
        time.sleep(0.5)
        self.desktop.screenshot("menu-open")
        self.desktop.xdotool("key", "Down", "Return")
        self.board.wait_event("click on the menu item", lambda e: e.get("kind") == "menu" and e["id"] == "e2e-click")
        self.desktop.xdotool("key", "ctrl+k")
        self.board.wait_event("menu shortcut", lambda e: e.get("kind") == "menu" and e["id"] == "e2e-accel")

    def drag_events(self, event, since, predicate=lambda payload: True):
        return self.board.wait_event(
            f"{event} event",
            lambda e: id(e) not in since and e.get("kind") == "drag" and e["event"] == self.prefix + event
            and predicate(e["payload"]))["payload"]

    def events_so_far(self):
        with self.board.lock:
            return {id(e) for e in self.board.events}

    def drag_from_source(self, source):
        # Pressed on the source and moved past GTK's drag threshold: the drag has begun.
        self.desktop.xdotool("mousemove", "--window", source, 100, 60)
        self.desktop.xdotool("mousedown", 1)
        for _ in range(4):
            self.desktop.xdotool("mousemove_relative", "--", -8, -8)
            time.sleep(0.05)

    def move_over_shell(self, x, y):
        for step in range(6, -1, -1):
            self.desktop.xdotool("mousemove", "--window", self.window, x + 20 * step, y + 10 * step)
            time.sleep(0.1)

    def file_drop(self):
        folder = self.profile / "dropped"
        folder.mkdir(exist_ok=True)
        files = [folder / "first file.txt", folder / "zweite-ü.txt"]
        for file in files:
            file.write_text("dropped\n")
        paths = [str(f) for f in files]
        source_process = subprocess.Popen([self.drag_source, *paths], env=self.desktop.env,
                                          stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        try:
            source = self.desktop.find_window(STEP_TIMEOUT, "vornex-e2e-drag-source")
            self.check(source, "the drag source window is not on the screen")
            # The screen's bottom right corner, clear of the shell's 1000x700 window.
            self.desktop.xdotool("windowmove", "--sync", source, SCREEN[0] - 230, SCREEN[1] - 160)
            x, y = 300, self.ready["webview"]["y"] + 200

            since = self.events_so_far()
            self.drag_from_source(source)
            self.move_over_shell(x, y)
            entered = self.drag_events("drag-enter", since)
            self.check(entered["paths"] == paths, f"drag-enter carried {entered}")
            self.desktop.xdotool("mousemove", "--window", self.window, x + 5, y + 5)
            self.drag_events("drag-over", since, lambda p: p == {"position": {"x": x + 5, "y": y + 5}})
            self.desktop.xdotool("mouseup", 1)
            dropped = self.drag_events("drag-drop", since)
            self.check(dropped == {"paths": paths, "position": {"x": x + 5, "y": y + 5}}, f"drag-drop carried {dropped}")

            # A drag that enters and goes back out ends with a leave, and nothing is dropped.
            since = self.events_so_far()
            self.drag_from_source(source)
            self.move_over_shell(x, y)
            self.drag_events("drag-enter", since)
            self.desktop.xdotool("mousemove", "--window", source, 60, 40)
            time.sleep(0.1)
            self.desktop.xdotool("mousemove", "--window", source, 70, 50)
            left = self.drag_events("drag-leave", since)
            self.check(left is None, f"drag-leave carried {left}")
            self.desktop.xdotool("mouseup", 1)
            time.sleep(0.5)
            with self.board.lock:
                late = [e for e in self.board.events if id(e) not in since and e["event"] == self.prefix + "drag-drop"]
            self.check(not late, f"a drag that left the window dropped: {late}")
        finally:
            stop(source_process)

    def drag_region_maximizes(self):
        self.desktop.click(self.window, self.ready["dragRegion"]["x"], self.ready["dragRegion"]["y"], times=2)
        event = self.window_events(self.prefix + "resize", lambda e: e.get("maximized") is True)
        self.check(event["payload"]["width"] == SCREEN[0], f"maximized to {event['payload']}")

    def remote_origin_refused(self):
        self.board.release("remote")
        remote = self.board.wait_report("remote")
        self.check(remote["origin"] == f"http://127.0.0.1:{PORT}", f"the remote page ran at {remote['origin']}")
        for command, outcome in (("plugin:window|inner_size", remote["innerSize"]), ("plugin:app|name", remote["appName"])):
            self.check(outcome == {"error": f"Command {command} not allowed by ACL"}, f"{command} answered {outcome}")

    def large_channel_message(self):
        capture = self.board.wait_report("capture")
        self.check(capture["viaPostMessage"] == {"ok": "Vornex"} and capture["blocked"] is True,
                   f"the post-message call answered {capture}")
        large = self.board.wait_report("large")
        self.check(large["count"] == 300 and large["jsonBytes"] >= 8192, f"menu|items answered {large}")
        self.check(large["last"][1] == "large-item-299", f"the last item is {large['last']}")
        fetch_url = "ipc://localhost/" + self.names["channel_fetch_command"]
        self.check(fetch_url in large["fetched"], f"the channel data was not fetched: {large['fetched']}")

    def close_vetoed_then_closed(self):
        self.board.wait_report("final-ready")
        self.desktop.xdotool("windowactivate", "--sync", self.window, "key", "--clearmodifiers", "alt+F4")
        requested = self.board.wait_report("close-requested")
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
        self.scenario("file-drop", self.file_drop)
        self.scenario("drag-region-maximizes", self.drag_region_maximizes)
        self.scenario("remote-origin-refused", self.remote_origin_refused)
        self.scenario("large-channel-message", self.large_channel_message)
        self.scenario("close-vetoed-then-closed", self.close_vetoed_then_closed)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--shell", required=True)
    parser.add_argument("--names", required=True)
    parser.add_argument("--artifacts", required=True)
    parser.add_argument("--drag-source", required=True)
    args = parser.parse_args()

    require_tools("e2e", "Xvfb", "openbox", "xdotool")
    names = json.loads(pathlib.Path(args.names).read_text())
    names_js = f"window.VORNEX_NAMES = {json.dumps(names)};".encode()
    artifacts = pathlib.Path(args.artifacts)
    artifacts.mkdir(parents=True, exist_ok=True)
    for stale in artifacts.glob("*.png"):
        stale.unlink()

    board = Board()
    server = serve_pages(make_handler(board, names_js), "e2e")
    desktop = Desktop(artifacts)
    profile = tempfile.TemporaryDirectory(prefix="vornex-e2e-")
    with open(artifacts / "shell.log", "w") as log:
        shell = subprocess.Popen([args.shell], env=profile_env(desktop.env, profile.name), stdout=log,
                                 stderr=subprocess.STDOUT)
    run = Run(desktop, board, shell, args.drag_source, profile.name)
    try:
        run.all(names)
        print(f"e2e: {len(run.passed)} scenarios passed; screenshots in {artifacts}")
        return 0
    except Failure as failure:
        desktop.screenshot("failure")
        print(f"e2e: FAILED after {run.passed}: {failure}\n(shell output: {artifacts / 'shell.log'})", file=sys.stderr)
        return 1
    finally:
        stop(shell)
        desktop.close()
        server.shutdown()
        profile.cleanup()


if __name__ == "__main__":
    sys.exit(main())
