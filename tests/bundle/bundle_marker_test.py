#!/usr/bin/env python3
"""The packaging step's marker tool on copies of the headless driver, checked through the bridge.

Usage: bundle_marker_test.py TOOL DRIVER NAMES_JSON FRONTEND_URL
"""
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
import urllib.parse

TOOL, DRIVER, NAMES_JSON, FRONTEND_URL = sys.argv[1:5]
with open(NAMES_JSON) as f:
    NAMES = json.load(f)
PREFIX = NAMES["bundle_marker_prefix"].encode()
ORIGIN = "{0.scheme}://{0.netloc}".format(urllib.parse.urlsplit(FRONTEND_URL))
# The invoke key as script 2 writes it: a Z85 text of 20 characters inside JSON.parse('"..."').
KEY_PATTERN = re.compile(r"""JSON\.parse\('"([0-9A-Za-z.\-:+=^!/*?&<>()\[\]{}@%$#]{20})"'\)""")

failures = []


def check(condition, message):
    if not condition:
        failures.append(message)
        print("FAIL:", message)


def run_tool(*args):
    return subprocess.run([TOOL, *args], capture_output=True, text=True)


def bundle_type(executable):
    """What `plugin:app|bundle_type` answers in one session of the given driver executable."""
    driver = subprocess.Popen([executable], stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)

    def ask(op):
        driver.stdin.write(json.dumps(op) + "\n")
        driver.stdin.flush()
        return json.loads(driver.stdout.readline())

    try:
        scripts = ask({"op": "scripts"})["scripts"]
        keys = {match for script in scripts for match in KEY_PATTERN.findall(script)}
        if len(keys) != 1:
            raise AssertionError(f"expected one invoke key in the page scripts, found {len(keys)}")
        reply = ask({
            "op": "request",
            "method": "POST",
            "url": "http://ipc.localhost/" + urllib.parse.quote("plugin:app|bundle_type", safe=""),
            "headers": {
                "Content-Type": "application/json",
                "Origin": ORIGIN,
                NAMES["callback_header"]: "1",
                NAMES["error_header"]: "2",
                NAMES["invoke_key_header"]: keys.pop(),
            },
            "body": "{}",
        })
    finally:
        driver.stdin.close()
        driver.wait(timeout=30)
    if reply.get("status") != 200 or reply["headers"].get(NAMES["response_header"]) != "ok":
        raise AssertionError(f"bundle_type was not answered with ok: {reply}")
    return json.loads(reply["body"])


def file_bytes(path):
    with open(path, "rb") as f:
        return f.read()


def refused_unchanged(args, path, exit_code, message_part, what):
    before = file_bytes(path) if os.path.exists(path) else None
    result = run_tool(*args)
    check(result.returncode == exit_code, f"{what}: exit {result.returncode}, expected {exit_code}")
    check(message_part in result.stderr, f"{what}: stderr {result.stderr!r} lacks {message_part!r}")
    if before is not None:
        check(file_bytes(path) == before, f"{what}: the file changed")


with tempfile.TemporaryDirectory() as work:
    copy = os.path.join(work, "vornex-headless")
    shutil.copy2(DRIVER, copy)

    printed = run_tool("--print", copy)
    check(printed.returncode == 0 and printed.stdout == "NSS\n", f"--print of a fresh build: {printed}")
    check(bundle_type(copy) == "nsis", "a fresh build answers nsis")

    size = os.path.getsize(copy)
    for code, expected in [("DEB", "deb"), ("RPM", "rpm"), ("APP", "appimage"), ("MSI", "msi"),
                           ("XYZ", None), ("NSS", "nsis")]:
        patched = run_tool(copy, code)
        check(patched.returncode == 0, f"patching {code}: {patched.stderr}")
        check(run_tool("--print", copy).stdout == code + "\n", f"--print after patching {code}")
        check(os.path.getsize(copy) == size, f"patching {code} changed the file size")
        answer = bundle_type(copy)
        check(answer == expected, f"after patching {code}: bundle_type {answer!r}, expected {expected!r}")

    for bad in ["deb", "DEBS", "DE", "D3B", ""]:
        refused_unchanged([copy, bad], copy, 2, "three capital letters", f"code {bad!r}")

    unmarked = os.path.join(work, "unmarked")
    with open(unmarked, "wb") as f:
        f.write(b"\x7fELF no marker here " + PREFIX[:-1] + b"DEB")
    refused_unchanged([unmarked, "DEB"], unmarked, 1, "no installer-kind marker", "a file without marker")
    refused_unchanged(["--print", unmarked], unmarked, 1, "no installer-kind marker", "--print without marker")

    truncated = os.path.join(work, "truncated")
    with open(truncated, "wb") as f:
        f.write(b"data " + PREFIX + b"DE")
    refused_unchanged([truncated, "DEB"], truncated, 1, "no installer-kind marker", "a marker cut short")

    doubled = os.path.join(work, "doubled")
    shutil.copy2(DRIVER, doubled)
    with open(doubled, "ab") as f:
        f.write(PREFIX + b"DEB")
    refused_unchanged([doubled, "RPM"], doubled, 1, "expected exactly one", "two markers")

    refused_unchanged([os.path.join(work, "missing"), "DEB"], os.path.join(work, "missing"), 1,
                      "cannot read", "a missing file")
    refused_unchanged([], copy, 2, "usage:", "no arguments")
    refused_unchanged(["--print"], copy, 2, "usage:", "--print without a file")

sys.exit(1 if failures else 0)
