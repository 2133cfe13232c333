#!/usr/bin/env python3
"""Desktop benchmarks: the benchmark flavour of the shell against a minimal WebKitGTK program,
both measured in this one run, under one Xvfb, loading the same page from this script's server at
http://localhost:7006/. Prints the measurements and four ratios; it asserts nothing.

  1. small invoke round trip: median per-call time of 2,000 sequential calls (40 batches of 50,
     timed in the page) of `plugin:app|version`, against bare fetches to the minimal program's
     trivial `ipc` handler;
  2. a raw reply of --raw-bytes (150 MB) through `invoke`, against the same bytes fetched from the
     minimal program's handler and read as a stream; and the shell's peak RSS (VmHWM of its own
     process) against the payload (--repeats full runs each, alternating; the best times count);
  3. start to first answered call, from process launch to the page's report (median of --starts
     launches each, alternating);
  4. memory after start: PSS of the process and its web processes, 1.5 s after the first answer.

Usage: run_bench.py --shell PATH --minimal PATH --names names.json
"""
import argparse
import json
import os
import pathlib
import statistics
import subprocess
import sys
import tempfile
import threading
import time
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

PORT = 7006
URL = f"http://localhost:{PORT}/"
PAGE = pathlib.Path(__file__).resolve().parent / "pages" / "index.html"
MB = 1_000_000


class Board:
    """Reports from the page, steps released to it, and what the page is told to do."""

    def __init__(self, config):
        self.cond = threading.Condition()
        self.reports = {}
        self.released = set()
        self.config = config

    def reset(self, **overrides):
        with self.cond:
            self.reports.clear()
            self.released.clear()
            self.config = dict(self.config, **overrides)

    def wait(self, name, timeout):
        with self.cond:
            if not self.cond.wait_for(lambda: name in self.reports or "failed" in self.reports, timeout):
                raise RuntimeError(f"no {name!r} report within {timeout} s")
            if "failed" in self.reports:
                raise RuntimeError(f"the page failed: {self.reports['failed']}")
            return self.reports[name]


def make_handler(board):
    class Handler(BaseHTTPRequestHandler):
        def do_GET(self):
            if self.path.startswith("/proceed/"):
                with board.cond:
                    released = self.path[len("/proceed/"):] in board.released
                return self.answer(200 if released else 204, b"")
            if self.path == "/config.js":
                with board.cond:
                    body = f"window.BENCH = {json.dumps(board.config)};".encode()
                return self.answer(200, body, "text/javascript")
            return self.answer(200, PAGE.read_bytes(), "text/html")

        def do_POST(self):
            data = json.loads(self.rfile.read(int(self.headers.get("Content-Length") or 0)) or b"null")
            with board.cond:
                board.reports[self.path[len("/report/"):]] = (time.monotonic(), data)
                board.cond.notify_all()
            self.answer(204, b"")

        def answer(self, status, body, kind="text/plain"):
            self.send_response(status)
            self.send_header("Content-Type", kind)
            self.send_header("Cache-Control", "no-store")
            self.send_header("Content-Length", str(len(body)))
            self.end_headers()
            self.wfile.write(body)

        def log_message(self, *args):
            pass

    return Handler


def descendants(root):
    children = {}
    for entry in pathlib.Path("/proc").iterdir():
        if entry.name.isdigit():
            try:
                stat = (entry / "stat").read_text()
                ppid = int(stat[stat.rindex(")") + 2:].split()[1])
                children.setdefault(ppid, []).append(int(entry.name))
            except (OSError, ValueError):
                pass
    found, pending = [root], [root]
    while pending:
        for child in children.get(pending.pop(), []):
            found.append(child)
            pending.append(child)
    return found


def status_kb(pid, field):
    try:
        for line in pathlib.Path(f"/proc/{pid}/status").read_text().splitlines():
            if line.startswith(field + ":"):
                return int(line.split()[1])
    except OSError:
        pass
    return 0


def tree_pss_kb(root):
    total = 0
    for pid in descendants(root):
        try:
            for line in pathlib.Path(f"/proc/{pid}/smaps_rollup").read_text().splitlines():
                if line.startswith("Pss:"):
                    total += int(line.split()[1])
        except OSError:
            total += status_kb(pid, "VmRSS")
    return total


