"""Files of the PI firmware file system (FFS), their sections and dependency
expressions: building a file, and reading one back with every check a volume
parser makes (header and data checksums, sizes, state, section layout)."""

import uuid

FILE_HEADER_SIZE = 24
SECTION_HEADER_SIZE = 4
FILE_ALIGNMENT = 8
SECTION_ALIGNMENT = 4
# 3-byte size fields: files and sections must stay below 16 MiB.
MAX_SIZE = 0xFFFFFF

# File types.
FILE_TYPE_DXE_CORE = 0x05
FILE_TYPE_DRIVER = 0x07
FILE_TYPE_FIRMWARE_VOLUME_IMAGE = 0x0B
FILE_TYPE_PAD = 0xF0

# The file types whose data is a list of sections: freeform to MM core
# standalone (raw, pad, OEM, debug and FFS types hold data of their own).
SECTIONED_FILE_TYPES = range(0x02, 0x10)

# File attributes.
ATTRIB_LARGE_FILE = 0x01
ATTRIB_DATA_ALIGNMENT_2 = 0x02
ATTRIB_DATA_ALIGNMENT = 0x38
ATTRIB_CHECKSUM = 0x40
# The file checksum of a file whose data is not checksummed.
UNCHECKED_FILE_CHECKSUM = 0xAA

# State of a complete file in a volume whose erase polarity is 1: the
# construction, header-valid and data-valid bits cleared from the erased 0xFF.
STATE_COMPLETE = 0xF8

# Section types.
SECTION_GUID_DEFINED = 0x02
SECTION_PE32 = 0x10
SECTION_USER_INTERFACE = 0x15
SECTION_DXE_DEPEX = 0x13
SECTION_FIRMWARE_VOLUME_IMAGE = 0x17

# Every defined section type: the encapsulations (compression, GUID-defined,
# disposable) and the leaves from PE32 to the MM dependency expression.
SECTION_TYPES = {0x01, 0x02, 0x03} | set(range(0x10, 0x1A)) | {0x1B, 0x1C}

# Dependency-expression opcodes.
DEPEX_BEFORE = 0x00
DEPEX_TRUE = 0x06
DEPEX_END = 0x08


class FormatError(Exception):
    """Bytes that are not what the firmware file system allows."""


def guid_bytes(text):
    """The 16 bytes of a GUID in its text form, with or without braces."""
    try:
        return uuid.UUID(text.strip().strip("{}")).bytes_le
    except ValueError as error:
        raise FormatError(f"'{text}' is not a GUID") from error


def guid_text(data):
    return str(uuid.UUID(bytes_le=bytes(data))).upper()


def checksum8(data):
    """The byte that makes the 8-bit sum of data and itself zero."""
    return (-sum(data)) & 0xFF


def align(value, alignment):
    return (value + alignment - 1) & ~(alignment - 1)


def section(section_type, body):
    size = SECTION_HEADER_SIZE + len(body)
    if size > MAX_SIZE:
        raise FormatError(f"section of type 0x{section_type:02X} too large for a 3-byte size ({size} bytes)")
    return size.to_bytes(3, "little") + bytes([section_type]) + bytes(body)


def user_interface_section(name):
    return section(SECTION_USER_INTERFACE, (name + "\0").encode("utf-16-le"))


def depex_true():
    return bytes([DEPEX_TRUE, DEPEX_END])


def depex_before(file_guid_text):
    return bytes([DEPEX_BEFORE]) + guid_bytes(file_guid_text) + bytes([DEPEX_END])


def join_sections(sections):
    """Sections one after another, each starting 4-byte aligned in the file.
    The file data starts 8-byte aligned, so alignment within the data is
    alignment within the file."""
    body = bytearray()
    for data in sections:
        body += bytes(align(len(body), SECTION_ALIGNMENT) - len(body))
        body += data
    return bytes(body)


def build_file(name_guid_text, file_type, sections, attributes=ATTRIB_CHECKSUM):
    """A complete file: header with both checksums and the complete state."""
    if attributes & (ATTRIB_LARGE_FILE | ATTRIB_DATA_ALIGNMENT | ATTRIB_DATA_ALIGNMENT_2):
        raise FormatError("large files and data alignment above 8 bytes are not built here")
    body = join_sections(sections)
    size = FILE_HEADER_SIZE + len(body)
    if size > MAX_SIZE:
        raise FormatError(f"file too large for a 3-byte size ({size} bytes)")
    return file_header(guid_bytes(name_guid_text), file_type, attributes, size, body) + body


