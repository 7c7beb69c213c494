"""The files flash-image reads: regular files of a bounded size, read whole,
and what a file given in the wrong place is (a PE32 image or a flash image
where an FFS file belongs, an FFS file where the flash image belongs)."""

import os
import stat
import struct

from . import ffs
from .volume import find_volumes

# No flash part holds more: a larger IMAGE is not one.
MAX_IMAGE_SIZE = 64 << 20

class MisplacedInput(ffs.FormatError):
    """An input that is another of the inputs' kinds; its message names the file."""


KINDS = [
    (stat.S_ISDIR, "a directory"),
    (stat.S_ISLNK, "a symbolic link"),
    (stat.S_ISCHR, "a character device"),
    (stat.S_ISBLK, "a block device"),
    (stat.S_ISFIFO, "a FIFO"),
    (stat.S_ISSOCK, "a socket"),
]


def kind_of(mode):
    return next((name for test, name in KINDS if test(mode)), "not a regular file")


def read_input(path, what, limit):
    """The bytes of a regular file of at most limit bytes. Opened without
    blocking, so that a FIFO is refused rather than waited on."""
    try:
        fd = os.open(path, os.O_RDONLY | os.O_NONBLOCK | os.O_CLOEXEC)
    except OSError as error:
        raise ffs.FormatError(f"cannot read {what} {path}: {error.strerror}") from error
    try:
        st = os.fstat(fd)
        if not stat.S_ISREG(st.st_mode):
            raise ffs.FormatError(f"{what} {path} is {kind_of(st.st_mode)}, not a regular file")
        if st.st_size > limit:
            raise ffs.FormatError(f"{what} {path} has {st.st_size} bytes, more than the {limit} "
                                  f"(0x{limit:X}) an {what} may have")
        with os.fdopen(fd, "rb", closefd=False) as f:
            data = f.read(limit + 1)
        if len(data) > limit:
            raise ffs.FormatError(f"{what} {path} grew past {limit} bytes while read")
        return data
    except OSError as error:
        raise ffs.FormatError(f"cannot read {what} {path}: {error.strerror}") from error
    finally:
        os.close(fd)


def is_pe32(data):
    """An MZ header whose e_lfanew points at the PE signature."""
    if len(data) < 0x40 or data[:2] != b"MZ":
        return False
    (pe_offset,) = struct.unpack_from("<I", data, 0x3C)
    return data[pe_offset:pe_offset + 4] == b"PE\0\0"


def is_ffs_file(data):
    """One whole, consistent FFS file and nothing else."""
    try:
        return ffs.FfsFile(data).size == len(data)
    except ffs.FormatError:
        return False


def misplaced_image(path, data):
    """What IMAGE is instead of a flash image, when it is a file that belongs elsewhere."""
    if is_pe32(data):
        return f"{path} is a PE32 image, not a flash image; pass the flash image first, then FFS files"
    if is_ffs_file(data):
        return f"{path} is an FFS file, not a flash image; pass the flash image first, then FFS files"
    return None


def misplaced_ffs(path, data):
    """What a file given as an FFS file is instead, when it is one of the other inputs."""
    if is_pe32(data):
        root, extension = os.path.splitext(path)
        built = f"{root}.ffs" if extension.lower() == ".efi" else "the FFS file built from it"
        return f"{path} is a PE32 image, not an FFS file; pass {built}"
    volumes = find_volumes(data)
    if volumes:
        return f"{path} is a flash image (a firmware volume at 0x{volumes[0]:X}), not an FFS file"
    return None
