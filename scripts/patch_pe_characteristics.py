#!/usr/bin/env python3
"""Sets the COFF Characteristics of a linked PE32+ x86-64 executable to 0x0022.

    patch_pe_characteristics.py PATH

0x0022 is executable image | large-address aware. The mingw linker also sets
IMAGE_FILE_LINE_NUMS_STRIPPED (0x0004), a COFF relic that no loader reads; clearing it makes the
header the one the program ships with. Nothing else in the file changes (the checksum field stays
as the linker wrote it), and a file that already carries 0x0022 is not rewritten.

Anything that is not a PE32+ x86-64 executable is refused with a message and a non-zero exit,
and left as it was.
"""
import struct
import sys

WANTED = 0x0022
MACHINE_AMD64 = 0x8664
PE32_PLUS = 0x20B
FILE_EXECUTABLE_IMAGE = 0x0002
FILE_DLL = 0x2000


class NotPE32Plus(Exception):
    pass


def characteristics_offset(data):
    """File offset of the COFF Characteristics field, after checking the image kind."""
    if len(data) < 0x40 or data[:2] != b"MZ":
        raise NotPE32Plus("no MZ header")
    pe = struct.unpack_from("<I", data, 0x3C)[0]
    coff = pe + 4
    if pe + 24 + 2 > len(data) or data[pe:coff] != b"PE\0\0":
        raise NotPE32Plus("no PE signature")
    machine, = struct.unpack_from("<H", data, coff)
    optional_size, characteristics = struct.unpack_from("<HH", data, coff + 16)
    if machine != MACHINE_AMD64:
        raise NotPE32Plus(f"machine 0x{machine:04x}, not x86-64 (0x8664)")
    magic, = struct.unpack_from("<H", data, coff + 20)
    if optional_size < 2 or magic != PE32_PLUS:
        raise NotPE32Plus(f"optional header magic 0x{magic:03x}, not PE32+ (0x20b)")
    if not characteristics & FILE_EXECUTABLE_IMAGE or characteristics & FILE_DLL:
        raise NotPE32Plus(f"characteristics 0x{characteristics:04x}: not an executable")
    return coff + 18


def main(argv):
    if len(argv) != 2:
        print("usage: patch_pe_characteristics.py PATH", file=sys.stderr)
        return 2
    path = argv[1]
    try:
        with open(path, "rb") as f:
            data = f.read()
    except OSError as e:
        print(f"patch_pe_characteristics: {path}: {e.strerror}", file=sys.stderr)
        return 1
    try:
        at = characteristics_offset(data)
    except NotPE32Plus as e:
        print(f"patch_pe_characteristics: {path}: not a PE32+ x86-64 executable ({e})", file=sys.stderr)
        return 1
    if struct.unpack_from("<H", data, at)[0] != WANTED:
        with open(path, "r+b") as f:
            f.seek(at)
            f.write(struct.pack("<H", WANTED))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
