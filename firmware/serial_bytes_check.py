#!/usr/bin/env python3
"""Finds the driver's debug lines, byte for byte, in what a QEMU serial
device wrote to its chardev file. The harness prints every line its
debug-print peer recorded as "DEBUG-BYTES <hex>" on the debug console; the
same bytes, in the same order and as one run, must be in the device's file
(OVMF's own console output surrounds them there). The direct serial output
sends CR before each LF (--crlf); the UART writer sends the bytes as they
are. Files given with --absent must hold none of the lines. Prints one PASS
or FAIL line per check.

  serial_bytes_check.py --label NAME --debugcon LOG --device FILE [--crlf] [--absent FILE]...
  serial_bytes_check.py --label NAME --debugcon LOG --none --absent FILE...   (no line may be anywhere)"""

import argparse
import os
import sys

from helpers.pass_fail import Checks

check = Checks("")


def read(path):
    if not os.path.exists(path):
        return b""
    with open(path, "rb") as f:
        return f.read()


def recorded_lines(debugcon):
    lines = []
    for text in read(debugcon).decode("latin-1").splitlines():
        if text.startswith("DEBUG-BYTES "):
            lines.append(bytes.fromhex(text[len("DEBUG-BYTES "):].strip()))
    return lines


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--label", required=True)
    parser.add_argument("--debugcon", required=True)
    target = parser.add_mutually_exclusive_group(required=True)
    target.add_argument("--device")
    target.add_argument("--none", action="store_true", help="the image writes its lines to no serial port")
    parser.add_argument("--crlf", action="store_true")
    parser.add_argument("--absent", action="append", default=[])
    args = parser.parse_args(argv)

    lines = recorded_lines(args.debugcon)
    check(f"{args.label}/peer-recorded-driver-lines", bool(lines), f"no DEBUG-BYTES line in {args.debugcon}")
    if not lines:
        return 1
    raw = b"".join(lines)
    if args.device:
        sent = raw.replace(b"\n", b"\r\n") if args.crlf else raw
        output = read(args.device)
        found = output.count(sent)
        check(f"{args.label}/driver-lines-on-{os.path.basename(args.device)}-byte-for-byte", found == 1,
              f"{found} times in {len(output)} bytes; looked for {sent!r}")
    for path in args.absent:
        output = read(path)
        # Each line on its own, in either line ending: not a byte of the driver's text there.
        stray = [line for line in lines
                 if line.strip() and (line.strip() in output or line.replace(b"\n", b"\r\n").strip() in output)]
        check(f"{args.label}/no-driver-lines-on-{os.path.basename(path)}", not stray, f"found {stray[:1]!r}")
    return 1 if check.failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
