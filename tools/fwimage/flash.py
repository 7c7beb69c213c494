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

from . import ffs, inputs
from .volume import FILE_SYSTEMS, ERASED, Volume, find_volumes

LZMA_SECTION_GUID = ffs.guid_bytes("EE4E5898-3914-4259-9D6E-DC7BD79403CF")
# The file at the top of the last volume, whose end is the reset vector.
VOLUME_TOP_FILE_GUID = ffs.guid_bytes("1BA0062E-C779-4582-8566-336AE8F78F09")
# Bound on the compressed DXE data: what it may unpack to (no flash part's
# volumes hold more).
MAX_UNCOMPRESSED_SIZE = 256 << 20
# The smallest dictionary the coder takes, and the decoder's memory besides
# its dictionary (its probability tables and state).
LZMA_MIN_DICTIONARY = 1 << 12
LZMA_DECODER_OVERHEAD = 1 << 20
# The encoder takes about 11 bytes per byte of its dictionary: beyond OVMF's
# own 16 MiB, a larger one only costs memory (any decoder whose dictionary is
# at least the encoder's reads the data).
LZMA_MAX_ENCODER_DICTIONARY = 16 << 20

# The file types added to a DXE volume: those its dispatcher runs (driver,
# application) and those it holds for others to read (freeform, raw).
ADDED_FILE_TYPES = {0x07: "driver", 0x09: "application", 0x02: "freeform", 0x01: "raw"}
OTHER_FILE_TYPES = {0x00: "no type", 0x03: "SEC core", 0x04: "PEI core", 0x05: "DXE core", 0x06: "PEIM",
                    0x08: "combined PEIM and driver", 0x0A: "MM", 0x0B: "firmware volume image",
                    0x0C: "combined MM and DXE", 0x0D: "MM core", 0x0E: "MM standalone",
                    0x0F: "MM core standalone", ffs.FILE_TYPE_PAD: "pad"}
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
        for outer in image_volumes(self.image):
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
            volume.check_sections()
            if any(f.type == ffs.FILE_TYPE_DXE_CORE for f in volume.files):
                dxe.append((start, volume))
        if len(dxe) != 1:
            raise ffs.FormatError(f"{self.what}: {len(dxe)} volumes with a DXE core among its sections, not one")
        return dxe[0]

    def room_for_file(self):
        """Bytes the compressed volume file may take: up to the volume's end (it is the last file)."""
        return self.outer.length - self.file.offset


def image_volumes(image):
    """Every volume of a flash image, each checked: they follow one another
    from the first byte to the last, and the last ends in the volume top file
    (a cut image or a damaged header leaves a gap or loses that file). The
    FFS volumes are read with their files."""
    offsets = find_volumes(image)
    if not offsets:
        raise ffs.FormatError("no firmware volume in it: not a firmware image")
    volumes = []
    at = 0
    for offset in offsets:
        if offset != at:
            raise ffs.FormatError(f"no firmware volume at 0x{at:X}, where the {'one before ends' if at else 'image starts'} "
                                  f"(the next is at 0x{offset:X}): a damaged volume header")
        volume = Volume(image, offset, "firmware volume", any_file_system=True)
        volume.check_sections()
        volumes.append(volume)
        at = offset + volume.length
    if at != len(image):
        raise ffs.FormatError(f"no firmware volume at 0x{at:X}, where the last one ends, and 0x{len(image) - at:X} "
                              f"bytes before the image's end: a damaged volume header")
    last = volumes[-1]
    top = last.files[-1] if last.files else None
    if top is None or top.name != VOLUME_TOP_FILE_GUID or top.offset + top.size != last.length:
        raise ffs.FormatError(f"the last volume (at 0x{last.offset:X}) does not end in the volume top file "
                              f"{ffs.guid_text(VOLUME_TOP_FILE_GUID)}, the reset vector: the image is truncated "
                              f"or not a whole flash image")
    return [v for v in volumes if v.file_system in FILE_SYSTEMS]


def dictionary_for(dict_size, data_size):
    """The dictionary a coder needs for data_size bytes: no match reaches
    further back than the data's start, so a larger dictionary field (up to
    4 GiB in one byte's change) decodes and encodes the same within this."""
    return min(dict_size, max(LZMA_MIN_DICTIONARY, data_size))


