"""What the desktop end-to-end tests and the desktop benchmarks both need: an X server of their
own (Xvfb on a free display, optionally with openbox as window manager), a page server at the
frontend origin (localhost on a free port of this run, which the end-to-end flavour of the program
reads from VORNEX_E2E_FRONTEND) whose pages report to a board and wait for steps the runner
releases, a private profile for each launch, and a clean stop of every process started."""
import json
import os
import pathlib
import shutil
import socket
import subprocess
import sys
import tempfile
import threading
import time
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

def free_port():
    """A loopback port that nothing listens on now."""
    with socket.socket() as probe:
        probe.bind(("127.0.0.1", 0))
        return probe.getsockname()[1]


PORT = free_port()
FRONTEND = f"http://localhost:{PORT}/"


class Failure(Exception):
    pass


class Board:
    """Reports from the pages (with the time each arrived), events, and released steps. A page
    that fails posts the report "failed" or "<step>-failed"."""

    def __init__(self):
        self.lock = threading.Condition()
        self.reports = {}
        self.arrived = {}
        self.events = []
        self.released = set()

    def clear(self):
        with self.lock:
            self.reports.clear()
            self.arrived.clear()
            self.events.clear()
            self.released.clear()

    def report(self, name, data):
        with self.lock:
            self.reports[name] = data
            self.arrived[name] = time.monotonic()
            self.lock.notify_all()

    def event(self, data):
        with self.lock:
            self.events.append(data)
            self.lock.notify_all()

    def release(self, step):
        with self.lock:
            self.released.add(step)
            self.lock.notify_all()

    def is_released(self, step):
        with self.lock:
            return step in self.released

    def wait_released(self, step, timeout):
        """Whether `step` was released within `timeout` seconds."""
        with self.lock:
            return self.lock.wait_for(lambda: step in self.released, timeout)

    def wait_report(self, name, timeout=30):
        failed = (name + "-failed", "failed")
        with self.lock:
            if not self.lock.wait_for(lambda: name in self.reports or any(f in self.reports for f in failed), timeout):
                raise Failure(f"the page did not report {name!r} within {timeout} s")
            for key in failed:
                if key in self.reports:
                    raise Failure(f"the page failed in {name!r}: {self.reports[key]}")
            return self.reports[name]

    def wait_event(self, description, predicate, timeout=30):
        with self.lock:
            found = []

            def seen():
                found[:] = [e for e in self.events if predicate(e)]
                return bool(found)

            if not self.lock.wait_for(seen, timeout):
                raise Failure(f"no {description} within {timeout} s; events seen: {self.events}")
            return found[0]


class PageHandler(BaseHTTPRequestHandler):
    """GET /proceed/<step> answers 200 once the runner released the step (204 before); POST
    /report/<name> and /event carry JSON to the board. Subclasses serve everything else through
    `page(path)`, which returns (status, body, content type)."""

    board = None

    def page(self, path):
        return 404, b"not found", "text/plain"

    def do_GET(self):
        path = self.path.split("?")[0]
        if path.startswith("/proceed/"):
            return self.answer(200 if self.board.is_released(path[len("/proceed/"):]) else 204, b"")
        self.answer(*self.page(path))

    def do_POST(self):
        length = int(self.headers.get("Content-Length") or 0)
        data = json.loads(self.rfile.read(length) or b"null")
        if self.path.startswith("/report/"):
            self.board.report(self.path[len("/report/"):], data)
        elif self.path == "/event":
            self.board.event(data)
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


def require_tools(who, *tools):
    """Ends the run with a clear message when a program the desktop tests drive is missing."""
    for tool in tools:
        if not shutil.which(tool):
            sys.exit(f"{who}: {tool} is missing (scripts/install-deps.sh installs it)")


def serve_pages(handler, who):
    """Serves `handler` (a PageHandler subclass with its board set) at the frontend origin on a
    background thread; exits naming `who` when the port is taken."""
    try:
        server = ThreadingHTTPServer(("127.0.0.1", PORT), handler)
    except OSError as error:
        raise SystemExit(f"{who}: cannot listen on 127.0.0.1:{PORT} ({error}), where the pages of {FRONTEND} "
                         "are served")
    threading.Thread(target=server.serve_forever, daemon=True).start()
    return server


