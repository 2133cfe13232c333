#!/usr/bin/env python3
"""Desktop benchmarks: the benchmark flavour of the shell against a minimal WebKitGTK program,
both measured in this one run, under one Xvfb, loading the same page from this script's server at
http://localhost:7006/. Prints the measurements and four ratios; it asserts nothing.

  1. small invoke round trip: median per-call time of 2,000 sequential calls (40 batches of 50,
     timed in the page) of `plugin:app|version`, against bare fetches to the minimal program's
     trivial `ipc` handler;
  2. a raw reply of --raw-bytes (150 MB) through `invoke`, against the same bytes fetched from the
     minimal program's handler and read as a stream (--repeats full runs each, alternating; the
     best times count); and what the reply costs the shell's own process in memory, its peak RSS
     (VmHWM) minus its RSS just before the raw calls, against the payload;
  3. start to first answered call, from process launch to the page's report (median of --starts
     launches each, alternating);
  4. memory after start: PSS of the process and its web processes, 1.5 s after the first answer.

Both programs, their web processes and the X server run at a raised priority where the runner may
raise it (as root), so that other work on a shared machine disturbs the measurements less.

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
import time

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parents[2] / "tests" / "support"))
from desktop_session import FRONTEND, Board, Display, Failure, PageHandler, profile_env, serve_pages, stop  # noqa: E402

PAGE = pathlib.Path(__file__).resolve().parent / "pages" / "index.html"
MB = 1_000_000
# Both programs, their web processes and the X server run at this raised priority when the runner
# may raise it (as root), so that the builds of a shared machine disturb them less.
PRIORITY = -10


def raise_priority():
    try:
        os.setpriority(os.PRIO_PROCESS, 0, PRIORITY)
    except OSError:
        pass


def make_handler(board, config):
    class Handler(PageHandler):
        def page(self, path):
            if path == "/config.js":
                return 200, f"window.BENCH = {json.dumps(config)};".encode(), "text/javascript"
            return 200, PAGE.read_bytes(), "text/html"

    Handler.board = board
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
    def __init__(self, display_env, board, config):
        self.env = display_env
        self.board = board
        self.config = config

    def run(self, program, full):
        """One launch: seconds to the first answer, tree PSS and RSS after start (kB), and with
        `full` the page's measurements, the process's RSS just before the raw calls and its peak
        RSS (kB)."""
        self.board.clear()
        self.config["startupOnly"] = not full
        with tempfile.TemporaryDirectory(prefix="vornex-bench-") as profile:
            command = [program] + ([] if program.endswith("vornex-bench-shell") else [FRONTEND])
            started = time.monotonic()
            process = subprocess.Popen(command, env=profile_env(self.env, profile), stdout=subprocess.DEVNULL,
                                       stderr=subprocess.DEVNULL, preexec_fn=raise_priority)
            try:
                self.board.wait_report("first", 120)
                answered = self.board.arrived["first"]
                time.sleep(1.5)
                result = {"start_s": answered - started, "pss_kb": tree_pss_kb(process.pid),
                          "rss_kb": status_kb(process.pid, "VmRSS")}
                if full:
                    self.board.release("measure")
                    result.update(self.board.wait_report("small", 600))
                    result["rss_before_raw_kb"] = status_kb(process.pid, "VmRSS")
                    self.board.release("raw")
                    result.update(self.board.wait_report("done", 600))
                    result["peak_rss_kb"] = status_kb(process.pid, "VmHWM")
                return result
            finally:
                stop(process, 10)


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
    config = {"internals": names["internals_object"], "rawBytes": args.raw_bytes, "batches": 40, "batchSize": 50,
              "rawRuns": 3, "startupOnly": True}
    board = Board()
    server = serve_pages(make_handler(board, config), "bench")
    display = Display((1600, 1000), preexec_fn=raise_priority)
    launcher = Launcher(display.env, board, config)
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
        # slows a run down) and the run with its highest peak.
        runs = {name: [] for name in programs}
        for _ in range(args.repeats):
            for name, program in programs.items():
                runs[name].append(launcher.run(program, full=True))
        full = {}
        for name, results in runs.items():
            highest = max(results, key=lambda r: r["peak_rss_kb"])
            full[name] = {"smallMedianMs": min(r["smallMedianMs"] for r in results),
                          "rawMedianMs": min(r["rawMedianMs"] for r in results),
                          "peak_rss_kb": highest["peak_rss_kb"], "rss_before_raw_kb": highest["rss_before_raw_kb"],
                          "calls": results[0]["calls"], "rawBytes": results[0]["rawBytes"]}
    except Failure as failure:
        sys.exit(f"bench: {failure}")
    finally:
        display.close()
        server.shutdown()

    print("Desktop benchmarks (one run; shell = vornex-bench-shell, baseline = minimal WebKitGTK program)")
    for name in programs:
        f = full[name]
        print(f"  {name:<8} small call {f['smallMedianMs'] * 1000:8.1f} µs (median of {f['calls']} calls) | "
              f"raw {f['rawBytes'] / MB:.0f} MB {f['rawMedianMs']:8.1f} ms | "
              f"first answer {statistics.median(starts[name]):5.2f} s | "
              f"PSS after start {statistics.median(memory[name]) / 1024:6.1f} MiB | "
              f"RSS before the raw calls {f['rss_before_raw_kb'] / 1024:6.1f} MiB, peak {f['peak_rss_kb'] / 1024:6.1f} MiB")
    shell, minimal = full["shell"], full["minimal"]
    print("Ratios (shell / baseline):")
    ratio_line("1. small invoke round trip", shell["smallMedianMs"] / minimal["smallMedianMs"], 1.3)
    ratio_line(f"2. {args.raw_bytes / MB:.0f} MB raw reply", shell["rawMedianMs"] / minimal["rawMedianMs"], 1.3)
    ratio_line("   shell's peak for the reply / payload",
               (shell["peak_rss_kb"] - shell["rss_before_raw_kb"]) * 1024 / args.raw_bytes, 2.0, strict=True)
    ratio_line("   (whole peak RSS / payload)", shell["peak_rss_kb"] * 1024 / args.raw_bytes)
    ratio_line("3. start to first answered call",
               statistics.median(starts["shell"]) / statistics.median(starts["minimal"]), 1.2)
    ratio_line("4. memory after start (PSS, with web processes)",
               statistics.median(memory["shell"]) / statistics.median(memory["minimal"]))
    return 0


if __name__ == "__main__":
    sys.exit(main())
