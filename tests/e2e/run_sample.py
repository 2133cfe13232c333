#!/usr/bin/env python3
"""End-to-end test of the sample frontend on the page API package: the real program under Xvfb
loads the sample (served here at http://localhost:<a free port>/ with the package under /api/, as
sample/serve.py serves it), and this script checks what the sample shows: the application,
window, path and image values it read, an event it emitted to itself, a window resize, a menu
item chosen by its shortcut, and a close that the sample keeps from closing once.

Usage: run_sample.py --shell PATH --api <build>/page-api/dist --artifacts DIR
"""
import argparse
import pathlib
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parents[1] / "support"))
sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent))
from desktop_session import Board, Failure, PageHandler, profile_env, require_tools, serve_pages, stop  # noqa: E402
from run_e2e import STARTUP_TIMEOUT, STEP_TIMEOUT, Desktop  # noqa: E402

ROOT = pathlib.Path(__file__).resolve().parents[2]
SAMPLE = ROOT / "sample"
PROBE = pathlib.Path(__file__).resolve().parent / "pages" / "sample_probe.mjs"
PROBE_TAG = b'<script type="module" src="/e2e-sample-probe.mjs"></script>\n</body>'
KINDS = {".html": "text/html", ".js": "text/javascript", ".mjs": "text/javascript", ".css": "text/css"}


def make_handler(board, api):
    class Handler(PageHandler):
        def page(self, path):
            if path == "/e2e-sample-probe.mjs":
                return 200, PROBE.read_bytes(), "text/javascript"
            if path.startswith("/api/"):
                file = api / pathlib.PurePosixPath(path).name
            else:
                file = (SAMPLE / ("index.html" if path == "/" else path.lstrip("/"))).resolve()
                if SAMPLE not in file.parents:
                    return 404, b"not found", "text/plain"
            if not file.is_file():
                return 404, b"not found", "text/plain"
            body = file.read_bytes()
            if file.name == "index.html":
                body = body.replace(b"</body>", PROBE_TAG, 1)
            return 200, body, KINDS.get(file.suffix, "application/octet-stream")

    Handler.board = board
    return Handler


class SampleRun:
    def __init__(self, desktop, board, shell):
        self.desktop = desktop
        self.board = board
        self.shell = shell
        self.window = None
        self.passed = []

    def check(self, condition, message):
        if not condition:
            raise Failure(message)

    def scenario(self, name, body):
        print(f"-- {name}", flush=True)
        body()
        time.sleep(0.3)
        self.desktop.screenshot(f"sample-{name}")
        self.passed.append(name)

    def shown(self, description, predicate):
        return self.board.wait_event(description, lambda e: e.get("kind") == "shown" and predicate(e))

    def reads_the_shell(self):
        sample = self.board.wait_report("sample", STARTUP_TIMEOUT)
        self.window = self.desktop.find_window(STEP_TIMEOUT)
        self.check(self.window, "the shell window is not on the screen")
        fields = sample["fields"]
        errors = {k: v["text"] for k, v in fields.items() if v["error"]}
        self.check(not errors, f"the sample shows errors: {errors}")
        text = {k: v["text"] for k, v in fields.items()}
        expected = {  # one value or more of each module of the package
            "in-shell": "yes",  # core
            "heard": "hello from the page",  # event
            "app-name": "Vornex",  # app
            "app-version": "1.0.0",
            "app-identifier": "com.vornex.desktop",
            "inner-size": "1280 × 800",  # window
            "logical-size": "1280 × 800",
            "icon-size": "16 × 16",  # image
            "menu-choice": "none yet",
        }
        for key, value in expected.items():
            self.check(text.get(key) == value, f"{key} shows {text.get(key)!r}, not {value!r}")
        self.check(text["shell"].startswith("Vornex ") and text["theme"] in ("light", "dark"), f"the sample shows {text}")
        self.check(text["path-join"].endswith("index.html") and "sample" in text["path-join"], f"join gave {text['path-join']}")
        self.check("com.vornex.desktop" in text["app-data"], f"the app data folder is {text['app-data']}")
        # The menu bar sits above the web view.
        self.check(sample["webview"]["y"] > 0, f"no menu bar above the web view: {sample['webview']}")

    def resize_reaches_the_page(self):
        self.desktop.xdotool("windowsize", self.window, 1000, 700)
        self.shown("the new size", lambda e: e["fields"]["inner-size"]["text"] == "1000 × 700"
                   and any(line.startswith("resize") for line in e["events"]))

    def menu_shortcut(self):
        self.desktop.xdotool("windowactivate", "--sync", self.window, "key", "--clearmodifiers", "ctrl+n")
        self.shown("the chosen menu item", lambda e: e["fields"]["menu-choice"]["text"] == "file-new")

    def close_kept_once(self):
        self.desktop.xdotool("windowactivate", "--sync", self.window, "key", "--clearmodifiers", "alt+F4")
        self.shown("the close banner", lambda e: not e["fields"]["close-banner"]["hidden"]
                   and any(line.startswith("close-requested") for line in e["events"]))
        time.sleep(0.5)
        self.check(self.shell.poll() is None and self.desktop.find_window(2), "the first close closed the window")
        self.desktop.screenshot("sample-close-kept")
        self.desktop.xdotool("windowactivate", "--sync", self.window, "key", "--clearmodifiers", "alt+F4")
        try:
            status = self.shell.wait(STEP_TIMEOUT)
        except subprocess.TimeoutExpired:
            raise Failure("the shell did not end after the second close")
        self.check(status == 0, f"the shell ended with status {status}")

    def all(self):
        self.scenario("reads-the-shell", self.reads_the_shell)
        self.scenario("resize", self.resize_reaches_the_page)
        self.scenario("menu-shortcut", self.menu_shortcut)
        self.scenario("close-kept-once", self.close_kept_once)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--shell", required=True)
    parser.add_argument("--api", required=True, type=pathlib.Path)
    parser.add_argument("--artifacts", required=True)
    args = parser.parse_args()

    require_tools("e2e sample", "Xvfb", "openbox", "xdotool")
    if not (args.api / "index.js").is_file():
        sys.exit(f"e2e sample: no page API package at {args.api}")
    artifacts = pathlib.Path(args.artifacts)
    artifacts.mkdir(parents=True, exist_ok=True)
    for stale in artifacts.glob("sample-*.png"):
        stale.unlink()

    board = Board()
    server = serve_pages(make_handler(board, args.api.resolve()), "e2e sample")
    desktop = Desktop(artifacts)
    profile = tempfile.TemporaryDirectory(prefix="vornex-e2e-sample-")
    with open(artifacts / "sample-shell.log", "w") as log:
        shell = subprocess.Popen([args.shell], env=profile_env(desktop.env, profile.name), stdout=log,
                                 stderr=subprocess.STDOUT)
    run = SampleRun(desktop, board, shell)
    try:
        run.all()
        print(f"e2e sample: {len(run.passed)} scenarios passed; screenshots in {artifacts}")
        return 0
    except Failure as failure:
        desktop.screenshot("sample-failure")
        print(f"e2e sample: FAILED after {run.passed}: {failure}\n(shell output: {artifacts / 'sample-shell.log'})",
              file=sys.stderr)
        return 1
    finally:
        stop(shell)
        desktop.close()
        server.shutdown()
        profile.cleanup()


if __name__ == "__main__":
    sys.exit(main())