class Launcher:
    def __init__(self, display_env, board):
        self.env = display_env
        self.board = board

    def run(self, program, full):
        """One launch: seconds to the first answer, tree PSS after start (kB), and with `full` the
        page's measurements and the process's peak RSS (kB)."""
        self.board.reset(startupOnly=not full)
        with tempfile.TemporaryDirectory(prefix="vornex-bench-") as profile:
            env = dict(self.env, XDG_DATA_HOME=f"{profile}/data", XDG_CACHE_HOME=f"{profile}/cache",
                       XDG_CONFIG_HOME=f"{profile}/config")
            command = [program] + ([] if program.endswith("vornex-bench-shell") else [URL])
            started = time.monotonic()
            process = subprocess.Popen(command, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            try:
                answered, _ = self.board.wait("first", 120)
                time.sleep(1.5)
                result = {"start_s": answered - started, "pss_kb": tree_pss_kb(process.pid),
                          "rss_kb": status_kb(process.pid, "VmRSS")}
                if full:
                    with self.board.cond:
                        self.board.released.add("measure")
                    _, done = self.board.wait("done", 600)
                    result.update(done)
                    result["peak_rss_kb"] = status_kb(process.pid, "VmHWM")
                return result
            finally:
                process.terminate()
                try:
                    process.wait(10)
                except subprocess.TimeoutExpired:
                    process.kill()
                    process.wait()


def start_xvfb():
    read_end, write_end = os.pipe()
    xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1600x1000x24", "-nolisten", "tcp"],
                            pass_fds=(write_end,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(write_end)
    with os.fdopen(read_end) as pipe:
        display = pipe.readline().strip()
    if not display:
        sys.exit("bench: Xvfb did not start")
    return xvfb, dict(os.environ, DISPLAY=f":{display}")


def ratio_line(label, value, bound=None, strict=False):
    verdict = ""
    if bound is not None:
        within = value < bound if strict else value <= bound
        verdict = f"  ({'within' if within else 'OVER'} the bound {'<' if strict else '≤'} {bound})"
    print(f"  {label:<44} {value:6.2f}{verdict}")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--shell", required=True)
    parser.add_argument("--minimal", required=True)
    parser.add_argument("--names", required=True)
    parser.add_argument("--raw-bytes", type=int, default=150 * MB)
    parser.add_argument("--starts", type=int, default=3)
    parser.add_argument("--repeats", type=int, default=2)
    args = parser.parse_args()

    names = json.loads(pathlib.Path(args.names).read_text())
    board = Board({"internals": names["internals_object"], "rawBytes": args.raw_bytes, "batches": 40,
                   "batchSize": 50, "rawRuns": 3, "startupOnly": True})
    try:
        server = ThreadingHTTPServer(("127.0.0.1", PORT), make_handler(board))
    except OSError as error:
        sys.exit(f"bench: cannot listen on 127.0.0.1:{PORT} ({error})")
    threading.Thread(target=server.serve_forever, daemon=True).start()
    xvfb, env = start_xvfb()
    launcher = Launcher(env, board)
    programs = {"shell": args.shell, "minimal": args.minimal}
    try:
        starts = {name: [] for name in programs}
        memory = {name: [] for name in programs}
        for _ in range(args.starts):
            for name, program in programs.items():
                result = launcher.run(program, full=False)
                starts[name].append(result["start_s"])
                memory[name].append(result["pss_kb"])
        # Full runs alternate too; each program keeps its best times (background load only ever
        # slows a run down) and its highest peak.
        runs = {name: [] for name in programs}
        for _ in range(args.repeats):
            for name, program in programs.items():
                runs[name].append(launcher.run(program, full=True))
        full = {name: {"smallMedianMs": min(r["smallMedianMs"] for r in results),
                       "rawMedianMs": min(r["rawMedianMs"] for r in results),
                       "peak_rss_kb": max(r["peak_rss_kb"] for r in results),
                       "rss_kb": min(r["rss_kb"] for r in results),
                       "calls": results[0]["calls"], "rawBytes": results[0]["rawBytes"]}
                for name, results in runs.items()}
    finally:
        xvfb.terminate()
        server.shutdown()

    print("Desktop benchmarks (one run; shell = vornex-bench-shell, baseline = minimal WebKitGTK program)")
    for name in programs:
        f = full[name]
        print(f"  {name:<8} small call {f['smallMedianMs'] * 1000:8.1f} µs (median of {f['calls']} calls) | "
              f"raw {f['rawBytes'] / MB:.0f} MB {f['rawMedianMs']:8.1f} ms | "
              f"first answer {statistics.median(starts[name]):5.2f} s | "
              f"PSS after start {statistics.median(memory[name]) / 1024:6.1f} MiB | "
              f"RSS after start {f['rss_kb'] / 1024:6.1f} MiB, peak {f['peak_rss_kb'] / 1024:6.1f} MiB")
    shell, minimal = full["shell"], full["minimal"]
    print("Ratios (shell / baseline):")
    ratio_line("1. small invoke round trip", shell["smallMedianMs"] / minimal["smallMedianMs"], 1.3)
    ratio_line("2. 150 MB raw reply", shell["rawMedianMs"] / minimal["rawMedianMs"], 1.3)
    ratio_line("   shell peak RSS / payload", shell["peak_rss_kb"] * 1024 / args.raw_bytes, 2.0, strict=True)
    ratio_line("   (peak RSS - RSS before the call) / payload",
               (shell["peak_rss_kb"] - shell["rss_kb"]) * 1024 / args.raw_bytes)
    ratio_line("3. start to first answered call", statistics.median(starts["shell"]) / statistics.median(starts["minimal"]), 1.2)
    ratio_line("4. memory after start (PSS, with web processes)",
               statistics.median(memory["shell"]) / statistics.median(memory["minimal"]))
    return 0


if __name__ == "__main__":
    sys.exit(main())
