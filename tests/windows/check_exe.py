#!/usr/bin/env python3
"""Checks a built Windows executable: PE header, icons, version block and manifest.

    check_exe.py build/vornex.exe --icons-dir resources/icons \
        --default-icon resources/default_icon_rgba.inc

The header is read directly; the resources are read back with wrestool (icoutils), so what is
checked is what ends up in the file rather than what was fed to the resource compiler. Prints one
line per check, then "N passed, M failed", and exits 1 if any check failed (2 if it could not
run at all).
"""
import argparse
import collections
import os
import re
import shutil
import struct
import subprocess
import sys
import zlib

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
sys.path.insert(0, os.path.join(ROOT, "scripts"))
import make_win_resources  # noqa: E402  (the manifest text comes from the generator itself)

LANG_EN_US = 1033
RT_ICON, RT_GROUP_ICON, RT_VERSION, RT_MANIFEST = 3, 14, 16, 24
ICON_GROUP = 32512
ICON_ORDER = [32, 16, 24, 48, 64, 256]

# PE32+ optional header up to the data directories.
OPTIONAL64 = struct.Struct("<HBBIIIIIQIIHHHHHHIIIIHHQQQQII")
Optional64 = collections.namedtuple("Optional64", [
    "magic", "linker_major", "linker_minor", "code_size", "data_size", "bss_size", "entry",
    "code_base", "image_base", "section_alignment", "file_alignment", "os_major", "os_minor",
    "image_major", "image_minor", "subsystem_major", "subsystem_minor", "win32_version",
    "image_size", "headers_size", "checksum", "subsystem", "dll_characteristics",
    "stack_reserve", "stack_commit", "heap_reserve", "heap_commit", "loader_flags",
    "directory_count"])

# VS_FIXEDFILEINFO
FIXED_INFO = struct.Struct("<13I")
FixedInfo = collections.namedtuple("FixedInfo", [
    "signature", "struct_version", "file_ms", "file_ls", "product_ms", "product_ls", "flags_mask",
    "flags", "os", "type", "subtype", "date_ms", "date_ls"])

Node = collections.namedtuple("Node", "key type value children")


class FormatError(Exception):
    pass


class Report:
    def __init__(self):
        self.passed = self.failed = 0

    def expect(self, name, actual, wanted, show=repr):
        if actual == wanted:
            self.passed += 1
            print(f"ok    {name}")
        else:
            self.failed += 1
            print(f"FAIL  {name}: got {show(actual)}, want {show(wanted)}")
        return actual == wanted

    def fail(self, name, detail):
        self.failed += 1
        print(f"FAIL  {name}: {detail}")


def pe_header(data):
    """(machine, characteristics, optional header) of a PE image; the optional header is None
    unless it is PE32+."""
    if len(data) < 0x40 or data[:2] != b"MZ":
        raise FormatError("no MZ header")
    pe, = struct.unpack_from("<I", data, 0x3C)
    if data[pe:pe + 4] != b"PE\0\0":
        raise FormatError("no PE signature")
    machine, _, _, _, _, optional_size, characteristics = struct.unpack_from("<HHIIIHH", data, pe + 4)
    at = pe + 24
    if optional_size < OPTIONAL64.size or struct.unpack_from("<H", data, at)[0] != 0x20B:
        return machine, characteristics, None
    return machine, characteristics, Optional64._make(OPTIONAL64.unpack_from(data, at))


def check_pe(report, data):
    try:
        machine, characteristics, opt = pe_header(data)
    except (FormatError, struct.error) as e:
        report.fail("pe: header", e)
        return
    report.expect("pe: machine x86-64", machine, 0x8664, hex)
    report.expect("pe: characteristics executable | large-address aware", characteristics, 0x22, hex)
    if not report.expect("pe: PE32+ optional header", opt is not None, True):
        return
    for name, actual, wanted in [
        ("subsystem Windows GUI", opt.subsystem, 2),
        ("subsystem version 6.0", (opt.subsystem_major, opt.subsystem_minor), (6, 0)),
        ("OS version 6.0", (opt.os_major, opt.os_minor), (6, 0)),
        ("DllCharacteristics high-entropy VA | dynamic base | NX | TS aware",
         opt.dll_characteristics, 0x8160),
        ("stack reserve", opt.stack_reserve, 0x100000),
        ("stack commit", opt.stack_commit, 0x1000),
        ("heap reserve", opt.heap_reserve, 0x100000),
        ("heap commit", opt.heap_commit, 0x1000),
    ]:
        report.expect(f"pe: {name}", actual, wanted, lambda v: hex(v) if isinstance(v, int) else str(v))


def wrestool(*args):
    return subprocess.run(["wrestool", *args], stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                          check=False).stdout


def resource(exe, kind, name):
    return wrestool("-x", "--raw", "-t", str(kind), "-n", str(name), "-L", str(LANG_EN_US), exe)