def file_header(name, file_type, attributes, size, body):
    """The 24-byte header of a file of this size and data."""
    header = bytearray(name + bytes([0, 0, file_type, attributes]) + size.to_bytes(3, "little") + bytes([0]))
    header[16] = checksum8(header)
    header[17] = checksum8(body) if attributes & ATTRIB_CHECKSUM else UNCHECKED_FILE_CHECKSUM
    header[23] = STATE_COMPLETE
    return bytes(header)


class FfsFile:
    """One file read from bytes: its header fields and its data."""

    def __init__(self, data, offset=0, what="file"):
        self.offset = offset
        if len(data) - offset < FILE_HEADER_SIZE:
            raise FormatError(f"{what}: {len(data) - offset} bytes, shorter than a file header")
        header = data[offset:offset + FILE_HEADER_SIZE]
        self.name = bytes(header[0:16])
        self.header_checksum = header[16]
        self.file_checksum = header[17]
        self.type = header[18]
        self.attributes = header[19]
        self.size = int.from_bytes(header[20:23], "little")
        self.state = header[23]
        self.what = what
        if self.attributes & ATTRIB_LARGE_FILE:
            raise FormatError(f"{what} {self.guid}: large files (above 16 MiB) are not supported")
        if self.size < FILE_HEADER_SIZE:
            raise FormatError(f"{what} {self.guid}: size 0x{self.size:X} is smaller than its header")
        if offset + self.size > len(data):
            raise FormatError(f"{what} {self.guid}: size 0x{self.size:X} runs past the end "
                              f"(0x{len(data) - offset:X} bytes there)")
        counted = bytearray(header)
        counted[17] = 0
        counted[23] = 0
        if sum(counted) & 0xFF != 0:
            raise FormatError(f"{what} {self.guid}: wrong header checksum 0x{self.header_checksum:02X}")
        self.body = bytes(data[offset + FILE_HEADER_SIZE:offset + self.size])
        if self.attributes & ATTRIB_CHECKSUM:
            if (sum(self.body) + self.file_checksum) & 0xFF != 0:
                raise FormatError(f"{what} {self.guid}: wrong data checksum 0x{self.file_checksum:02X}")
        elif self.file_checksum != UNCHECKED_FILE_CHECKSUM:
            raise FormatError(f"{what} {self.guid}: file checksum 0x{self.file_checksum:02X} "
                              f"where an unchecked file has 0x{UNCHECKED_FILE_CHECKSUM:02X}")
        if self.state != STATE_COMPLETE:
            raise FormatError(f"{what} {self.guid}: state 0x{self.state:02X} is not a complete file "
                              f"(0x{STATE_COMPLETE:02X})")

    @property
    def guid(self):
        return guid_text(self.name)

    def data_alignment(self):
        """Alignment the file asks for its data, in bytes (8 or less: none beyond the file's own)."""
        code = (self.attributes & ATTRIB_DATA_ALIGNMENT) >> 3
        if self.attributes & ATTRIB_DATA_ALIGNMENT_2:
            return 1 << (code + 17)
        return {0: 1, 1: 16, 2: 128, 3: 512, 4: 1024, 5: 4096, 6: 32768, 7: 65536}[code]

    def sections(self):
        return parse_sections(self.body, f"{self.what} {self.guid}")

    def with_body(self, body):
        """The same file with other data: new size and both checksums."""
        size = FILE_HEADER_SIZE + len(body)
        if size > MAX_SIZE:
            raise FormatError(f"{self.what} {self.guid}: would grow to {size} bytes, past a 3-byte size")
        header = bytearray(file_header(self.name, self.type, self.attributes, size, body))
        header[23] = self.state
        return bytes(header) + body


class Section:
    def __init__(self, section_type, offset, data):
        self.type = section_type
        self.offset = offset   # of the section header within the file data
        self.data = data       # after the 4-byte header


def parse_sections(body, what):
    """Every section of a file's data, checked for size and alignment."""
    sections = []
    offset = 0
    while offset < len(body):
        if len(body) - offset < SECTION_HEADER_SIZE:
            raise FormatError(f"{what}: {len(body) - offset} bytes left after the sections, "
                              f"not a section header")
        size = int.from_bytes(body[offset:offset + 3], "little")
        section_type = body[offset + 3]
        if size == MAX_SIZE:
            raise FormatError(f"{what}: extended-size sections are not supported")
        if size < SECTION_HEADER_SIZE or offset + size > len(body):
            raise FormatError(f"{what}: section at 0x{offset:X} has size 0x{size:X}, "
                              f"outside the file's 0x{len(body):X} data bytes")
        sections.append(Section(section_type, offset, body[offset + SECTION_HEADER_SIZE:offset + size]))
        offset = align(offset + size, SECTION_ALIGNMENT)
    return sections
