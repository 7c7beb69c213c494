#!/usr/bin/env python3
"""Builds the FFS file of a DXE driver image: type DRIVER, sections DXE_DEPEX,
PE32 and USER_INTERFACE, both checksums, state complete.

  make_ffs.py --pe32 IMAGE.efi --name NAME (--guid GUID | --guid-header FILE SYMBOL)
              (--depex-true | --depex-before GUID | --depex-before-header FILE SYMBOL)
              -o OUT.ffs [--depex-output OUT.depex]

--guid-header reads the GUID from a C++ header's constant
`inline constexpr EFI_GUID SYMBOL = {0x..., 0x..., 0x..., {0x.., ...}};`, so that
the driver's own definition is the only place its file GUID is written."""

import argparse
import os
import re
import sys

from tools.fwimage import ffs

GUID_CONSTANT = r"EFI_GUID\s+{symbol}\s*=\s*\{{\s*0x([0-9A-Fa-f]{{1,8}})\s*,\s*0x([0-9A-Fa-f]{{1,4}})\s*,\s*" \
                r"0x([0-9A-Fa-f]{{1,4}})\s*,\s*\{{([^}}]*)\}}\s*\}}"


def guid_from_header(path, symbol):
    with open(path, encoding="utf-8") as f:
        text = f.read()
    match = re.search(GUID_CONSTANT.format(symbol=re.escape(symbol)), text)
    if not match:
        raise ffs.FormatError(f"{path}: no EFI_GUID constant {symbol}")
    tail = [int(byte, 16) for byte in re.findall(r"0x([0-9A-Fa-f]{1,2})", match.group(4))]
    if len(tail) != 8:
        raise ffs.FormatError(f"{path}: {symbol} has {len(tail)} bytes in its last part, not 8")
    data1, data2, data3 = (int(match.group(i), 16) for i in (1, 2, 3))
    return f"{data1:08X}-{data2:04X}-{data3:04X}-{tail[0]:02X}{tail[1]:02X}-" + "".join(f"{b:02X}" for b in tail[2:])


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--pe32", required=True, help="the driver image")
    parser.add_argument("--name", required=True, help="text of the USER_INTERFACE section")
    guid = parser.add_mutually_exclusive_group(required=True)
    guid.add_argument("--guid", help="the file's name GUID")
    guid.add_argument("--guid-header", nargs=2, metavar=("FILE", "SYMBOL"))
    depex = parser.add_mutually_exclusive_group(required=True)
    depex.add_argument("--depex-true", action="store_true", help="dispatch as soon as the DXE core can")
    depex.add_argument("--depex-before", metavar="GUID", help="dispatch just before the file GUID")
    depex.add_argument("--depex-before-header", nargs=2, metavar=("FILE", "SYMBOL"))
    parser.add_argument("-o", "--output", required=True)
    parser.add_argument("--depex-output", help="also write the dependency expression's bytes alone here")
    args = parser.parse_args(argv)
    try:
        name = args.guid or guid_from_header(*args.guid_header)
        if args.depex_true:
            expression = ffs.depex_true()
        else:
            expression = ffs.depex_before(args.depex_before or guid_from_header(*args.depex_before_header))
        with open(args.pe32, "rb") as f:
            image = f.read()
        if image[:2] != b"MZ":
            raise ffs.FormatError(f"{args.pe32} is not a PE32 image")
        data = ffs.build_file(name, ffs.FILE_TYPE_DRIVER, [
            ffs.section(ffs.SECTION_DXE_DEPEX, expression),
            ffs.section(ffs.SECTION_PE32, image),
            ffs.user_interface_section(args.name),
        ])
    except (OSError, ffs.FormatError) as error:
        print(f"make_ffs: error: {error}", file=sys.stderr)
        return 1
    with open(args.output, "wb") as f:
        f.write(data)
    if args.depex_output:
        with open(args.depex_output, "wb") as f:
            f.write(expression)
    print(f"{args.output}: {name} {args.name}, 0x{len(data):X} bytes")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
