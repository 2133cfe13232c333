#!/usr/bin/env python3
"""End-to-end test of the hosted app's life in its window, in the real engine under Xvfb: links to
other origins and other schemes, a sign-in popup, downloads of a name that exists, a permission
question, Back to a page that registered a close listener, the way back from another origin's
page (where permission requests are denied), a page that hangs in a busy loop while
it vetoes closing, and the first paint in a light and a dark theme. The system's browser is
stood in for by a recording `xdg-open` on PATH. The pages are served at http://localhost:<port>/
(the application, on a free port of this run, which the end-to-end flavour of the program reads
from VORNEX_E2E_FRONTEND) and at http://127.0.0.1:<port>/ (another origin: same server).

Usage: run_hosted.py --shell PATH --names build/<dir>/generated/names.json --artifacts DIR
"""
import argparse
import json
import os
import pathlib
import subprocess
import sys
import tempfile
import threading
import time
from http.server import ThreadingHTTPServer

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parents[1] / "support"))
from desktop_session import Board, Display, Failure, PORT, PageHandler, profile_env, require_tools, stop, web_processes  # noqa: E402

PAGES = pathlib.Path(__file__).resolve().parent / "pages"
SCREEN = (1280, 900)
STARTUP_TIMEOUT = 90
STEP_TIMEOUT = 30
REPORT_CSV = b"id,amount\n1,42\n"
PRECIOUS = b"the user's own file\n"


def make_handler(board, names_js, slow_start):
    class Handler(PageHandler):
        def page(self, path):
            if path == "/names.js":
                return 200, names_js, "text/javascript"
            if path == "/common.js":
                return 200, (PAGES / "common.js").read_bytes(), "text/javascript"
            if path == "/":
                if slow_start.is_set():
                    time.sleep(6)  # the window waits for its first paint
                path = "/app.html"
            if path == "/report.csv":
                return 200, REPORT_CSV, "text/csv"
            file = (PAGES / "hosted" / path.lstrip("/")).resolve()
            if PAGES not in file.parents or not file.is_file():
                return 404, b"not found", "text/plain"
            return 200, file.read_bytes(), "text/html"

        def end_headers(self):
            if self.path == "/report.csv":
                self.send_header("Content-Disposition", 'attachment; filename="report.csv"')
            super().end_headers()

    Handler.board = board
    return Handler


def alive(pid):
    try:
        state = pathlib.Path(f"/proc/{pid}/stat").read_text().rsplit(")", 1)[1].split()[0]
        return state != "Z"
    except OSError:
        return False


class Launch:
    """One run of the program with a fresh profile, home and Downloads folder, and the recording
    stand-in of the system's browser first on PATH."""

    def __init__(self, display, shell, artifacts, name, dark=False):
        self.display = display
        self.profile = tempfile.TemporaryDirectory(prefix=f"vornex-e2e-hosted-{name}-")
        root = pathlib.Path(self.profile.name)
        self.home = root / "home"
        self.downloads = self.home / "Downloads"
        self.downloads.mkdir(parents=True)
        (root / "config" / "gtk-3.0").mkdir(parents=True)
        (root / "config" / "gtk-3.0" / "settings.ini").write_text(
            f"[Settings]\ngtk-application-prefer-dark-theme={'true' if dark else 'false'}\n")
        bin_dir = root / "bin"
        bin_dir.mkdir()
        self.opened = root / "opened.txt"
        opener = bin_dir / "xdg-open"
        opener.write_text(f'#!/bin/sh\nprintf "%s\\n" "$*" >> "{self.opened}"\n')
        opener.chmod(0o755)
        env = profile_env(display.env, root)
        env.update(HOME=str(self.home), PATH=f"{bin_dir}:{env['PATH']}")
        self.log = open(pathlib.Path(artifacts) / f"hosted-{name}-shell.log", "w")
        self.process = subprocess.Popen([shell], env=env, stdout=self.log, stderr=subprocess.STDOUT)

    def opened_urls(self):
        return self.opened.read_text().splitlines() if self.opened.exists() else []

    def close(self):
        stop(self.process)
        self.log.close()
        self.profile.cleanup()