def decompress(stream, what):
    if len(stream) < LZMA_HEADER_SIZE:
        raise ffs.FormatError(f"{what}: {len(stream)} bytes of LZMA data, shorter than its header")
    (dict_size,) = struct.unpack_from("<I", stream, 1)
    (size,) = struct.unpack_from("<Q", stream, 5)
    if size > MAX_UNCOMPRESSED_SIZE:
        raise ffs.FormatError(f"{what}: the LZMA header says 0x{size:X} bytes, more than the "
                              f"0x{MAX_UNCOMPRESSED_SIZE:X} a flash image's volumes unpack to")
    # The decoder gets the dictionary the declared size needs, and no memory beyond it.
    dictionary = dictionary_for(dict_size, size)
    bounded = bytes(stream[:1]) + struct.pack("<I", dictionary) + bytes(stream[5:])
    try:
        decoder = lzma.LZMADecompressor(format=lzma.FORMAT_ALONE,
                                        memlimit=max(dictionary, LZMA_MIN_DICTIONARY) + LZMA_DECODER_OVERHEAD)
        data = decoder.decompress(bounded, max_length=size + 1)
    except lzma.LZMAError as error:
        raise ffs.FormatError(f"{what}: the LZMA data does not decompress ({error}): corrupt") from error
    except MemoryError as error:
        raise ffs.FormatError(f"{what}: not enough memory to decompress its LZMA data") from error
    if size != len(data) or not decoder.eof:
        raise ffs.FormatError(f"{what}: the LZMA header says 0x{size:X} bytes, the data gives "
                              f"{'more' if len(data) > size else f'0x{len(data):X}'}")
    return bytes(stream[:5]), data


def compress(properties, data, what):
    """LZMA "alone" data with the original's properties and the real size in
    the header (the encoder writes "size unknown" there). The encoder's
    dictionary is what the data needs, at most LZMA_MAX_ENCODER_DICTIONARY;
    the header keeps the original's field, which is at least that."""
    lc_lp_pb = properties[0]
    dict_size = struct.unpack_from("<I", properties, 1)[0]
    options = {
        "id": lzma.FILTER_LZMA1,
        "preset": 6,
        "lc": lc_lp_pb % 9,
        "lp": (lc_lp_pb // 9) % 5,
        "pb": lc_lp_pb // 45,
        "dict_size": min(dictionary_for(dict_size, len(data)), LZMA_MAX_ENCODER_DICTIONARY),
    }
    try:
        stream = bytearray(lzma.compress(data, format=lzma.FORMAT_ALONE, filters=[options]))
    except lzma.LZMAError as error:
        raise ffs.FormatError(f"{what}: its LZMA properties (byte 0x{lc_lp_pb:02X}, dictionary size 0x{dict_size:X}) "
                              f"decompress but cannot compress again ({error})") from error
    except MemoryError as error:
        raise ffs.FormatError(f"{what}: not enough memory to compress its data again with a dictionary of "
                              f"0x{dict_size:X} bytes") from error
    stream[1:5] = struct.pack("<I", dict_size)
    stream[5:LZMA_HEADER_SIZE] = struct.pack("<Q", len(data))
    return bytes(stream)


def check_new_file(label, data):
    """The file as a volume will hold it: one complete, consistent FFS file
    of a type a DXE volume dispatches or holds."""
    try:
        added = ffs.FfsFile(data, 0, label)
        if added.size != len(data):
            raise ffs.FormatError(f"{label} {added.guid}: size field 0x{added.size:X}, but the file has "
                                  f"0x{len(data):X} bytes")
    except ffs.FormatError as error:
        misplaced = inputs.misplaced_ffs(label, data)
        if misplaced:
            raise inputs.MisplacedInput(misplaced) from error
        raise
    if added.type not in ADDED_FILE_TYPES:
        kinds = ", ".join(f"{name} (0x{code:02X})" for code, name in ADDED_FILE_TYPES.items())
        raise ffs.FormatError(f"{label} {added.guid}: type 0x{added.type:02X} "
                              f"({OTHER_FILE_TYPES.get(added.type, 'not defined')}) is not one a DXE volume "
                              f"dispatches or holds; files added are of type {kinds}")
    if added.name == bytes([ERASED]) * 16:
        raise ffs.FormatError(f"{label}: the name {added.guid} is erased flash, not a file name")
    if added.data_alignment() > ffs.FILE_ALIGNMENT:
        raise ffs.FormatError(f"{label} {added.guid}: asks for {added.data_alignment()}-byte data alignment; "
                              f"files are added {ffs.FILE_ALIGNMENT}-byte aligned only")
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

    stream = compress(located.properties, bytes(volume), located.what)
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
