"""Firmware volumes: the header (with its checksum and extended header), the
files in it, and the erased space after the last one."""

import struct

from . import ffs

SIGNATURE = b"_FVH"
SIGNATURE_OFFSET = 40
MIN_HEADER_SIZE = 56 + 8   # fixed part, then at least the block-map terminator
# File systems whose files this code reads (FFS2, FFS3 without large files).
FILE_SYSTEMS = {
    ffs.guid_bytes("8C8CE578-8A3D-4F1C-9935-896185C32DD3"): "FFSv2",
    ffs.guid_bytes("5473C07A-3DCB-4DCA-BD6F-1E9689E7349A"): "FFSv3",
}
ERASE_POLARITY = 0x00000800
ERASED = 0xFF


def checksum16_ok(header):
    words = struct.unpack_from(f"<{len(header) // 2}H", header)
    return sum(words) & 0xFFFF == 0


class Volume:
    """A firmware volume read from data at offset, with every check the
    firmware's own reader makes before it trusts the files. With
    any_file_system, a volume of another file system (a variable store) is
    checked up to its header and holds no files here."""

    def __init__(self, data, offset=0, what="volume", any_file_system=False):
        data = memoryview(data)
        self.data = data
        self.offset = offset
        self.what = f"{what} at 0x{offset:X}"
        if len(data) - offset < MIN_HEADER_SIZE:
            raise ffs.FormatError(f"{self.what}: truncated, {len(data) - offset} bytes")
        if data[offset + SIGNATURE_OFFSET:offset + SIGNATURE_OFFSET + 4] != SIGNATURE:
            raise ffs.FormatError(f"{self.what}: no volume signature")
        (self.length,) = struct.unpack_from("<Q", data, offset + 32)
        (self.attributes, self.header_length, _, self.ext_header_offset) = struct.unpack_from("<IHHH", data,
                                                                                               offset + 44)
        self.file_system = bytes(data[offset + 16:offset + 32])
        known = self.file_system in FILE_SYSTEMS
        if not known and not any_file_system:
            raise ffs.FormatError(f"{self.what}: file system {ffs.guid_text(self.file_system)} "
                                  f"is not FFSv2 or FFSv3")
        if self.header_length < MIN_HEADER_SIZE or self.header_length % 2 != 0 or self.header_length > self.length:
            raise ffs.FormatError(f"{self.what}: header length 0x{self.header_length:X} is not possible")
        if offset + self.length > len(data):
            raise ffs.FormatError(f"{self.what}: length 0x{self.length:X} runs past the end of the data "
                                  f"(0x{len(data) - offset:X} bytes there): truncated")
        if not checksum16_ok(data[offset:offset + self.header_length]):
            raise ffs.FormatError(f"{self.what}: wrong header checksum")
        if not known:
            self.files, self.free_offset = [], None
            return
        if not self.attributes & ERASE_POLARITY:
            raise ffs.FormatError(f"{self.what}: erase polarity 0 is not supported")
        first_file = self.header_length
        if self.ext_header_offset:
            if self.ext_header_offset + 20 > self.length:
                raise ffs.FormatError(f"{self.what}: extended header outside the volume")
            (ext_size,) = struct.unpack_from("<I", data, offset + self.ext_header_offset + 16)
            if ext_size < 20 or self.ext_header_offset + ext_size > self.length:
                raise ffs.FormatError(f"{self.what}: extended header size 0x{ext_size:X} is not possible")
            first_file = self.ext_header_offset + ext_size
        self.first_file = ffs.align(first_file, ffs.FILE_ALIGNMENT)
        self.files, self.free_offset = self._read_files()

    def _read_files(self):
        """The files in volume order, and the offset where erased space begins."""
        files = []
        at = self.first_file
        end = self.length
        base = self.offset
        while at + ffs.FILE_HEADER_SIZE <= end:
            header = self.data[base + at:base + at + ffs.FILE_HEADER_SIZE]
            if bytes(header) == bytes([ERASED]) * ffs.FILE_HEADER_SIZE:
                break
            found = ffs.FfsFile(self.data[base:base + end], at, f"{self.what}: file")
            files.append(found)
            at = ffs.align(at + found.size, ffs.FILE_ALIGNMENT)
        free = min(at, end)
        tail = bytes(self.data[base + free:base + end])
        if tail.count(ERASED) != len(tail):
            first = next(i for i, byte in enumerate(tail) if byte != ERASED)
            raise ffs.FormatError(f"{self.what}: bytes at 0x{free + first:X} after the last file are "
                                  f"neither a file nor erased: corrupt")
        return files, free

    def check_sections(self):
        """The sections of every file of a type made of sections: each of a
        defined type, within its file, one after another to the file's end.
        Raw, pad and OEM files hold data of their own."""
        for found in self.files:
            if found.type not in ffs.SECTIONED_FILE_TYPES:
                continue
            what = f"{self.what}: file {found.guid} at 0x{self.offset + found.offset:X}"
            for inner in ffs.parse_sections(found.body, what):
                if inner.type not in ffs.SECTION_TYPES:
                    raise ffs.FormatError(f"{what}: section at 0x{inner.offset:X} has type 0x{inner.type:02X}, "
                                          f"not a section type")

    def find(self, name):
        return next((f for f in self.files if f.name == name), None)


def find_volumes(data, step=0x1000):
    """Offsets of the volumes found at step-aligned offsets of a flash image,
    each followed by the next after its length."""
    found = []
    at = 0
    while at + MIN_HEADER_SIZE <= len(data):
        if data[at + SIGNATURE_OFFSET:at + SIGNATURE_OFFSET + 4] == SIGNATURE:
            found.append(at)
            (length,) = struct.unpack_from("<Q", data, at + 32)
            at += ffs.align(max(length, step), step) if length else step
        else:
            at += step
    return found