def listed_resources(exe):
    """(type, name, language) of every resource, as wrestool lists them."""
    found = []
    for line in wrestool("-l", exe).decode("utf-8", "replace").splitlines():
        m = re.match(r"--type=(\S+) --name=(\S+) --language=(\S+)", line)
        if m:
            found.append(tuple(int(v) if v.isdigit() else v for v in m.groups()))
    return found


def png_rgba(data):
    """The pixels of an 8-bit RGBA non-interlaced PNG, rows top to bottom."""
    if data[:8] != make_win_resources.PNG_SIGNATURE:
        raise FormatError("not a PNG")
    pos, idat, header = 8, b"", None
    while pos + 8 <= len(data):
        length, kind = struct.unpack_from(">I4s", data, pos)
        body = data[pos + 8:pos + 8 + length]
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            idat += body
        elif kind == b"IEND":
            break
        pos += 12 + length
    if header is None or header[2:] != (8, 6, 0, 0, 0):
        raise FormatError(f"not an 8-bit RGBA non-interlaced PNG: {header}")
    width, height = header[:2]
    raw = zlib.decompress(idat)
    stride, bpp = width * 4, 4
    if len(raw) != height * (stride + 1):
        raise FormatError("image data of the wrong size")
    out, prev = bytearray(), bytearray(stride)
    for y in range(height):
        start = y * (stride + 1)
        kind, line = raw[start], bytearray(raw[start + 1:start + 1 + stride])
        for i in range(stride):
            a = line[i - bpp] if i >= bpp else 0
            b = prev[i]
            c = prev[i - bpp] if i >= bpp else 0
            if kind == 0:
                pred = 0
            elif kind == 1:
                pred = a
            elif kind == 2:
                pred = b
            elif kind == 3:
                pred = (a + b) // 2
            elif kind == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                pred = a if pa <= pb and pa <= pc else b if pb <= pc else c
            else:
                raise FormatError(f"row {y}: filter type {kind}")
            line[i] = (line[i] + pred) & 0xFF
        out += line
        prev = line
    return bytes(out)


def c_initialiser_bytes(path):
    with open(path, encoding="utf-8") as f:
        text = "".join(line for line in f if not line.lstrip().startswith("//"))
    return bytes(int(v) for v in text.replace("\n", " ").split(",") if v.strip())


