"""Adding FFS files to the DXE volume of an OVMF-style flash image.

Such an image keeps its DXE volume LZMA-compressed: a volume-image file in
one of the flash image's volumes holds a GUID-defined section (LZMA) whose
data, uncompressed, is a list of sections, among them the firmware-volume
image sections of the PEI and the DXE volume. Adding a file means: append it
at the first free 8-byte-aligned offset of the DXE volume, compress the whole
data again, and put the new section size, file size and checksums into the
headers around it. Nothing else in the image changes."""

import lzma
import struct

from fwimage import ffs
from fwimage.volume import FILE_SYSTEMS, ERASED, Volume, find_volumes

LZMA_SECTION_GUID = ffs.guid_bytes("EE4E5898-3914-4259-9D6E-DC7BD79403CF")
GUID_DEFINED_HEADER_SIZE = ffs.SECTION_HEADER_SIZE + 16 + 2 + 2
# LZMA "alone" data: 5 property bytes, the uncompressed size, the stream.
LZMA_HEADER_SIZE = 13


class CompressedVolumes:
    """Where the compressed DXE volume lies in a flash image, and its data."""

    def __init__(self, image):
        self.image = image
        self.outer, self.file = self._find_compressed_file()
        # The file is rewritten in place, grown or shrunk, with erased space
        # after it: a file behind it would be overwritten or cut off.
        if any(f.offset > self.file.offset for f in self.outer.files):
            raise ffs.FormatError(f"{self.what}: the compressed volume file is not the last file in its volume "
                                  f"(at 0x{self.outer.offset:X}); a file after it would be lost")
        self.sections = self.file.sections()
        guided = self.sections[0]
        self.guided_header = guided.data[:self.data_offset - ffs.SECTION_HEADER_SIZE]
        stream = guided.data[self.data_offset - ffs.SECTION_HEADER_SIZE:]
        self.after_guided = self.file.body[ffs.align(guided.offset + ffs.SECTION_HEADER_SIZE + len(guided.data),
                                                    ffs.SECTION_ALIGNMENT):]
        self.properties, self.uncompressed = decompress(stream, self.what)
        self.dxe_section_offset, self.dxe = self._find_dxe_volume()

    @property
    def what(self):
        return f"compressed volume file {self.file.guid}"

    def _find_compressed_file(self):
        found = []
        offsets = find_volumes(self.image)
        if not offsets:
            raise ffs.FormatError("no firmware volume in it: not a firmware image")
        for at in offsets:
            if bytes(self.image[at + 16:at + 32]) not in FILE_SYSTEMS:
                continue   # a variable store or another non-FFS volume
            outer = Volume(self.image, at, "firmware volume")
            for candidate in outer.files:
                if candidate.type != ffs.FILE_TYPE_FIRMWARE_VOLUME_IMAGE:
                    continue
                sections = candidate.sections()
                if sections and sections[0].type == ffs.SECTION_GUID_DEFINED and \
                        bytes(sections[0].data[:16]) == LZMA_SECTION_GUID:
                    found.append((outer, candidate))
        if not found:
            raise ffs.FormatError("no volume file with an LZMA-compressed section in its firmware volumes: "
                                  "not an OVMF-style flash image")
        if len(found) > 1:
            raise ffs.FormatError(f"{len(found)} LZMA-compressed volume files: which one holds the DXE "
                                  f"volume is not clear")
        return found[0]

    @property
    def data_offset(self):
        guided = self.sections[0]
        size = ffs.SECTION_HEADER_SIZE + len(guided.data)
        if size < GUID_DEFINED_HEADER_SIZE:
            raise ffs.FormatError(f"{self.what}: GUID-defined section of 0x{size:X} bytes, shorter than its "
                                  f"0x{GUID_DEFINED_HEADER_SIZE:X}-byte header")
        (offset,) = struct.unpack_from("<H", guided.data, 16)
        if offset < GUID_DEFINED_HEADER_SIZE or offset > ffs.SECTION_HEADER_SIZE + len(guided.data):
            raise ffs.FormatError(f"{self.what}: GUID-defined section data offset 0x{offset:X} is not possible")
        return offset

    def _find_dxe_volume(self):
        """The volume among the uncompressed sections that holds the DXE core."""
        sections = ffs.parse_sections(self.uncompressed, f"{self.what}, uncompressed")
        dxe = []
        for inner in sections:
            if inner.type != ffs.SECTION_FIRMWARE_VOLUME_IMAGE:
                continue
            start = inner.offset + ffs.SECTION_HEADER_SIZE
            volume = Volume(self.uncompressed[:start + len(inner.data)], start, "compressed volume")
            if any(f.type == ffs.FILE_TYPE_DXE_CORE for f in volume.files):
                dxe.append((start, volume))
        if len(dxe) != 1:
            raise ffs.FormatError(f"{self.what}: {len(dxe)} volumes with a DXE core among its sections, not one")
        return dxe[0]

    def room_for_file(self):
        """Bytes the compressed volume file may take: up to the volume's end (it is the last file)."""
        return self.outer.length - self.file.offset


