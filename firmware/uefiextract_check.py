#!/usr/bin/env python3
"""Checks a flash image written by tools/flash-image with UEFIExtract (Debian
package uefitool-cli), a firmware parser this project did not write: each
added file is in the image as a DXE driver with its GUID, name and its
DXE_DEPEX, PE32 and USER_INTERFACE sections, UEFIExtract's own extraction of
the file, its dependency expression and its PE32 image gives back exactly the
bytes that were added, and every file of the original image is still there
with the same size and CRC32 (only the compressed volume file around the DXE
volume changes). Prints one PASS or FAIL line per check.

  uefiextract_check.py --original OVMF.fd --image OVMF-ErrorLogDxe.fd --work DIR
                       --file NAME GUID FFS EFI DEPEX_HEX [--file ...]"""

import argparse
import os
import shutil
import subprocess
import sys

from helpers.pass_fail import Checks

COMPRESSED_VOLUME_FILE = "9E21FD93-9C72-4C15-8C4B-E77F1DB2D792"
DXE_DEPEX = "13"
PE32 = "10"
EXPECTED_SECTIONS = ["DXE dependency", "PE32 image", "UI"]

check = Checks("uefiextract/")


def uefiextract(args, cwd):
    """UEFIExtract's exit status and what it printed."""
    result = subprocess.run(["UEFIExtract", *args], cwd=cwd, capture_output=True, text=True, timeout=120)
    return result.returncode, (result.stdout + result.stderr).strip()


class Row:
    """One line of UEFIExtract's report: type, subtype, size, CRC32, depth and name."""

    def __init__(self, line):
        fields = [f.strip() for f in line.split("|")]
        self.type, self.subtype, self.size, self.crc = fields[0], fields[1], fields[3], fields[4]
        tree = fields[5]
        self.depth = len(tree) - len(tree.lstrip("-"))
        self.name = tree.lstrip("-").strip()
        self.text = fields[6] if len(fields) > 6 else ""

    def key(self):
        return (self.subtype, self.size, self.crc, self.name, self.text)


def report(image, work, label):
    copy = os.path.join(work, f"{label}.fd")
    shutil.copyfile(image, copy)
    status, output = uefiextract([os.path.basename(copy), "report"], work)
    path = copy + ".report.txt"
    check(f"{label}/report-written", status == 0 and os.path.exists(path), output)
    check(f"{label}/parsed-without-messages", output == "", output[:400])
    if not os.path.exists(path):
        return copy, []
    with open(path, encoding="utf-8", errors="replace") as f:
        lines = f.read().splitlines()[1:]
    return copy, [Row(line) for line in lines if line.count("|") >= 5]


def extracted(copy, work, guid, mode, section_type, label):
    """The bytes UEFIExtract dumps for the file GUID (mode file, or body of one section type)."""
    out = os.path.join(work, label)
    shutil.rmtree(out, ignore_errors=True)
    args = [os.path.basename(copy), guid, "-o", label, "-m", mode]
    if section_type:
        args += ["-t", section_type]
    status, output = uefiextract(args, work)
    dumped = [os.path.join(d, f) for d, _, files in os.walk(out) for f in files]
    if status != 0 or len(dumped) != 1:
        print(f"     UEFIExtract {' '.join(args)}: status {status}, {len(dumped)} files; {output[:200]}")
        return None
    with open(dumped[0], "rb") as f:
        return f.read()


def read(path):
    with open(path, "rb") as f:
        return f.read()


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--original", required=True)
    parser.add_argument("--image", required=True)
    parser.add_argument("--work", required=True)
    parser.add_argument("--file", nargs=5, action="append", required=True,
                        metavar=("NAME", "GUID", "FFS", "EFI", "DEPEX_HEX"))
    args = parser.parse_args(argv)
    if not shutil.which("UEFIExtract"):
        check("uefiextract-installed", False, "UEFIExtract not found (Debian package uefitool-cli)")
        return 1
    os.makedirs(args.work, exist_ok=True)
    _, original = report(args.original, args.work, "original")
    copy, written = report(args.image, args.work, "written")

    for name, guid, ffs_path, efi_path, depex in args.file:
        guid = guid.upper()
        rows = [i for i, r in enumerate(written) if r.type == "File" and r.name == guid]
        if not check(f"{name}/one-file-with-its-guid", len(rows) == 1, f"{len(rows)} rows"):
            continue
        at = rows[0]
        row = written[at]
        check(f"{name}/dxe-driver", row.subtype == "DXE driver", row.subtype)
        check(f"{name}/user-interface-name", row.text == name, row.text)
        sections = []
        for r in written[at + 1:]:
            if r.depth <= row.depth:
                break
            if r.depth == row.depth + 1:
                sections.append(r.subtype)
        check(f"{name}/sections-depex-pe32-ui", sections == EXPECTED_SECTIONS, str(sections))
        check(f"{name}/extracted-file-is-the-ffs", extracted(copy, args.work, guid, "file", None, f"{name}-file")
              == read(ffs_path))
        check(f"{name}/extracted-dependency-expression",
              extracted(copy, args.work, guid, "body", DXE_DEPEX, f"{name}-depex") == bytes.fromhex(depex))
        check(f"{name}/extracted-pe32-is-the-image",
              extracted(copy, args.work, guid, "body", PE32, f"{name}-pe32") == read(efi_path))

    def files(rows):
        return [r for r in rows if r.type == "File" and r.name != COMPRESSED_VOLUME_FILE]

    kept = [r.key() for r in files(written)]
    missing = [r.key() for r in files(original) if r.key() not in kept]
    check("every-original-file-unchanged", bool(files(original)) and not missing,
          f"{len(missing)} missing or changed, first {missing[:1]}")
    before = [r.key() for r in files(original)]
    added = sorted(r.name for r in files(written) if r.key() not in before)
    check("only-the-added-files-are-new", added == sorted(f[1].upper() for f in args.file), str(added))
    compressed = [r for r in written if r.type == "File" and r.name == COMPRESSED_VOLUME_FILE]
    check("compressed-volume-file-still-there", len(compressed) == 1 and compressed[0].subtype == "Volume image")
    return 1 if check.failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
