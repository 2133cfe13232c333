#!/usr/bin/env python3
"""End-to-end test of the desktop shell against hostile neighbours, in the real engine under Xvfb:
a frame of another origin inside the application's page, a foreign page reached by a link, a page
at the asset host's name on the test's own port, all holding the application's invoke key; then
the web view's renderer killed under a page that keeps the window open, and a burst of ten
thousand concurrent calls on the page that comes back. The pages are served at
http://localhost:<port>/ (the application) and at http://127.0.0.1:<port>/ and
http://<asset host>:<port>/ (the others: same server, other origins).

Usage: run_hostile.py --shell PATH --names build/<dir>/generated/names.json --artifacts DIR
"""
import argparse
import json
import os
import pathlib
import signal
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parents[1] / "support"))
from desktop_session import Board, Display, Failure, PORT, PageHandler, profile_env, require_tools, serve_pages, stop, web_processes  # noqa: E402

PAGES = pathlib.Path(__file__).resolve().parent / "pages"
SCREEN = (1280, 900)
STARTUP_TIMEOUT = 90
STEP_TIMEOUT = 30


def make_handler(board, names_js):
    class Handler(PageHandler):
        def page(self, path):
            if path == "/names.js":
                return 200, names_js, "text/javascript"
            if path == "/":
                # The start URL: once the renderer was killed, its reload is told apart.
                path = "/hostile/revived.html" if board.is_released("killed") else "/hostile/app.html"
            file = (PAGES / path.lstrip("/")).resolve()
            if PAGES not in file.parents or not file.is_file():
                return 404, b"not found", "text/plain"
            return 200, file.read_bytes(), "text/javascript" if file.suffix == ".js" else "text/html"

    Handler.board = board
    return Handler