def check_icons(report, exe, icons_dir, default_icon):
    pngs = {}
    for size in ICON_ORDER:
        with open(os.path.join(icons_dir, f"{size}.png"), "rb") as f:
            pngs[size] = f.read()

    group = resource(exe, RT_GROUP_ICON, ICON_GROUP)
    report.expect("icons: group 32512 header (reserved 0, type icon, 6 entries)",
                  struct.unpack_from("<HHH", group) if len(group) >= 6 else None, (0, 1, 6))
    report.expect("icons: group 32512 size (6 entries of 14 bytes)", len(group), 6 + 6 * 14)
    entries = [struct.unpack_from("<BBBBHHIH", group, 6 + 14 * k)
               for k in range(min(6, max(0, (len(group) - 6) // 14)))]
    for k, size in enumerate(ICON_ORDER):
        dim = size % 256
        wanted = (dim, dim, 0, 0, 1, 32, len(pngs[size]), k + 1)
        report.expect(f"icons: group entry {k + 1} is icon {k + 1}, {size} px, 32 bpp",
                      entries[k] if k < len(entries) else None, wanted)
    for k, size in enumerate(ICON_ORDER):
        report.expect(f"icons: icon {k + 1} is {size}.png byte for byte",
                      resource(exe, RT_ICON, k + 1) == pngs[size], True)

    name = "icons: icon 1 decodes to the default icon's 4,096 bytes"
    try:
        pixels = png_rgba(resource(exe, RT_ICON, 1))
    except (FormatError, zlib.error, struct.error) as e:
        report.fail(name, f"undecodable: {e}")
        return
    wanted = c_initialiser_bytes(default_icon)
    differ = next((i for i, (a, b) in enumerate(zip(pixels, wanted)) if a != b), None)
    report.expect(name, (len(pixels), differ), (4096, None) if len(wanted) == 4096 else "4,096 listed",
                  lambda v: v if isinstance(v, str) else f"{v[0]} bytes, first difference at {v[1]}")


def parse_block(data, at, limit):
    """One VS_VERSIONINFO-style block (header, key, value, children) at offset at.

    Returns (node, end offset); the value is raw bytes, wValueLength being counted in WCHARs for
    text values (type 1) and in bytes for binary ones (type 0)."""
    if at + 6 > limit:
        raise FormatError(f"block at {at} runs past its parent")
    length, value_length, kind = struct.unpack_from("<HHH", data, at)
    end = at + length
    if length < 6 or end > limit:
        raise FormatError(f"block at {at}: length {length} does not fit")
    key_end = at + 6
    while data[key_end:key_end + 2] != b"\0\0":
        key_end += 2
        if key_end + 2 > end:
            raise FormatError(f"block at {at}: unterminated key")
    key = data[at + 6:key_end].decode("utf-16-le")
    pos = (key_end + 2 + 3) & ~3
    value_end = pos + (value_length * 2 if kind == 1 else value_length)
    if value_end > end:
        raise FormatError(f"block {key!r}: value runs past the block")
    value, pos = data[pos:value_end], (value_end + 3) & ~3
    children = []
    while pos < end:
        child, child_end = parse_block(data, pos, end)
        children.append(child)
        pos = (child_end + 3) & ~3
    return Node(key, kind, value, children), end


def check_version(report, exe, product, company, version):
    data = resource(exe, RT_VERSION, 1)
    try:
        root, end = parse_block(data, 0, len(data))
    except (FormatError, struct.error, UnicodeDecodeError) as e:
        report.fail("version: block structure", e)
        return
    report.expect("version: root block spans the resource", end, len(data))
    report.expect("version: root key", (root.key, root.type, len(root.value)),
                  ("VS_VERSION_INFO", 0, FIXED_INFO.size))
    if len(root.value) == FIXED_INFO.size:
        fixed = FixedInfo._make(FIXED_INFO.unpack(root.value))
        major, minor, patch = (int(p) for p in version.split("."))
        for name, wanted in [("signature", 0xFEEF04BD), ("struct_version", 0x10000),
                             ("file_ms", major << 16 | minor), ("file_ls", patch << 16),
                             ("product_ms", major << 16 | minor), ("product_ls", patch << 16),
                             ("flags_mask", 0x3F), ("flags", 0), ("os", 0x40004), ("type", 1),
                             ("subtype", 0), ("date_ms", 0), ("date_ls", 0)]:
            report.expect(f"version: fixed {name}", getattr(fixed, name), wanted, hex)

    report.expect("version: children", [c.key for c in root.children],
                  ["StringFileInfo", "VarFileInfo"])
    blocks = {c.key: c for c in root.children}
    tables = blocks["StringFileInfo"].children if "StringFileInfo" in blocks else []
    report.expect("version: one string table, 000004b0", [t.key for t in tables], ["000004b0"])
    # Text values carry exactly one terminating NUL, counted in the value length.
    strings = [(s.key, s.type, s.value.decode("utf-16-le", "replace"))
               for s in (tables[0].children if tables else [])]
    wanted = [("CompanyName", company), ("FileDescription", product), ("FileVersion", version),
              ("ProductName", product), ("ProductVersion", version)]
    report.expect("version: exactly the five strings, in order", [s[0] for s in strings],
                  [k for k, _ in wanted])
    for key, value in wanted:
        found = [(t, v) for k, t, v in strings if k == key]
        report.expect(f"version: {key} = {value!r}", found, [(1, value + "\0")])
    var = blocks["VarFileInfo"].children if "VarFileInfo" in blocks else []
    report.expect("version: VarFileInfo Translation 0x0000, 0x04B0",
                  [(v.key, v.type, v.value) for v in var],
                  [("Translation", 0, struct.pack("<HH", 0, 0x04B0))])


def main(argv=None):
    p = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    p.add_argument("exe")
    p.add_argument("--icons-dir", required=True)
    p.add_argument("--default-icon", required=True,
                   help="the 32-pixel image's RGBA bytes as a C initialiser")
    p.add_argument("--product-name", default="Vornex")
    p.add_argument("--company", default="vornex")
    p.add_argument("--version", default="1.0.0")
    args = p.parse_args(argv)
    if shutil.which("wrestool") is None:
        print("check_exe: wrestool (icoutils) is not installed", file=sys.stderr)
        return 2
    try:
        with open(args.exe, "rb") as f:
            data = f.read()
    except OSError as e:
        print(f"check_exe: {args.exe}: {e.strerror}", file=sys.stderr)
        return 2

    report = Report()
    check_pe(report, data)

    expected = ([(RT_ICON, n, LANG_EN_US) for n in range(1, 7)]
                + [(RT_GROUP_ICON, ICON_GROUP, LANG_EN_US), (RT_VERSION, 1, LANG_EN_US),
                   (RT_MANIFEST, 1, LANG_EN_US)])
    report.expect("resources: exactly icons 1-6, group 32512, version 1, manifest 1, all in 1033",
                  sorted(listed_resources(args.exe), key=str), sorted(expected, key=str))
    check_icons(report, args.exe, args.icons_dir, args.default_icon)
    check_version(report, args.exe, args.product_name, args.company, args.version)

    manifest = make_win_resources.outputs(args.icons_dir, "vornex", args.product_name, args.company,
                                          args.version)["app.manifest"]
    report.expect("manifest: the generated one-line manifest, byte for byte",
                  resource(args.exe, RT_MANIFEST, 1), manifest)

    print(f"{report.passed} passed, {report.failed} failed")
    return 1 if report.failed else 0


if __name__ == "__main__":
    sys.exit(main())
