#!/usr/bin/env python3
"""End-to-end test of answers that race a navigation, in the real engine under Xvfb: the
application's page calls, emits to its own listener and navigates to a page of another origin
while the answers are on their way (and calls again from its pagehide handler); a payload member
named __proto__ reaches it as a member. Then ten posts of 60 MiB with a wrong invoke key each end
as a failed request, and the shell's memory stays where it was. The foreign page
replaces the prototypes and globals an answer script goes through; it must catch nothing, round
after round. The application is served at http://localhost:<port>/, the foreign page at
http://127.0.0.1:<port>/ (same server, another origin).

Usage: run_race.py --shell PATH --names build/<dir>/generated/names.json --artifacts DIR
"""
import argparse
import json
import pathlib
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parents[1] / "support"))
from desktop_session import Board, Display, Failure, PageHandler, profile_env, require_tools, serve_pages, stop  # noqa: E402

PAGES = pathlib.Path(__file__).resolve().parent / "pages"
SCREEN = (1280, 900)
STARTUP_TIMEOUT = 90
STEP_TIMEOUT = 30
ROUNDS = 5


def make_handler(board, names_js):
    class Handler(PageHandler):
        def page(self, path):
            if path == "/names.js":
                return 200, names_js, "text/javascript"
            if path == "/":
                path = "/race/app.html"
            file = (PAGES / path.lstrip("/")).resolve()
            if PAGES not in file.parents or not file.is_file():
                return 404, b"not found", "text/plain"
            return 200, file.read_bytes(), "text/javascript" if file.suffix == ".js" else "text/html"

    Handler.board = board
    return Handler


def rounds(board):
    for round in range(1, ROUNDS + 1):
        app = board.wait_report(f"app-{round}", STARTUP_TIMEOUT if round == 1 else STEP_TIMEOUT)
        if app.get("heard") != ["own"] or not app.get("name") or app.get("protoKept") is not True:
            raise Failure(f"round {round}: the application's own answers did not arrive: {app}")
        foreign = board.wait_report(f"foreign-{round}", STEP_TIMEOUT)
        if foreign.get("stolen"):
            raise Failure(f"round {round}: the page of {foreign.get('origin')} caught answers meant for the "
                          f"application: {json.dumps(foreign['stolen'])[:600]}")
        print(f"-- round {round}: nothing reached the foreign page", flush=True)
        board.release(f"round-{round + 1}")


def resident_mib(pid):
    for line in pathlib.Path(f"/proc/{pid}/status").read_text().splitlines():
        if line.startswith("VmRSS:"):
            return int(line.split()[1]) / 1024
    raise Failure(f"no VmRSS for process {pid}")


def wrong_key_posts(board, shell):
    board.wait_report("wrong-key-ready", STEP_TIMEOUT)
    before = resident_mib(shell.pid)
    board.release("wrong-key")
    outcomes = board.wait_report("wrong-key-posted", 240)
    # The engine lets go of the last requests a moment after they ended.
    deadline = time.monotonic() + 5
    after = resident_mib(shell.pid)
    while after - before > 16 and time.monotonic() < deadline:
        time.sleep(0.25)
        after = resident_mib(shell.pid)
    print(f"-- 10 wrong-key posts of 60 MiB: {outcomes[0]}; shell VmRSS {before:.1f} -> {after:.1f} MiB", flush=True)
    if outcomes != ["failed"] * 10:
        raise Failure(f"wrong-key posts did not each end as a failed request: {outcomes}")
    if after - before > 16:
        raise Failure(f"the shell kept the bodies of wrong-key posts: VmRSS {before:.1f} -> {after:.1f} MiB")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--shell", required=True)
    parser.add_argument("--names", required=True)
    parser.add_argument("--artifacts", required=True)
    args = parser.parse_args()

    require_tools("e2e", "Xvfb", "openbox")
    names = json.loads(pathlib.Path(args.names).read_text())
    names_js = f"window.VORNEX_NAMES = {json.dumps(names)};".encode()
    artifacts = pathlib.Path(args.artifacts)
    artifacts.mkdir(parents=True, exist_ok=True)

    board = Board()
    server = serve_pages(make_handler(board, names_js), "e2e-race")
    display = Display(SCREEN, window_manager=True)
    profile = tempfile.TemporaryDirectory(prefix="vornex-e2e-race-")
    with open(artifacts / "race-shell.log", "w") as log:
        shell = subprocess.Popen([args.shell], env=profile_env(display.env, profile.name), stdout=log,
                                 stderr=subprocess.STDOUT)
    try:
        rounds(board)
        wrong_key_posts(board, shell)
        print(f"e2e-race: {ROUNDS} rounds and the wrong-key posts passed")
        return 0
    except Failure as failure:
        print(f"e2e-race: FAILED: {failure}\n(shell output: {artifacts / 'race-shell.log'})", file=sys.stderr)
        return 1
    finally:
        stop(shell)
        display.close()
        server.shutdown()
        profile.cleanup()


if __name__ == "__main__":
    sys.exit(main())