class Run:
    def __init__(self, display, board, args, slow_start):
        self.display = display
        self.board = board
        self.args = args
        self.slow_start = slow_start
        self.artifacts = pathlib.Path(args.artifacts)
        self.passed = []
        self.launch = None

    def check(self, condition, message):
        if not condition:
            raise Failure(message)

    def scenario(self, name, body):
        print(f"-- {name}", flush=True)
        try:
            body()
        except Failure:
            subprocess.run(["import", "-window", "root", str(self.artifacts / f"hosted-failed-{name}.png")],
                           env=self.display.env, capture_output=True, timeout=20)
            raise
        self.passed.append(name)

    def tool(self, *args):
        result = subprocess.run([str(a) for a in args], env=self.display.env, capture_output=True, text=True,
                                timeout=20)
        if result.returncode != 0:
            raise Failure(f"{' '.join(map(str, args))} failed: {result.stderr.strip()}")
        return result.stdout

    def windows(self, name="^Vornex$"):
        return subprocess.run(["xdotool", "search", "--onlyvisible", "--name", name], env=self.display.env,
                              capture_output=True, text=True).stdout.split()

    def main_window(self):
        deadline = time.monotonic() + STEP_TIMEOUT
        while time.monotonic() < deadline:
            if found := self.windows():
                return found[0]
            time.sleep(0.2)
        raise Failure("the shell window is not on the screen")

    def click(self, place):
        window = self.main_window()
        x, y = self.places[place]
        self.tool("xdotool", "mousemove", "--window", window, x, y, "click", "1")

    def close_request(self):
        self.tool("xdotool", "windowactivate", "--sync", self.main_window(), "key", "--clearmodifiers", "alt+F4")

    def screenshot(self, name):
        self.tool("import", "-window", "root", self.artifacts / f"{name}.png")

    def wait_until(self, what, condition, timeout=STEP_TIMEOUT):
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            if condition():
                return
            time.sleep(0.2)
        raise Failure(f"{what} within {timeout} s")

    # ---- the scenarios of the main launch ----

    def links(self):
        first = self.board.wait_report("app-1", STARTUP_TIMEOUT)
        self.places = first["places"]
        for place in ("foreign", "blank", "tab", "mail", "file", "custom"):
            self.click(place)
            time.sleep(0.5)
        expected = [f"http://127.0.0.1:{PORT}/foreign.html", f"http://127.0.0.1:{PORT}/blank.html",
                    f"http://127.0.0.1:{PORT}/tab.html", "mailto:someone@example.com"]
        self.wait_until(f"the system browser was not handed {expected} (it got {self.launch.opened_urls()})",
                        lambda: self.launch.opened_urls() == expected)
        time.sleep(1)
        self.check(self.launch.opened_urls() == expected, f"the browser got {self.launch.opened_urls()}")
        self.check("app-2" not in self.board.reports and "second" not in self.board.reports,
                   "the app's window left its page")
        self.check(len(self.windows()) == 1, "a window other than the app's opened")

    def downloads(self):
        (self.launch.downloads / "report.csv").write_bytes(PRECIOUS)
        self.click("download")
        self.wait_until("the first download did not arrive",
                        lambda: (self.launch.downloads / "report (1).csv").is_file()
                        and (self.launch.downloads / "report (1).csv").read_bytes() == REPORT_CSV)
        self.click("download")
        self.wait_until("the second download did not arrive",
                        lambda: (self.launch.downloads / "report (2).csv").is_file()
                        and (self.launch.downloads / "report (2).csv").read_bytes() == REPORT_CSV)
        time.sleep(0.5)
        self.screenshot("hosted-download-notice")
        self.check((self.launch.downloads / "report.csv").read_bytes() == PRECIOUS, "the existing file changed")
        names = sorted(p.name for p in self.launch.downloads.iterdir())
        self.check(names == ["report (1).csv", "report (2).csv", "report.csv"], f"the Downloads folder holds {names}")
        self.check(not any(p.name.startswith("report") for p in self.launch.home.iterdir() if p.is_file()),
                   "a download went into the home folder")

    def sign_in_popup(self):
        self.click("popup")
        popup = self.board.wait_report("popup", STEP_TIMEOUT)
        print(f"   the popup saw: {json.dumps(popup)}", flush=True)
        self.check(popup["opener"] and not popup["messageHandler"], f"the popup saw {popup}")
        self.check(popup["call"] is None or "ok" not in popup["call"], f"a call from the popup was answered: {popup}")
        message = self.board.wait_report("popup-message", STEP_TIMEOUT)
        self.check(message["data"] == "signed-in", f"the opener heard {message}")
        self.wait_until("the popup did not close on window.close()", lambda: len(self.windows()) == 1, 10)
        self.check(not self.launch.opened_urls()[4:], f"the popup went to the browser: {self.launch.opened_urls()}")

    def permission_question(self):
        self.click("notify")
        time.sleep(1.5)
        self.screenshot("hosted-permission-question")
        self.tool("xdotool", "key", "--clearmodifiers", "alt+a")
        answer = self.board.wait_report("notification-1", STEP_TIMEOUT)
        self.check(answer == {"result": "granted", "permission": "granted"}, f"the page was answered {answer}")
        # Answered once per run: asked again, the page is answered at once, with no question.
        self.click("notify")
        answer = self.board.wait_report("notification-2", 5)
        self.check(answer["result"] == "granted", f"asked again, the page was answered {answer}")

    def back_after_listeners(self):
        self.click("next")
        self.board.wait_report("second", STEP_TIMEOUT)
        again = self.board.wait_report("app-2", STEP_TIMEOUT)
        self.check(again["persisted"] is False, "the app's page came back from the page cache")
        self.close_request()
        self.board.wait_report("close-requested-2", STEP_TIMEOUT)
        time.sleep(1)
        self.check(self.launch.process.poll() is None, "the window closed despite the listener of the page after Back")

    def blob_download(self):
        self.board.release("blob")
        notes = self.launch.downloads / "notes.txt"
        self.wait_until("the page's blob download did not arrive",
                        lambda: notes.is_file() and notes.read_bytes() == b"made by the page\n")

    def way_back(self):
        foreign = f"http://127.0.0.1:{PORT}"
        for visit, how in ((1, "Alt+Home"), (2, "the context menu's \"Back to the App\"")):
            self.board.release(f"away-{visit + 1}")
            away = self.board.wait_report(f"away-{visit}", STEP_TIMEOUT)
            # Another origin's request is denied without a question: one that waited for an answer
            # would never report. (WebKit keeps no denial: `Notification.permission` stays "default".)
            self.check(away["result"] == "denied" and away["origin"] == foreign,
                       f"on the page of another origin, the permission request was answered {away}")
            back = f"app-{visit + 2}"
            deadline = time.monotonic() + STEP_TIMEOUT
            while back not in self.board.reports and time.monotonic() < deadline:
                window = self.main_window()
                if visit == 1:
                    self.tool("xdotool", "windowactivate", "--sync", window, "key", "--clearmodifiers", "alt+Home")
                else:
                    # The item comes first in the menu. On a loaded machine the menu can open late:
                    # a press that went to the page instead does nothing, and the menu is asked again.
                    self.tool("xdotool", "mousemove", "--window", window, 400, 600, "click", "3")
                    time.sleep(1)
                    self.tool("xdotool", "key", "Down", "Return")
                try:
                    self.board.wait_report(back, 4)
                except Failure:
                    pass
            self.check(back in self.board.reports, f"{how} did not bring the app back from the other origin")
            # The start URL loaded afresh, not the history's Back (which also reaches the app).
            self.check(self.board.reports[back]["navigation"] == "navigate",
                       f"{how} brought the app back by {self.board.reports[back]['navigation']}")

    def hung_page_closes(self):
        renderers = web_processes(self.launch.process.pid)
        self.check(renderers, "no web process among the shell's children")
        self.board.release("hang")
        self.board.wait_report("hanging", STEP_TIMEOUT)
        time.sleep(0.5)
        started = time.monotonic()
        self.close_request()
        time.sleep(4)
        if self.launch.process.poll() is None:
            self.screenshot("hosted-unresponsive")
            self.close_request()
        try:
            status = self.launch.process.wait(15)
        except subprocess.TimeoutExpired:
            raise Failure("the window of the hung page did not close on a second close request")
        print(f"   closed {time.monotonic() - started:.1f} s after the first request", flush=True)
        self.check(status == 0, f"the shell ended with status {status}")
        self.wait_until(f"the web processes {renderers} outlived the program",
                        lambda: not any(alive(pid) for pid in renderers), 5)

    # ---- the first paint ----

    def first_paint(self, dark):
        name = "dark" if dark else "light"
        self.board.clear()
        self.slow_start.set()
        launch = Launch(self.display, self.args.shell, self.artifacts, f"first-paint-{name}", dark=dark)
        try:
            window = self.main_window()
            time.sleep(2)  # the page is still on its way: the server holds it
            shot = subprocess.run(["import", "-window", window, "ppm:-"], env=self.display.env, capture_output=True,
                                  timeout=20).stdout
            (self.artifacts / f"hosted-first-paint-{name}.ppm").write_bytes(shot)
            self.tool("import", "-window", window, self.artifacts / f"hosted-first-paint-{name}.png")
            centre = pixel(shot, 0.5, 0.5)
            expected = (0x20, 0x20, 0x20) if dark else (0xff, 0xff, 0xff)
            print(f"   {name}: the window shows {centre} before the first paint", flush=True)
            self.check(centre == expected, f"before the first paint the {name} window shows {centre}, not {expected}")
            self.check(not self.board.reports, "the page was already there")
        finally:
            self.slow_start.clear()
            launch.close()

    def all(self):
        self.launch = Launch(self.display, self.args.shell, self.artifacts, "main")
        try:
            self.scenario("links-and-schemes", self.links)
            self.scenario("downloads-never-overwrite", self.downloads)
            self.scenario("sign-in-popup", self.sign_in_popup)
            self.scenario("permission-question", self.permission_question)
            self.scenario("back-after-listeners", self.back_after_listeners)
            self.scenario("blob-download", self.blob_download)
            self.scenario("way-back-to-the-app", self.way_back)
            self.scenario("hung-page-closes", self.hung_page_closes)
        finally:
            self.launch.close()
        self.scenario("first-paint-light", lambda: self.first_paint(False))
        self.scenario("first-paint-dark", lambda: self.first_paint(True))


