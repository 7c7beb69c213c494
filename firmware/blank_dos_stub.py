#!/usr/bin/env python3
"""Blanks the DOS stub program of a PE image in place: the bytes between the
DOS header and the PE signature become zero.

  blank_dos_stub.py IMAGE.efi

The linker puts there a real-mode program that prints that the image cannot
run in DOS mode. No UEFI loader runs it (a loader reads e_magic and e_lfanew
alone), yet its distinct bytes cost the compressed image as much as code. The
header fields stay as the linker wrote them, so the image keeps its layout."""

import struct
import sys

DOS_HEADER_SIZE = 0x40
LFANEW_OFFSET = 0x3C


def blank_dos_stub(image: bytearray) -> None:
    if image[:2] != b"MZ":
        raise ValueError("no DOS header (MZ)")
    (pe_offset,) = struct.unpack_from("<I", image, LFANEW_OFFSET)
    if pe_offset < DOS_HEADER_SIZE or image[pe_offset:pe_offset + 4] != b"PE\0\0":
        raise ValueError(f"no PE signature at e_lfanew 0x{pe_offset:x}")
    image[DOS_HEADER_SIZE:pe_offset] = bytes(pe_offset - DOS_HEADER_SIZE)


def main(argv):
    if len(argv) != 2:
        print(__doc__, file=sys.stderr)
        return 2
    with open(argv[1], "rb") as f:
        image = bytearray(f.read())
    try:
        blank_dos_stub(image)
    except ValueError as error:
        print(f"{argv[1]}: {error}", file=sys.stderr)
        return 1
    with open(argv[1], "wb") as f:
        f.write(image)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
