#!/usr/bin/env python3
"""Soak of the bridge in the real engine: one page makes --calls calls (mixed small JSON, raw-byte
payloads, refused commands and calls served by the worker pool; --batch at once) after 10,000 of
warm-up, and this script reads the shell's resident memory (VmRSS) before and after, and that of
its web processes. Prints the figures; asserts nothing but that every call got its answer.

Any build of the shell whose frontend is http://localhost:7006/ will do (e.g. the end-to-end
flavour, build/debug/vornex-e2e). Needs port 7006 free.

Usage: soak.py --shell PATH --names names.json [--calls 200000] [--batch 500]
"""
import argparse
import json
import pathlib
import subprocess
import sys
import tempfile

ROOT = pathlib.Path(__file__).resolve().parents[2]
sys.path.insert(0, str(ROOT / "tests" / "support"))
from desktop_session import Board, Display, PageHandler, profile_env, serve_pages, stop  # noqa: E402

PAGE = pathlib.Path(__file__).resolve().parent / "pages" / "soak.html"


def kib(pid, field="VmRSS"):
    for line in pathlib.Path(f"/proc/{pid}/status").read_text().splitlines():
        if line.startswith(field + ":"):
            return int(line.split()[1])
    return 0


def children(pid):
    found = []
    for entry in pathlib.Path("/proc").iterdir():
        if entry.name.isdigit():
            try:
                stat = (entry / "stat").read_text()
            except OSError:
                continue
            if int(stat.rsplit(")", 1)[1].split()[1]) == pid:
                found.append(int(entry.name))
    return found


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--shell", required=True)
    parser.add_argument("--names", required=True)
    parser.add_argument("--calls", type=int, default=200000)
    parser.add_argument("--batch", type=int, default=500)
    args = parser.parse_args()
    names = json.loads(pathlib.Path(args.names).read_text())
    settings = {"calls": args.calls, "batch": args.batch}
    names_js = f"window.VORNEX_NAMES = {json.dumps(names)}; window.SOAK_SETTINGS = {json.dumps(settings)};".encode()

    class Handler(PageHandler):
        def page(self, path):
            if path == "/names.js":
                return 200, names_js, "text/javascript"
            if path == "/":
                return 200, PAGE.read_bytes(), "text/html"
            return 404, b"not found", "text/plain"

    board = Board()
    Handler.board = board
    server = serve_pages(Handler, "soak")
    display = Display((1280, 900))
    profile = tempfile.TemporaryDirectory(prefix="vornex-soak-")
    shell = subprocess.Popen([args.shell], env=profile_env(display.env, profile.name),
                             stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        board.wait_report("start", 300)
        web = children(shell.pid)
        before = kib(shell.pid), sum(kib(p) for p in web)
        board.release("run")
        end = board.wait_report("end", 3600)
        after = kib(shell.pid), sum(kib(p) for p in web)
        peak = kib(shell.pid, "VmHWM")
        print(f"soak: {args.calls} calls ({args.batch} at once) in {end['seconds']:.1f} s, "
              f"{args.calls / end['seconds']:.0f} calls/s; wrong answers: {end['failed']}")
        print(f"soak: shell VmRSS {before[0] / 1024:.1f} MiB before, {after[0] / 1024:.1f} MiB after "
              f"(peak {peak / 1024:.1f} MiB); web processes {before[1] / 1024:.1f} -> {after[1] / 1024:.1f} MiB")
        return 1 if end["failed"] else 0
    finally:
        stop(shell)
        display.close()
        server.shutdown()
        profile.cleanup()


if __name__ == "__main__":
    sys.exit(main())