def pixel(ppm, fx, fy):
    """The RGB of a binary PPM at a fraction of its width and height."""
    parts = []
    index = 0
    while len(parts) < 4:
        while ppm[index:index + 1].isspace():
            index += 1
        start = index
        while not ppm[index:index + 1].isspace():
            index += 1
        parts.append(ppm[start:index])
    width, height = int(parts[1]), int(parts[2])
    data = ppm[index + 1:]
    x, y = int(width * fx), int(height * fy)
    offset = (y * width + x) * 3
    return tuple(data[offset:offset + 3])


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--shell", required=True)
    parser.add_argument("--names", required=True)
    parser.add_argument("--artifacts", required=True)
    args = parser.parse_args()

    require_tools("e2e-hosted", "Xvfb", "openbox", "xdotool", "import")
    names = json.loads(pathlib.Path(args.names).read_text())
    names_js = f"window.VORNEX_NAMES = {json.dumps(names)};".encode()
    pathlib.Path(args.artifacts).mkdir(parents=True, exist_ok=True)

    board = Board()
    slow_start = threading.Event()
    try:
        server = ThreadingHTTPServer(("127.0.0.1", PORT), make_handler(board, names_js, slow_start))
    except OSError as error:
        raise SystemExit(f"e2e-hosted: cannot listen on 127.0.0.1:{PORT} ({error})")
    threading.Thread(target=server.serve_forever, daemon=True).start()
    display = Display(SCREEN, window_manager=True)
    run = Run(display, board, args, slow_start)
    try:
        run.all()
        print(f"e2e-hosted: {len(run.passed)} scenarios passed")
        return 0
    except Failure as failure:
        print(f"e2e-hosted: FAILED after {run.passed}: {failure}\n(the pages reported {board.reports}; "
              f"shell output in {args.artifacts})", file=sys.stderr)
        return 1
    finally:
        display.close()
        server.shutdown()


if __name__ == "__main__":
    sys.exit(main())