def stop(process, timeout=5):
    if process.poll() is not None:
        return
    process.terminate()
    try:
        process.wait(timeout)
    except subprocess.TimeoutExpired:
        process.kill()
        process.wait()


def web_processes(shell_pid):
    """The engine's web processes started by the shell (its children, by parent PID)."""
    found = []
    for entry in pathlib.Path("/proc").iterdir():
        if not entry.name.isdigit():
            continue
        try:
            stat = (entry / "stat").read_text()
            comm = (entry / "comm").read_text().strip()
        except OSError:
            continue
        parent = int(stat.rsplit(")", 1)[1].split()[1])
        if parent == shell_pid and comm.startswith("WebKitWebProces"):
            found.append(int(entry.name))
    return found


def profile_env(env, folder, frontend=FRONTEND):
    """The environment of one launch whose data, cache and config folders live in `folder`, with
    its frontend at `frontend`."""
    return dict(env, XDG_DATA_HOME=f"{folder}/data", XDG_CACHE_HOME=f"{folder}/cache",
                XDG_CONFIG_HOME=f"{folder}/config", VORNEX_E2E_FRONTEND=frontend)


class WindowManagerEnded(Failure):
    pass


class Display:
    """Xvfb on a free display, with openbox when `window_manager` is set (maximizing and closing
    then are real window-manager requests). `preexec_fn` runs in the X server's process before
    it starts (the benchmarks give it the priority of the programs they measure)."""

    def __init__(self, screen, window_manager=False, preexec_fn=None):
        # Now and then, on a fresh machine, openbox ends at once with status 1 on a display that
        # just came up; a new display is tried then, and the last attempt's own words are reported.
        for attempt in range(1, 4):
            self._start_xvfb(screen, preexec_fn)
            self.wm = None
            if not window_manager:
                return
            with tempfile.TemporaryFile() as wm_output:
                self.wm = subprocess.Popen(["openbox"], env=self.env, stdout=wm_output, stderr=subprocess.STDOUT)
                try:
                    self._wait_for_window_manager()
                    return
                except BaseException as failure:
                    # No caller holds the display yet to close it: an X server left here would
                    # outlive the run.
                    self.close()
                    if not isinstance(failure, WindowManagerEnded) or attempt == 3:
                        wm_output.seek(0)
                        said = wm_output.read().decode(errors="replace").strip()
                        if said and isinstance(failure, Failure):
                            raise Failure(f"{failure}; openbox said: {said}") from failure
                        raise

    def _start_xvfb(self, screen, preexec_fn):
        read_end, write_end = os.pipe()
        self.xvfb = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_end), "-screen", "0", f"{screen[0]}x{screen[1]}x24", "-nolisten", "tcp"],
            pass_fds=(write_end,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, preexec_fn=preexec_fn)
        os.close(write_end)
        with os.fdopen(read_end) as pipe:
            display = pipe.readline().strip()
        if not display:
            stop(self.xvfb)
            raise Failure("Xvfb did not start")
        self.env = dict(os.environ, DISPLAY=f":{display}")

    def _wait_for_window_manager(self):
        """Until openbox manages the screen and says it can activate windows (xdotool's
        `windowactivate` refuses before that); on a loaded machine this can take a while."""
        deadline = time.monotonic() + 60
        while time.monotonic() < deadline:
            try:
                out = subprocess.run(["xprop", "-root", "_NET_SUPPORTING_WM_CHECK", "_NET_SUPPORTED"], env=self.env,
                                     capture_output=True, text=True, timeout=10).stdout
            except subprocess.TimeoutExpired:
                continue
            if out.startswith("_NET_SUPPORTING_WM_CHECK(WINDOW)") and "_NET_ACTIVE_WINDOW" in out:
                return
            if self.wm.poll() is not None:
                raise WindowManagerEnded(f"openbox ended with status {self.wm.returncode}")
            time.sleep(0.1)
        raise Failure("openbox did not take the screen within 60 s")

    def close(self):
        for process in (self.wm, self.xvfb):
            if process:
                stop(process)
