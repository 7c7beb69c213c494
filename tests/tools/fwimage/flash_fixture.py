"""A small flash image laid out as OVMF lays out its own, packed here field
by field (not with the tool's code): a variable store, then the main volume
with one volume-image file whose LZMA section holds a PEI volume and a DXE
volume (DXE core, one driver, erased space), then the SEC volume ending in
the volume top file; and a reader, written the same way, of where any such
image keeps its DXE volume."""

import lzma
import struct
import uuid

FFS2 = "8C8CE578-8A3D-4F1C-9935-896185C32DD3"
LZMA_GUID = "EE4E5898-3914-4259-9D6E-DC7BD79403CF"
VARIABLE_STORE = "FFF12B8D-7696-4C8B-A985-2747075B4F50"
DXE_CORE_GUID = "D6A2CB7F-6A18-4E2F-B43B-9920A733700A"
DRIVER_GUID = "11111111-2222-3333-4444-555555555555"
PEIM_GUID = "66666666-7777-8888-9999-AAAAAAAAAAAA"
COMPRESSED_FILE_GUID = "9E21FD93-9C72-4C15-8C4B-E77F1DB2D792"
VOLUME_TOP_FILE_GUID = "1BA0062E-C779-4582-8566-336AE8F78F09"


def g(text):
    return uuid.UUID(text).bytes_le


def guid_text(data):
    return str(uuid.UUID(bytes_le=bytes(data))).upper()


def pad4(data):
    return data + bytes(-len(data) % 4)


def sect(kind, body):
    return (4 + len(body)).to_bytes(3, "little") + bytes([kind]) + body


def ffs_file(guid, kind, body, checked=True, state=0xF8):
    """Header checksum over the header with state and file checksum as 0;
    data checksum when checked, 0xAA otherwise."""
    size = 24 + len(body)
    header = bytearray(g(guid) + bytes([0, 0, kind, 0x40 if checked else 0]) + size.to_bytes(3, "little") + b"\0")
    header[16] = (-sum(header)) & 0xFF
    header[17] = (-sum(body)) & 0xFF if checked else 0xAA
    header[23] = state
    return bytes(header) + body