def decompress(stream, what):
    if len(stream) < LZMA_HEADER_SIZE:
        raise ffs.FormatError(f"{what}: {len(stream)} bytes of LZMA data, shorter than its header")
    (size,) = struct.unpack_from("<Q", stream, 5)
    try:
        data = lzma.decompress(bytes(stream), format=lzma.FORMAT_ALONE)
    except lzma.LZMAError as error:
        raise ffs.FormatError(f"{what}: the LZMA data does not decompress ({error}): corrupt") from error
    if size != len(data):
        raise ffs.FormatError(f"{what}: the LZMA header says 0x{size:X} bytes, the data gives 0x{len(data):X}")
    return bytes(stream[:5]), data


def compress(properties, data):
    """LZMA "alone" data with the original's properties and the real size in
    the header (the encoder writes "size unknown" there)."""
    lc_lp_pb = properties[0]
    options = {
        "id": lzma.FILTER_LZMA1,
        "preset": 6,
        "lc": lc_lp_pb % 9,
        "lp": (lc_lp_pb // 9) % 5,
        "pb": lc_lp_pb // 45,
        "dict_size": struct.unpack_from("<I", properties, 1)[0],
    }
    stream = bytearray(lzma.compress(data, format=lzma.FORMAT_ALONE, filters=[options]))
    stream[5:LZMA_HEADER_SIZE] = struct.pack("<Q", len(data))
    return bytes(stream)


def check_new_file(label, data):
    """The file as a volume will hold it: one complete, consistent FFS file."""
    added = ffs.FfsFile(data, 0, label)
    if added.size != len(data):
        raise ffs.FormatError(f"{label} {added.guid}: size field 0x{added.size:X}, but the file has "
                              f"0x{len(data):X} bytes")
    if added.data_alignment() > ffs.FILE_ALIGNMENT:
        raise ffs.FormatError(f"{label} {added.guid}: asks for {added.data_alignment()}-byte data alignment; "
                              f"files are added {ffs.FILE_ALIGNMENT}-byte aligned only")
    if added.type == ffs.FILE_TYPE_PAD:
        raise ffs.FormatError(f"{label}: a pad file")
    added.sections()
    return added


def add_files(image, new_files):
    """A copy of image with each (label, bytes) FFS file appended to the DXE
    volume, and one line per step for the user."""
    located = CompressedVolumes(image)
    dxe = located.dxe
    checked = []
    names = {f.name for f in dxe.files if f.type != ffs.FILE_TYPE_PAD}
    for label, data in new_files:
        added = check_new_file(label, data)
        if added.name in names:
            raise ffs.FormatError(f"{label}: file GUID {added.guid} is already in the DXE volume")
        names.add(added.name)
        checked.append((label, added, data))

    volume = bytearray(located.uncompressed)
    report = []
    at = dxe.free_offset
    for label, added, data in checked:
        at = ffs.align(at, ffs.FILE_ALIGNMENT)
        if at + len(data) > dxe.length:
            raise ffs.FormatError(f"{label}: not enough room in the DXE volume: 0x{len(data):X} bytes needed "
                                  f"at 0x{at:X}, 0x{max(dxe.length - at, 0):X} free")
        start = located.dxe_section_offset + at
        volume[start:start + len(data)] = data
        report.append(f"{label}: file {added.guid} (type 0x{added.type:02X}, 0x{len(data):X} bytes) "
                      f"at offset 0x{at:X} of the DXE volume")
        at += len(data)

    stream = compress(located.properties, bytes(volume))
    guided = ffs.section(ffs.SECTION_GUID_DEFINED, bytes(located.guided_header) + stream)
    body = ffs.join_sections([guided] + ([bytes(located.after_guided)] if located.after_guided else []))
    new_file = located.file.with_body(body)
    room = located.room_for_file()
    if len(new_file) > room:
        raise ffs.FormatError(f"not enough room in the firmware volume at 0x{located.outer.offset:X} for the "
                              f"compressed volume file: 0x{len(new_file):X} bytes, 0x{room:X} available")

    output = bytearray(image)
    file_start = located.outer.offset + located.file.offset
    erased_end = file_start + min(room, ffs.align(max(located.file.size, len(new_file)), ffs.FILE_ALIGNMENT))
    output[file_start:erased_end] = bytes([ERASED]) * (erased_end - file_start)
    output[file_start:file_start + len(new_file)] = new_file
    report.append(f"compressed volume file {located.file.guid}: 0x{located.file.size:X} -> "
                  f"0x{len(new_file):X} bytes (0x{room - len(new_file):X} left in its volume)")

    verify(bytes(output), checked)
    return bytes(output), report


def verify(output, checked):
    """Reads the written image back as the firmware would: every added file
    in the DXE volume with its own bytes."""
    located = CompressedVolumes(output)
    for label, added, data in checked:
        dxe = located.dxe
        found = dxe.find(added.name)
        if found is None or dxe.data[dxe.offset + found.offset:dxe.offset + found.offset + found.size] != data:
            raise ffs.FormatError(f"{label}: not read back from the written image")
