#!/usr/bin/env python3
"""Desktop benchmarks: the benchmark flavour of the shell against a minimal WebKitGTK program,
both measured in this one run, under one Xvfb, loading the same page from this script's server at
http://localhost:7006/. Prints the measurements and their ratios; it asserts nothing.

  1. small invoke round trip: median per-call time of 8,000 sequential calls (16 batches of 500,
     timed in the page, after 1,000 calls of warm-up) of `plugin:app|version`, against bare
     fetches to the minimal program's trivial `ipc` handler, and against bare fetches to the
     shell's own `ipc` scheme in the same page (the shell answers them with a refusal: they carry
     no invoke key) and against the exact request of one `invoke` sent by page code, in the same
     page, a batch of each kind in turn; a page timer's whole millisecond is under 1 % of a
     batch of 500 (about 140 ms);
     and the same calls with --flight-calls (1,000) in flight at once, per call (median of
     --flight-runs batches);
     and the same calls over the post-message transport (the shell's page turns to it for good
     once a fetch fails) against a bare postMessage to the minimal program, which answers by
     evaluating a script in the page: the same number of batches, after the menus;
     and, in the shell alone, one item appended to a submenu of N items (--menu-sizes) of a menu
     shown as the window's menu bar and of one only held, each per append (the mean of
     --menu-appends), printed against the held menu and against N = 1;
  2. a raw reply of --raw-bytes (150 MB) through `invoke`, against the same bytes fetched from the
     minimal program's handler and read as a stream (median of --raw-runs calls each); and what
     the reply costs the shell's own process in memory, its peak RSS (VmHWM) minus its RSS just
     before the raw calls, against the payload;
  3. start to first answered call, from process launch to the page's report: the median of the
     ratios of --launches pairs of launches, one of each program, back to back;
  4. memory after start: PSS of the process and its web processes, 1.5 s after the first answer.

Measurements 1 and 2 run in --sessions sessions in which both programs are up at once and take
turns, one batch or one raw call at a time: this machine's speed drifts by a third within minutes,
and only steps interleaved that finely see the same machine. The medians pool all sessions.

The programs and their web processes run on a CPU of their own (the last one), the X server and
this runner on the others: where the engine's processes land otherwise changes a small call's
round trip by half from one launch to the next. The programs and the X server also run at a
raised priority where the runner may raise it (as root), so that other work on a shared machine
disturbs the measurements less.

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
TURN_TIMEOUT = 600


def raise_priority():
    try:
        os.setpriority(os.PRIO_PROCESS, 0, PRIORITY)
    except OSError:
        pass


def program_cpus():
    """The CPUs of the measured programs, and those of everything else."""
    cpus = sorted(os.sched_getaffinity(0))
    return ({cpus[-1]}, set(cpus[:-1])) if len(cpus) > 1 else (set(cpus), set(cpus))


def start_program():
    """Runs in a measured program's process before it starts: its CPU and priority, which its web
    processes inherit."""
    os.sched_setaffinity(0, program_cpus()[0])
    raise_priority()


def make_handler(board, config):
    class Handler(PageHandler):
        def do_GET(self):
            # GET /turn/<program>-<step> answers once the runner let that step run.
            if self.path.startswith("/turn/"):
                released = self.board.wait_released(self.path[len("/turn/"):], TURN_TIMEOUT)
                return self.answer(200 if released else 503, b"")
            super().do_GET()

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


# A web process that outlives its program by a moment may still write into the profile while it
# goes: what is left of a profile is not worth failing a run for.
class Launcher:
    def __init__(self, display_env, board, config):
        self.env = display_env
        self.board = board
        self.config = config

    def start(self, name, program, profile):
        command = [program] + ([] if name == "shell" else [FRONTEND])
        return subprocess.Popen(command, env=profile_env(self.env, profile), stdout=subprocess.DEVNULL,
                                stderr=subprocess.DEVNULL, preexec_fn=start_program)

    def launch(self, name, program):
        """One launch to the first answer: its time from the start (s), and the PSS of the
        process and its web processes 1.5 s later (kB)."""
        self.board.clear()
        self.config["startupOnly"] = True
        with tempfile.TemporaryDirectory(prefix="vornex-bench-", ignore_cleanup_errors=True) as profile:
            started = time.monotonic()
            process = self.start(name, program, profile)
            try:
                self.board.wait_report(f"{name}-first", 120)
                answered = self.board.arrived[f"{name}-first"]
                time.sleep(1.5)
                return answered - started, tree_pss_kb(process.pid)
            finally:
                stop(process, 10)

    def session(self, programs, batches, raw_runs):
        """Both programs up at once, their steps interleaved: per program the small calls' batch
        means and the raw calls' times (ms), and the shell's RSS just before its raw calls and its
        peak RSS (kB)."""
        self.board.clear()
        self.config["startupOnly"] = False
        out = {name: {"small": [], "bare": [], "exact": [], "flight": [], "raw": [], "post": []} for name in programs}
        processes = {}
        with tempfile.TemporaryDirectory(prefix="vornex-bench-", ignore_cleanup_errors=True) as profile:
            try:
                for name, program in programs.items():
                    processes[name] = self.start(name, program, f"{profile}/{name}")
                    self.board.wait_report(f"{name}-first", 120)
                time.sleep(1.5)

                def step(name, label):
                    self.board.release(f"{name}-{label}")
                    return self.board.wait_report(f"{name}-{label}", TURN_TIMEOUT)

                for name in programs:
                    step(name, "warm")
                for b in range(batches):
                    for name in programs:
                        batch = step(name, f"small-{b}")
                        out[name]["small"].append(batch["ms"])
                        if "bareMs" in batch:
                            out[name]["bare"].append(batch["bareMs"])
                            out[name]["exact"].append(batch["exactMs"])
                for i in range(self.config["flightRuns"]):
                    for name in programs:
                        out[name]["flight"].append(step(name, f"flight-{i}")["ms"])
                out["rss_before_raw_kb"] = status_kb(processes["shell"].pid, "VmRSS")
                for i in range(raw_runs):
                    for name in programs:
                        out[name]["raw"].append(step(name, f"raw-{i}")["ms"])
                out["peak_rss_kb"] = status_kb(processes["shell"].pid, "VmHWM")
                out["menus"] = step("shell", "menus")
                for name in programs:
                    step(name, "post-warm")
                for b in range(batches):
                    for name in programs:
                        out[name]["post"].append(step(name, f"post-{b}")["ms"])
                return out
            finally:
                for process in processes.values():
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
    parser.add_argument("--launches", type=int, default=7)
    parser.add_argument("--sessions", type=int, default=2)
    parser.add_argument("--raw-runs", type=int, default=4)
    parser.add_argument("--flight-calls", type=int, default=1000)
    parser.add_argument("--flight-runs", type=int, default=6)
    parser.add_argument("--menu-sizes", default="1,100,400,600")  # a menu shows at most 800 entries
    parser.add_argument("--menu-appends", type=int, default=100)
    args = parser.parse_args()

    names = json.loads(pathlib.Path(args.names).read_text())
    config = {"internals": names["internals_object"], "rawBytes": args.raw_bytes, "batches": 16, "batchSize": 500,
              "flightCalls": args.flight_calls, "flightRuns": args.flight_runs,
              "menuSizes": [int(n) for n in args.menu_sizes.split(",")], "menuAppends": args.menu_appends,
              "rawRuns": args.raw_runs, "startupOnly": True}
    os.sched_setaffinity(0, program_cpus()[1])  # the runner, its page server and the X server
    board = Board()
    server = serve_pages(make_handler(board, config), "bench")
    display = Display((1600, 1000), preexec_fn=raise_priority)
    launcher = Launcher(display.env, board, config)
    programs = {"shell": args.shell, "minimal": args.minimal}
    try:
        starts = {name: [] for name in programs}
        memory = {name: [] for name in programs}
        for _ in range(args.launches):
            for name, program in programs.items():
                start_s, pss_kb = launcher.launch(name, program)
                starts[name].append(start_s)
                memory[name].append(pss_kb)
        sessions = [launcher.session(programs, config["batches"], args.raw_runs) for _ in range(args.sessions)]
        highest = max(sessions, key=lambda s: s["peak_rss_kb"])
        results = {name: {"small_ms": statistics.median(ms for s in sessions for ms in s[name]["small"]),
                          "post_ms": statistics.median(ms for s in sessions for ms in s[name]["post"]),
                          "flight_ms": statistics.median(ms for s in sessions for ms in s[name]["flight"]),
                          "raw_ms": statistics.median(ms for s in sessions for ms in s[name]["raw"]),
                          "start_s": statistics.median(starts[name]), "pss_kb": statistics.median(memory[name])}
                   for name in programs}
    except Failure as failure:
        sys.exit(f"bench: {failure}")
    finally:
        display.close()
        server.shutdown()

    calls = args.sessions * config["batches"] * config["batchSize"]
    print("Desktop benchmarks (one run; shell = vornex-bench-shell, baseline = minimal WebKitGTK program)")
    for name in programs:
        r = results[name]
        print(f"  {name:<8} small call {r['small_ms'] * 1000:6.1f} µs (median of {calls} calls) | "
              f"{args.flight_calls} in flight {r['flight_ms'] * 1000:6.1f} µs a call | "
              f"raw {args.raw_bytes / MB:.0f} MB {r['raw_ms']:7.1f} ms (median of {args.sessions * args.raw_runs}) | "
              f"first answer {r['start_s']:5.2f} s | PSS after start {r['pss_kb'] / 1024:6.1f} MiB")
    print(f"  shell's RSS before the raw calls {highest['rss_before_raw_kb'] / 1024:.1f} MiB, "
          f"peak {highest['peak_rss_kb'] / 1024:.1f} MiB")
    shell, minimal = results["shell"], results["minimal"]
    # Each batch of calls against the batch of bare fetches run next to it in the same page.
    def same_page(kind, base):
        return statistics.median(a / b for s in sessions for a, b in zip(s["shell"][kind], s["shell"][base]))

    def shell_us(kind):
        return statistics.median(ms for s in sessions for ms in s["shell"][kind]) * 1000

    print(f"  shell's page: bare fetch to its own scheme {shell_us('bare'):6.1f} µs, "
          f"invoke's exact request {shell_us('exact'):6.1f} µs | "
          f"post-message call: shell {shell['post_ms'] * 1000:6.1f} µs, bare postMessage + script "
          f"{minimal['post_ms'] * 1000:6.1f} µs")
    print("Ratios (shell / baseline):")
    ratio_line("1. small invoke / bare fetch, same page", same_page("small", "bare"), 1.06)
    ratio_line("   invoke's exact request / bare fetch", same_page("exact", "bare"))
    ratio_line("   small invoke / its exact request", same_page("small", "exact"))
    ratio_line("   small invoke / bare fetch, minimal", shell["small_ms"] / minimal["small_ms"], 1.1)
    ratio_line(f"   {args.flight_calls} calls in flight, per call", shell["flight_ms"] / minimal["flight_ms"], 1.2)
    ratio_line("   post-message invoke / bare postMessage", shell["post_ms"] / minimal["post_ms"], 1.1)
    ratio_line(f"2. {args.raw_bytes / MB:.0f} MB raw reply", shell["raw_ms"] / minimal["raw_ms"], 1.3)
    ratio_line("   shell's peak for the reply / payload",
               (highest["peak_rss_kb"] - highest["rss_before_raw_kb"]) * 1024 / args.raw_bytes, 2.0, strict=True)
    ratio_line("   (whole peak RSS / payload)", highest["peak_rss_kb"] * 1024 / args.raw_bytes)
    ratio_line("3. start to first answered call",
               statistics.median(s / m for s, m in zip(starts["shell"], starts["minimal"])), 1.2)
    ratio_line("4. memory after start (PSS, with web processes)", shell["pss_kb"] / minimal["pss_kb"])
    print("Menu appends (shell; ms per append, median of the sessions):")
    sizes = [str(n) for n in config["menuSizes"]]
    menus = {kind: {n: statistics.median(s["menus"][kind][n] for s in sessions) for n in sizes}
             for kind in ("held", "shown")}
    for n in sizes:
        held, shown = menus["held"][n], menus["shown"][n]
        print(f"  N = {n:>5}  held {held:8.3f} ms ({held / menus['held'][sizes[0]]:6.2f}x N = {sizes[0]})  "
              f"shown {shown:8.3f} ms ({shown / menus['shown'][sizes[0]]:6.2f}x N = {sizes[0]})  "
              f"shown / held {shown / held:6.2f}{'' if shown / held <= 2 else '  (OVER the bound <= 2)'}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
