#!/usr/bin/env python3
"""End-to-end test of the dev loop: scripts/dev.sh on a scratch folder, with the dev program,
under Xvfb with a fresh home. The page logs its version, writes a console.error, leaves a promise
rejection unhandled and makes a call that the allow-list refuses; the test reads all of it, with
the page's origin, on dev.sh's terminal. It then changes the page's file and sees the new version
load, presses F5 and sees the page load once more, and presses F12 and sees the inspector dock
below the page.

Usage: run_dev_loop.py --dev-script scripts/dev.sh --dev-program PATH --names names.json --artifacts DIR
"""
import argparse
import json
import os
import pathlib
import re
import signal
import subprocess
import sys
import tempfile
import threading
import time

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parents[1] / "support"))
sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent))
from desktop_session import Failure, profile_env, require_tools  # noqa: E402
from run_e2e import STARTUP_TIMEOUT, STEP_TIMEOUT, Desktop  # noqa: E402

PAGE = """<!doctype html>
<html><head><meta charset="utf-8"><title>dev loop</title></head>
<body><h1>version {version}</h1>
<script>
  console.log('dev-loop loaded version {version}');
  console.error('dev-loop error', {{ version: {version} }});
  Promise.reject(new Error('dev-loop rejected'));
  window['{internals}'].invoke('plugin:window|set_title', {{ title: 'x' }})
    .catch((error) => console.warn('dev-loop refused: ' + error));
  // The inspector docks below the page: the page's viewport gets smaller.
  addEventListener('resize', () => console.info('dev-loop viewport ' + innerHeight));
</script>
</body></html>
"""


class Terminal:
    """dev.sh's standard error, read as it comes."""

    def __init__(self, stream, copy):
        self.lines = []
        self.condition = threading.Condition()
        self.copy = copy
        threading.Thread(target=self._read, args=(stream,), daemon=True).start()

    def _read(self, stream):
        for raw in stream:
            line = raw.decode("utf-8", "replace").rstrip("\n")
            try:
                self.copy.write(line + "\n")
                self.copy.flush()
            except ValueError:
                pass  # the run is over and its copy closed
            with self.condition:
                self.lines.append(line)
                self.condition.notify_all()

    def count(self, pattern):
        with self.condition:
            return sum(1 for line in self.lines if re.search(pattern, line))

    def wait(self, description, pattern, times=1, timeout=STEP_TIMEOUT):
        deadline = time.monotonic() + timeout
        with self.condition:
            while sum(1 for line in self.lines if re.search(pattern, line)) < times:
                left = deadline - time.monotonic()
                if left <= 0:
                    shown = "\n  ".join(self.lines[-30:])
                    raise Failure(f"{description}: no line matching {pattern!r} (x{times}); the terminal:\n  {shown}")
                self.condition.wait(left)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--dev-script", required=True, type=pathlib.Path)
    parser.add_argument("--dev-program", required=True, type=pathlib.Path)
    parser.add_argument("--names", required=True, type=pathlib.Path)
    parser.add_argument("--artifacts", required=True, type=pathlib.Path)
    args = parser.parse_args()
    require_tools("run_dev_loop", "Xvfb", "openbox", "xdotool")
    args.artifacts.mkdir(parents=True, exist_ok=True)
    internals = json.loads(args.names.read_text())["internals_object"]

    desktop = Desktop(args.artifacts)
    process = None
    with tempfile.TemporaryDirectory(prefix="vornex-dev-loop-") as scratch:
        scratch = pathlib.Path(scratch)
        site = scratch / "site"
        site.mkdir()
        page = site / "index.html"
        page.write_text(PAGE.format(version=1, internals=internals))
        home = scratch / "home"
        home.mkdir()
        env = profile_env(dict(desktop.env, HOME=str(home), VORNEX_DEV_PROGRAM=str(args.dev_program)), home)
        env.pop("VORNEX_DEV_URL", None)
        try:
            with open(args.artifacts / "terminal.txt", "w") as copy:
                process = subprocess.Popen([str(args.dev_script), str(site)], env=env, stdin=subprocess.DEVNULL,
                                           stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, start_new_session=True)
                terminal = Terminal(process.stderr, copy)

                origin = r"http://127\.0\.0\.1:\d+"
                terminal.wait("the page's console.log", rf"console\.log {origin}: dev-loop loaded version 1$",
                              timeout=STARTUP_TIMEOUT)
                terminal.wait("the page's console.error",
                              rf"console\.error {origin}: dev-loop error \{{\"version\":1\}}$")
                terminal.wait("the unhandled rejection", rf"unhandled rejection {origin}: Error: dev-loop rejected")
                terminal.wait("the refused call",
                              rf"refused plugin:window\|set_title from {origin} \(window 'main'\): key not granted")
                # The page heard the usual refusal, not the terminal's explanation.
                terminal.wait("the page's refusal",
                              rf"console\.warn {origin}: dev-loop refused: "
                              r"Command plugin:window\|set_title not allowed by ACL$")
                desktop.screenshot("dev-loop-1")

                page.write_text(PAGE.format(version=2, internals=internals))
                terminal.wait("the reload on change", rf"console\.log {origin}: dev-loop loaded version 2$")

                window = desktop.find_window(STEP_TIMEOUT, title="Vornex")
                if not window:
                    raise Failure("the dev program's window is not on the screen")
                before = terminal.count(r"dev-loop loaded version 2$")
                desktop.xdotool("windowactivate", "--sync", window, "key", "--clearmodifiers", "F5")
                terminal.wait("the reload by F5", r"console\.log .*dev-loop loaded version 2$", times=before + 1)
                desktop.screenshot("dev-loop-2")

                resizes = terminal.count(r"dev-loop viewport \d+$")
                desktop.xdotool("windowactivate", "--sync", window, "key", "--clearmodifiers", "F12")
                terminal.wait("the inspector docked by F12", r"console\.info .*dev-loop viewport \d+$",
                              times=resizes + 1)
                time.sleep(0.5)  # for the screenshot: the inspector paints after the page resized
                desktop.screenshot("dev-loop-inspector")
                print("dev loop: console, refusal, reload on change, F5 and F12 all seen")
        except Failure as failure:
            desktop.screenshot("dev-loop-failure")
            print(f"FAILED: {failure}", file=sys.stderr)
            return 1
        finally:
            if process and process.poll() is None:
                os.killpg(process.pid, signal.SIGTERM)
                try:
                    process.wait(10)
                except subprocess.TimeoutExpired:
                    os.killpg(process.pid, signal.SIGKILL)
                    process.wait()
            desktop.close()
    return 0


if __name__ == "__main__":
    sys.exit(main())