class Run:
    def __init__(self, display, board, shell, names):
        self.display = display
        self.board = board
        self.shell = shell
        self.names = names
        self.passed = []

    def check(self, condition, message):
        if not condition:
            raise Failure(message)

    def scenario(self, name, body):
        print(f"-- {name}", flush=True)
        body()
        self.passed.append(name)

    def refused(self, command, outcome):
        return outcome == {"error": f"Command {command} not allowed by ACL"}

    def raw_refused(self, command, outcome):
        # Either the scheme answers with the refusal, or the engine drops the request because
        # the preflight was refused: both keep the call from running.
        if "networkError" in outcome:
            return True
        return outcome.get("response") != "ok" and f"Command {command} not allowed by ACL" in outcome.get("text", "")

    def frame_of_another_origin(self):
        app = self.board.wait_report("app", STARTUP_TIMEOUT)
        frame = self.board.reports["frame"]
        print(f"   frame saw: {json.dumps(frame)}", flush=True)
        self.check(frame["origin"] == f"http://127.0.0.1:{PORT}", f"the frame ran at {frame['origin']}")
        self.check(not frame["messageHandler"], "the frame reaches the shell's message handler")
        self.check(not frame["bridge"], "the frame got the bridge")
        for command in ("plugin:window|inner_size", "plugin:app|name"):
            outcome = frame["innerSize" if command.endswith("inner_size") else "appName"]
            self.check(self.raw_refused(command, outcome), f"{command} from the frame answered {outcome}")
        parked = frame["parked"]
        self.check("networkError" in parked or (parked.get("response") != "ok" and "data not found" in parked["text"]),
                   f"the frame's fetch of parked data {app['parkedId']} answered {parked}")
        # The entry stayed for its owner, which fetched it afterwards.
        self.check(app["ownerCount"] == 300 and app["ownerLast"][1] == "hostile-item-299",
                   f"the owner's parked reply was {app}")

    def foreign_pages(self):
        self.board.release("foreign")
        for name, origin in (("foreign", f"http://127.0.0.1:{PORT}"),
                             ("lookalike", f"http://{self.names['asset_host']}:{PORT}")):
            seen = self.board.wait_report(name, STEP_TIMEOUT)
            print(f"   {name} saw: {json.dumps(seen)}", flush=True)
            self.check(seen["origin"] == origin, f"the {name} page ran at {seen['origin']}")
            for command, key in (("plugin:window|inner_size", "innerSize"), ("plugin:app|name", "appName"),
                                 ("plugin:event|emit", "emit")):
                self.check(self.refused(command, seen[key]), f"{command} on the {name} page answered {seen[key]}")
            for key in ("posted", "postedEmit", "postedAsApp"):
                self.check("ok" not in seen[key], f"a post-message with the key on the {name} page answered {seen[key]}")
            self.check(self.raw_refused("plugin:window|inner_size", seen["raw"]),
                       f"a raw scheme call on the {name} page answered {seen['raw']}")
        back = self.board.wait_report("back", STEP_TIMEOUT)
        self.check(back["emitted"] == {"ok": None} and back["own"] == 1, f"the application's own emit: {back}")
        self.check("old-listener-heard" not in self.board.reports,
                   f"a listener of a gone document heard: {self.board.reports.get('old-listener-heard')}")

    def renderer_killed(self):
        deadline = time.monotonic() + STEP_TIMEOUT
        while not (processes := web_processes(self.shell.pid)) and time.monotonic() < deadline:
            time.sleep(0.2)
        self.check(processes, f"no web process among the children of the shell (PID {self.shell.pid})")
        self.board.release("killed")
        for pid in processes:
            os.kill(pid, signal.SIGKILL)
        revived = self.board.wait_report("revived", STEP_TIMEOUT)
        self.check(revived["innerSize"].get("ok", {}).get("height") == 800 and revived["name"] == {"ok": "Vornex"},
                   f"after the renderer died the page answered {revived}")
        self.check(self.shell.poll() is None, "the shell ended when its renderer died")

    def burst_of_calls(self):
        try:
            load = self.board.wait_report("load", 120)
        except Failure as failure:
            raise Failure(f"{failure}; calls still open at the last count: {self.board.reports.get('load-progress')}")
        print(f"   {load['calls']} calls settled in {load['seconds']:.2f} s", flush=True)
        self.check(not load["notOnce"], f"calls that did not settle exactly once (call, times): {load['notOnce']}")
        self.check(not load["wrong"], f"calls answered wrongly: {load['wrong']}")

    def closes_after_the_kill(self):
        # On a loaded machine the window manager can drop a key press that arrives while it is
        # still raising the window, so the press is repeated: a listener that still held the window
        # would keep it open through every one of them.
        window = self.display_window()
        deadline = time.monotonic() + STEP_TIMEOUT
        status = None
        while status is None and time.monotonic() < deadline:
            self.tool("xdotool", "windowactivate", "--sync", window, "key", "--clearmodifiers", "alt+F4")
            try:
                status = self.shell.wait(3)
            except subprocess.TimeoutExpired:
                pass
        if status is None:
            raise Failure("the window did not close: the dead page's close-requested listener still holds it")
        self.check(status == 0, f"the shell ended with status {status}")
        self.check("back-close-requested" not in self.board.reports, "the dead page heard close-requested")

    def tool(self, *args):
        result = subprocess.run([str(a) for a in args], env=self.display.env, capture_output=True, text=True,
                                timeout=20)
        if result.returncode != 0:
            raise Failure(f"{' '.join(map(str, args))} failed: {result.stderr.strip()}")
        return result.stdout

    def display_window(self):
        deadline = time.monotonic() + STEP_TIMEOUT
        while time.monotonic() < deadline:
            found = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "^Vornex$"], env=self.display.env,
                                   capture_output=True, text=True).stdout.split()
            if found:
                return found[0]
            time.sleep(0.2)
        raise Failure("the shell window is not on the screen")

    def all(self):
        self.scenario("frame-of-another-origin", self.frame_of_another_origin)
        self.scenario("foreign-pages", self.foreign_pages)
        self.scenario("renderer-killed", self.renderer_killed)
        self.scenario("burst-of-calls", self.burst_of_calls)
        self.scenario("closes-after-the-kill", self.closes_after_the_kill)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--shell", required=True)
    parser.add_argument("--names", required=True)
    parser.add_argument("--artifacts", required=True)
    args = parser.parse_args()

    require_tools("e2e", "Xvfb", "openbox", "xdotool")
    names = json.loads(pathlib.Path(args.names).read_text())
    names_js = f"window.VORNEX_NAMES = {json.dumps(names)};".encode()
    artifacts = pathlib.Path(args.artifacts)
    artifacts.mkdir(parents=True, exist_ok=True)

    board = Board()
    server = serve_pages(make_handler(board, names_js), "e2e-hostile")
    display = Display(SCREEN, window_manager=True)
    profile = tempfile.TemporaryDirectory(prefix="vornex-e2e-hostile-")
    with open(artifacts / "hostile-shell.log", "w") as log:
        shell = subprocess.Popen([args.shell], env=profile_env(display.env, profile.name), stdout=log,
                                 stderr=subprocess.STDOUT)
    run = Run(display, board, shell, names)
    try:
        run.all()
        print(f"e2e-hostile: {len(run.passed)} scenarios passed")
        return 0
    except Failure as failure:
        print(f"e2e-hostile: FAILED after {run.passed}: {failure}\n(shell output: {artifacts / 'hostile-shell.log'})",
              file=sys.stderr)
        return 1
    finally:
        stop(shell)
        display.close()
        server.shutdown()
        profile.cleanup()


if __name__ == "__main__":
    sys.exit(main())