def volume(length, files, name=None, fs=FFS2, fill=0xFF):
    """A volume of erase polarity 1 with files 8-byte aligned from the header on."""
    block_map = struct.pack("<IIII", length // 0x1000, 0x1000, 0, 0)
    ext_offset = 0x48 if name else 0
    header = bytearray(bytes(16) + g(fs) + struct.pack("<Q", length) + b"_FVH" +
                       struct.pack("<IHHHBB", 0x0004FEFF, 0x48, 0, ext_offset, 0, 2) + block_map)
    header[50:52] = struct.pack("<H", (-sum(struct.unpack("<36H", header))) & 0xFFFF)
    data = bytearray(header)
    if name:
        data += g(name) + struct.pack("<I", 20)
    for f in files:
        data += bytes([fill]) * (-len(data) % 8)
        data += f
    assert len(data) <= length
    return bytes(data) + bytes([0xFF]) * (length - len(data))


def pe32_driver(guid, payload_size=0x200):
    image = b"MZ" + bytes((i * 7) & 0xFF for i in range(payload_size))
    return ffs_file(guid, 0x07, pad4(sect(0x13, bytes([0x06, 0x08]))) + pad4(sect(0x10, image)) +
                    sect(0x15, "Fixture\0".encode("utf-16-le")))


def dxe_volume(length=0x4000, extra=()):
    core = ffs_file(DXE_CORE_GUID, 0x05, sect(0x10, b"MZ" + bytes(0x100)))
    return volume(length, [core, pe32_driver(DRIVER_GUID)] + list(extra), name="7CB8BDC9-F8EB-4F34-AAEA-3EE4AF6516A1")


def uncompressed_data(dxe):
    pei = volume(0x2000, [ffs_file(PEIM_GUID, 0x06, sect(0x10, b"MZ" + bytes(0x80)))],
                 name="6938079B-B503-4E3D-9D24-B28337A25806")
    return pad4(sect(0x19, b"raw-before-pei")) + pad4(sect(0x17, pei)) + pad4(sect(0x19, b"raw")) + sect(0x17, dxe)


def lzma_alone(data, dict_size=1 << 20):
    stream = bytearray(lzma.compress(data, format=lzma.FORMAT_ALONE,
                                     filters=[{"id": lzma.FILTER_LZMA1, "dict_size": dict_size}]))
    stream[5:13] = struct.pack("<Q", len(data))
    return bytes(stream)


def compressed_file(data, dict_size=1 << 20):
    guided = sect(0x02, g(LZMA_GUID) + struct.pack("<HH", 0x18, 0x01) + lzma_alone(data, dict_size))
    return ffs_file(COMPRESSED_FILE_GUID, 0x0B, guided, checked=False)


def top_volume(length=0x1000):
    """The SEC volume at the top of the image: the SEC core, then the volume
    top file (raw) filling the rest, its last bytes where the reset vector is.
    Files start at 0x60 (header and extended header); the SEC core's 30
    bytes end at 0x7E, and the top file starts at 0x80."""
    sec_core = ffs_file(PEIM_GUID, 0x03, sect(0x10, b"MZ"))
    top = ffs_file(VOLUME_TOP_FILE_GUID, 0x01, bytes(i & 0xFF for i in range(length - 0x80 - 24)))
    return volume(length, [sec_core, top], name="763BED0D-DE9F-48F5-81F1-3E90E1B1A015")


def flash_image(dxe=None, main_length=0x10000):
    """The image and the offsets a test needs."""
    data = uncompressed_data(dxe if dxe is not None else dxe_volume())
    store = volume(0x2000, [], fs=VARIABLE_STORE)
    main = volume(main_length, [compressed_file(data)], name="48DB5E17-707C-472D-91CD-1613E7EF51B0")
    last = top_volume()
    return store + main + last, {"main": len(store), "file": len(store) + 0x60, "last": len(store) + len(main)}


def read_compressed(image, file_offset):
    """The uncompressed data of the volume-image file at file_offset, checked
    as the firmware checks it."""
    header = image[file_offset:file_offset + 24]
    counted = bytearray(header)
    counted[17] = counted[23] = 0
    assert sum(counted) & 0xFF == 0, "volume-image file header checksum"
    assert header[17] == 0xAA and header[23] == 0xF8
    size = int.from_bytes(header[20:23], "little")
    section_size = int.from_bytes(image[file_offset + 24:file_offset + 27], "little")
    assert section_size == size - 24, "section size fills the file"
    stream = image[file_offset + 24 + 0x18:file_offset + size]
    (declared,) = struct.unpack_from("<Q", stream, 5)
    data = lzma.decompress(stream, format=lzma.FORMAT_ALONE)
    assert declared == len(data), "real uncompressed size in the LZMA header"
    return size, data


def files(data, volume_at):
    """(offset in the volume, type, size) of each file of the volume at volume_at, up to
    the first erased header, and the offset where that erased space begins."""
    length = struct.unpack_from("<Q", data, volume_at + 32)[0]
    header_length, ext_offset = struct.unpack_from("<H2xH", data, volume_at + 48)
    at = header_length
    if ext_offset:
        at = ext_offset + struct.unpack_from("<I", data, volume_at + ext_offset + 16)[0]
    found = []
    while True:
        at += -at % 8
        header = data[volume_at + at:volume_at + at + 24]
        if at + 24 > length or header == b"\xff" * 24:
            return found, at
        size = int.from_bytes(header[20:23], "little")
        found.append((at, header[18], size))
        at += size


def locate_dxe(image):
    """For an OVMF-style image: the offset of the volume-image file whose first
    section is LZMA-compressed, the offset of the DXE volume (the one with a
    DXE core, type 0x05) in its uncompressed data, and that volume's first
    free offset."""
    compressed = []
    for volume_at in range(0, len(image) - 0x40, 0x1000):
        if image[volume_at + 40:volume_at + 44] != b"_FVH" or image[volume_at + 16:volume_at + 32] != g(FFS2):
            continue
        for at, kind, _ in files(image, volume_at)[0]:
            section = volume_at + at + 24
            if kind == 0x0B and image[section + 3] == 0x02 and image[section + 4:section + 20] == g(LZMA_GUID):
                compressed.append(volume_at + at)
    assert len(compressed) == 1, f"{len(compressed)} LZMA-compressed volume files"
    _, data = read_compressed(image, compressed[0])
    dxe = []
    at = 0
    while at + 4 <= len(data):
        size = int.from_bytes(data[at:at + 3], "little")
        if data[at + 3] == 0x17:
            found, free = files(data, at + 4)
            if any(kind == 0x05 for _, kind, _ in found):
                dxe.append((at + 4, free))
        at += size + (-size % 4)
    assert len(dxe) == 1, f"{len(dxe)} volumes with a DXE core"
    return compressed[0], dxe[0][0], dxe[0][1]
