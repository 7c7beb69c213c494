"""flash-image run as a program: what it writes into the DXE volume, what it
leaves alone, and every input it must refuse (message, status 1, no output,
input unchanged)."""

import fcntl
import hashlib
import os
import shutil
import signal
import socket
import stat
import subprocess
import sys
import tempfile
import time
import unittest

import flash_fixture as fx

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", "..", ".."))
from helpers import test_guard  # noqa: E402

test_guard.use_temporary_root("flash-image-tests-")

TOOL = os.path.join(ROOT, "tools", "flash-image")
OVMF = os.environ.get("OVMF_FD", "/usr/share/ovmf/OVMF.fd")
NEW_GUID = "0F0E0D0C-0B0A-0908-0706-050403020100"
SECOND_GUID = "A0A1A2A3-B0B1-C0C1-D0D1-D2D3D4D5D6D7"


def pad4(data):
    return data + bytes(-len(data) % 4)


def digest(path):
    with open(path, "rb") as f:
        return hashlib.sha256(f.read()).hexdigest()


class FlashImageTest(test_guard.GuardedTestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="flash-image-test-")
        self.addCleanup(shutil.rmtree, self.dir)

    def path(self, name):
        return os.path.join(self.dir, name)

    def write(self, name, data):
        with open(self.path(name), "wb") as f:
            f.write(data)
        return self.path(name)

    def run_tool(self, *args):
        return subprocess.run([sys.executable, TOOL, *args], capture_output=True, text=True, check=False)

    def refuse(self, image, ffs_paths, message, output=None):
        """The tool must fail with status 1 and message, write no output and change no input."""
        output = output or self.path("out.fd")
        inputs = [p for p in [image] + list(ffs_paths) + [output] if os.path.isfile(p)]
        before = {p: digest(p) for p in inputs}
        result = self.run_tool(image, *ffs_paths, "-o", output)
        self.assertEqual(result.returncode, 1, result.stderr)
        self.assertIn("flash-image: error: ", result.stderr)
        self.assertIn(message, result.stderr)
        self.assertEqual(result.stdout, "")
        if output not in inputs:
            self.assertFalse(os.path.exists(output), "an output file was written")
        self.assertEqual({p: digest(p) for p in inputs}, before, "an input changed")
        self.assertEqual([n for n in os.listdir(os.path.dirname(output)) if n.startswith(".flash-image-")], [])
        return result


class AddsFiles(FlashImageTest):
    def check_added(self, image, offsets, files, dxe_start, dxe_free):
        """Each file at its 8-byte-aligned offset of the DXE volume (which
        starts at dxe_start of the data), and every other byte as before,
        inside the compressed data and outside it."""
        source = self.write("in.fd", image)
        paths = [self.write(f"f{i}.ffs", data) for i, data in enumerate(files)]
        result = self.run_tool(source, *paths, "-o", self.path("out.fd"))
        self.assertEqual(result.returncode, 0, result.stderr)
        with open(self.path("out.fd"), "rb") as f:
            out = f.read()
        self.assertEqual(len(out), len(image))
        old_size, old_data = fx.read_compressed(image, offsets["file"])
        new_size, new_data = fx.read_compressed(out, offsets["file"])
        expected = bytearray(old_data)
        at = dxe_free
        for data in files:
            at += -at % 8
            start = dxe_start + at
            self.assertEqual(expected[start:start + len(data)], b"\xff" * len(data), "over erased space only")
            expected[start:start + len(data)] = data
            at += len(data)
        self.assertEqual(new_data, bytes(expected))
        # Outside the file: the same bytes, and erased space where it shrank.
        self.assertEqual(out[:offsets["file"]], image[:offsets["file"]])
        tail = offsets["file"] + max(old_size, new_size)
        self.assertEqual(out[tail:], image[tail:])
        self.assertEqual(out[offsets["file"] + new_size:tail], b"\xff" * (tail - offsets["file"] - new_size))
        return result.stdout, new_data

    def test_two_files_into_the_fixture(self):
        image, offsets = fx.flash_image()
        dxe_start = fx.uncompressed_data(fx.dxe_volume()).index(fx.dxe_volume())
        # The driver ends the files: header and extended header (0x60), the
        # DXE core (0x11E bytes, then 2 bytes to realign), the driver.
        free = 0x60 + 0x11E + 2 + len(fx.pe32_driver(fx.DRIVER_GUID))
        # The fixture's reader, which the test of Debian's image relies on,
        # finds the same (free space from the next 8-byte boundary on).
        self.assertEqual(fx.locate_dxe(image), (offsets["file"], dxe_start, free + -free % 8))
        first = fx.pe32_driver(NEW_GUID, 0x101)   # an odd size: the second file is realigned
        second = fx.pe32_driver(SECOND_GUID, 0x40)
        stdout, _ = self.check_added(image, offsets, [first, second], dxe_start, free)
        self.assertIn(f"file {NEW_GUID} (type 0x07, 0x{len(first):X} bytes) at offset 0x", stdout)
        self.assertIn(f"file {SECOND_GUID}", stdout)
        self.assertIn("wrote ", stdout)

    def test_a_file_that_exactly_fills_the_free_space(self):
        image, offsets = fx.flash_image()
        _, dxe_start, free = fx.locate_dxe(image)
        exact = fx.ffs_file(NEW_GUID, 0x07, fx.sect(0x10, b"MZ" + bytes(0x4000 - free - 24 - 6)))
        self.assertEqual(free + len(exact), 0x4000, "the file ends where the DXE volume does")
        self.check_added(image, offsets, [exact], dxe_start, free)

    def test_every_type_a_dxe_volume_takes(self):
        image, offsets = fx.flash_image()
        _, dxe_start, free = fx.locate_dxe(image)
        files = [fx.ffs_file(f"0F0E0D0C-0B0A-0908-0706-0504030201{kind:02X}", kind, fx.sect(0x19, bytes([kind])))
                 for kind in (0x01, 0x02, 0x07, 0x09)]
        stdout, _ = self.check_added(image, offsets, files, dxe_start, free)
        for kind in (0x01, 0x02, 0x07, 0x09):
            self.assertIn(f"(type 0x{kind:02X}, 0x1D bytes)", stdout)

    def test_driver_into_debians_ovmf(self):
        self.assertTrue(os.path.exists(OVMF), f"{OVMF} missing (Debian package ovmf, scripts/install-packages)")
        with open(OVMF, "rb") as f:
            image = f.read()
        # Where this image (Debian's, or the one OVMF_FD names) keeps its DXE
        # volume, read by the fixture, not by the tool.
        file_at, dxe_start, dxe_free = fx.locate_dxe(image)
        driver = fx.pe32_driver(NEW_GUID, 0x3C00)
        _, data = self.check_added(image, {"file": file_at}, [driver], dxe_start, dxe_free)
        self.assertEqual(len(data), len(fx.read_compressed(image, file_at)[1]))


class RefusesBadInput(FlashImageTest):
    def setUp(self):
        super().setUp()
        self.image, self.offsets = fx.flash_image()
        self.good = self.write("good.ffs", fx.pe32_driver(NEW_GUID))

    def with_main_volume(self, files):
        """The fixture image with its main volume holding these files instead."""
        main = fx.volume(0x10000, files, name="48DB5E17-707C-472D-91CD-1613E7EF51B0")
        return self.write("in.fd", self.image[:self.offsets["main"]] + main + self.image[self.offsets["last"]:])

    def corrupted(self, offset, value=None, data=None):
        image = bytearray(data if data is not None else self.image)
        image[offset] = value if value is not None else image[offset] ^ 0x5A
        return bytes(image)

    def corrupt(self, offset, value=None, data=None):
        return self.write("in.fd", self.corrupted(offset, value, data))

    def test_not_a_firmware_image(self):
        for name, data in [("empty", b""), ("text", b"not a firmware image\n" * 400), ("zeros", bytes(0x20000))]:
            with self.subTest(name):
                self.refuse(self.write("in.fd", data), [self.good], "no firmware volume in it: not a firmware image")

    def test_image_without_a_compressed_volume(self):
        store = fx.volume(0x2000, [], fs=fx.VARIABLE_STORE)
        plain = fx.volume(0x4000, [fx.pe32_driver(fx.DRIVER_GUID)])
        self.refuse(self.write("in.fd", store + plain + fx.top_volume()), [self.good], "not an OVMF-style flash image")

    def test_truncated_volume(self):
        self.refuse(self.write("in.fd", self.image[:self.offsets["main"] + 0x8000]), [self.good], "truncated")

    def test_corrupt_volumes(self):
        file_at = self.offsets["file"]
        stream_at = file_at + 24 + 0x18
        cases = [
            ("main volume header", self.offsets["main"], "wrong header checksum"),
            # The high byte of the first word: a sum of bytes, or of words cut to 8 bits, misses it.
            ("main volume header byte 1", self.offsets["main"] + 1, "wrong header checksum"),
            ("compressed file header", file_at + 20, "wrong header checksum"),
            ("compressed file state", file_at + 23, "is not a complete file"),
            ("lzma stream", stream_at + 40, "does not decompress"),
            ("lzma size", stream_at + 12, "more than the 0x10000000 a flash image's volumes unpack to"),
            ("bytes after the last file", self.offsets["last"] - 8, "neither a file nor erased"),
        ]
        for name, offset, message in cases:
            with self.subTest(name):
                self.refuse(self.corrupt(offset), [self.good], message)

    def test_lzma_size_unknown(self):
        image = bytearray(self.image)
        stream_at = self.offsets["file"] + 24 + 0x18
        image[stream_at + 5:stream_at + 13] = b"\xff" * 8
        self.refuse(self.write("in.fd", bytes(image)), [self.good], "the LZMA header says 0xFFFFFFFFFFFFFFFF bytes")

    def test_corrupt_dxe_volume_inside_the_compressed_data(self):
        data = bytearray(fx.uncompressed_data(fx.dxe_volume()))
        dxe_at = data.index(fx.dxe_volume())
        data[dxe_at + 0x60 + 16] ^= 0xFF   # the DXE core file's header checksum
        self.refuse(self.with_main_volume([fx.compressed_file(bytes(data))]), [self.good], "wrong header checksum")

    def test_guid_defined_section_shorter_than_its_header(self):
        # The LZMA GUID, then none or one byte of the data offset and attributes.
        for tail in [b"", b"\x18"]:
            with self.subTest(bytes=16 + len(tail)):
                guided = fx.sect(0x02, fx.g(fx.LZMA_GUID) + tail)
                short = fx.ffs_file(fx.COMPRESSED_FILE_GUID, 0x0B, guided, checked=False)
                self.refuse(self.with_main_volume([short]), [self.good],
                            f"GUID-defined section of 0x{len(guided):X} bytes, shorter than its 0x18-byte header")

    def test_file_after_the_compressed_file(self):
        # Rewriting the compressed file in place would cut the file behind it off.
        compressed = fx.compressed_file(fx.uncompressed_data(fx.dxe_volume()))
        behind = fx.pe32_driver(fx.PEIM_GUID)
        self.refuse(self.with_main_volume([compressed, behind]), [self.good],
                    "the compressed volume file is not the last file in its volume")

    def test_bad_ffs_files(self):
        good = fx.pe32_driver(NEW_GUID)
        wrong_header = bytearray(good)
        wrong_header[16] ^= 1
        wrong_data = bytearray(good)
        wrong_data[40] ^= 1
        wrong_unchecked = bytearray(fx.ffs_file(NEW_GUID, 0x07, fx.sect(0x10, b"MZ"), checked=False))
        wrong_unchecked[17] = 0xAB
        longer = bytearray(good)
        longer[20:23] = (len(good) + 8).to_bytes(3, "little")
        longer[16] = 0
        longer[16] = (-(sum(longer[:24]) - longer[17] - longer[23])) & 0xFF
        cases = [
            ("wrong header checksum", bytes(wrong_header), "wrong header checksum"),
            ("wrong data checksum", bytes(wrong_data), "wrong data checksum"),
            ("unchecked file without 0xAA", bytes(wrong_unchecked), "where an unchecked file has 0xAA"),
            ("size past the end", bytes(longer), "runs past the end"),
            ("trailing bytes", good + bytes(8), "but the file has"),
            ("shorter than a header", good[:20], "shorter than a file header"),
            ("state not complete", fx.ffs_file(NEW_GUID, 0x07, fx.sect(0x10, b"MZ"), state=0xFC),
             "is not a complete file"),
            ("section past the file", fx.ffs_file(NEW_GUID, 0x07, b"\x40\x00\x00\x10" + bytes(8)),
             "outside the file's"),
        ]
        source = self.write("in.fd", self.image)
        for name, data, message in cases:
            with self.subTest(name):
                self.refuse(source, [self.write("bad.ffs", data)], message)

    def test_guid_already_in_the_volume(self):
        source = self.write("in.fd", self.image)
        present = self.write("present.ffs", fx.pe32_driver(fx.DRIVER_GUID))
        self.refuse(source, [present], f"file GUID {fx.DRIVER_GUID} is already in the DXE volume")
        self.refuse(source, [self.good, self.good], f"file GUID {NEW_GUID} is already in the DXE volume")

    def test_not_enough_room_in_the_dxe_volume(self):
        source = self.write("in.fd", self.image)
        big = self.write("big.ffs", fx.pe32_driver(NEW_GUID, 0x4000))
        self.refuse(source, [big], "not enough room in the DXE volume")
        _, _, free = fx.locate_dxe(self.image)
        one_more = fx.ffs_file(NEW_GUID, 0x07, fx.sect(0x10, b"MZ" + bytes(0x4000 - free - 24 - 6 + 1)))
        self.refuse(source, [self.write("one-more.ffs", one_more)],
                    f"not enough room in the DXE volume: 0x{0x4000 - free + 1:X} bytes needed at 0x{free:X}, "
                    f"0x{0x4000 - free:X} free")

    def test_not_enough_room_for_the_grown_compressed_file(self):
        image, _ = fx.flash_image(dxe=fx.dxe_volume(0x20000), main_length=0x2000)
        noise = bytes(hashlib.sha256(bytes([i & 0xFF, i >> 8])).digest()[0] for i in range(0x2000))
        incompressible = fx.ffs_file(NEW_GUID, 0x07, fx.sect(0x10, b"MZ" + noise))
        self.refuse(self.write("in.fd", image), [self.write("noise.ffs", incompressible)],
                    "not enough room in the firmware volume at 0x2000 for the compressed volume file")

    def test_output_naming_an_input(self):
        source = self.write("in.fd", self.image)
        os.symlink(source, self.path("link.fd"))
        self.refuse(source, [self.good], "must not be overwritten", output=source)
        self.refuse(source, [self.good], "must not be overwritten", output=self.path("link.fd"))
        self.refuse(source, [self.good], "must not be overwritten", output=self.good)

    def test_every_volume_is_checked(self):
        last = self.offsets["last"]
        sec_only = fx.volume(0x1000, [fx.ffs_file(fx.PEIM_GUID, 0x03, fx.sect(0x10, b"MZ"))])
        cases = [
            ("cut before the SEC volume", self.image[:last], "does not end in the volume top file"),
            ("SEC volume signature", self.corrupted(last + 40), f"no firmware volume at 0x{last:X}, where the last one ends"),
            ("SEC volume header checksum", self.corrupted(last + 44), "wrong header checksum"),
            ("SEC core file header", self.corrupted(last + 0x60 + 16), "wrong header checksum"),
            ("top file data", self.corrupted(len(self.image) - 1), "wrong data checksum"),
            ("SEC volume without the top file", self.image[:last] + sec_only, "does not end in the volume top file"),
            ("variable store signature", self.corrupted(40), "no firmware volume at 0x0, where the image starts"),
            ("variable store header checksum", self.corrupted(44), "wrong header checksum"),
            ("bytes after the last volume", self.image + bytes(0x1000), "0x1000 bytes before the image's end"),
        ]
        for name, data, message in cases:
            with self.subTest(name):
                self.refuse(self.write("in.fd", data), [self.good], message)

    def test_debians_volumes_outside_the_dxe_volume(self):
        self.assertTrue(os.path.exists(OVMF), f"{OVMF} missing (Debian package ovmf, scripts/install-packages)")
        with open(OVMF, "rb") as f:
            image = f.read()
        file_at, _, _ = fx.locate_dxe(image)
        dictionary_top = file_at + 24 + 0x18 + 4
        last = len(image) - 0x34000   # the SEC volume (its length in Debian's image)
        self.assertEqual(image[last + 40:last + 44], b"_FVH")
        # The SEC core (the SEC volume's first file, unchecked data) holds its
        # PE32 section first: a size byte changed runs its sections off their file.
        sec_core = last + 0x78
        self.assertEqual(image[sec_core + 18], 0x03)
        cases = [
            ("cut before the SEC volume", image[:last], "does not end in the volume top file"),
            ("SEC volume signature", self.corrupted(last + 40, data=image), "a damaged volume header"),
            ("SEC core section size", self.corrupted(sec_core + 25, image[sec_core + 25] & 0x7F, image),
             f"firmware volume at 0x{last:X}: file {fx.guid_text(image[sec_core:sec_core + 16])} at "
             f"0x{sec_core:X}: section at 0x"),
        ]
        for name, data, message in cases:
            with self.subTest(name):
                self.refuse(self.write("in.fd", data), [self.good], message)

    def test_debians_image_with_a_large_dictionary_field(self):
        """The dictionary size's top byte changed: valid data all the same,
        decompressed within the memory its own size needs (as much as with
        the original field), the field kept in the output."""
        self.assertTrue(os.path.exists(OVMF), f"{OVMF} missing (Debian package ovmf, scripts/install-packages)")
        with open(OVMF, "rb") as f:
            image = f.read()
        file_at, _, _ = fx.locate_dxe(image)
        dictionary_top = file_at + 24 + 0x18 + 4
        output = self.path("out.fd")
        baseline = self.peak_memory(self.write("in.fd", image), output)
        for top in [0x30, 0x38, 0x3C, 0x3F, 0x80 ^ image[dictionary_top], 0xFF ^ image[dictionary_top]]:
            with self.subTest(top=f"0x{top:02X}"):
                peak = self.peak_memory(self.write("in.fd", self.corrupted(dictionary_top, top, image)), output)
                self.assertLess(peak, baseline * 1.5, f"{peak} KiB against {baseline} KiB with the original field")
                with open(output, "rb") as f:
                    written = f.read()
                self.assertEqual(written[dictionary_top], top)
                self.assertEqual(fx.locate_dxe(written)[0], file_at)

    def peak_memory(self, image, output):
        """The tool's peak resident memory in KiB; it must succeed."""
        process = subprocess.Popen([sys.executable, TOOL, image, self.good, "-o", output],
                                   stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        with process:
            errors = process.stderr.read()
            _, status, usage = os.wait4(process.pid, 0)
            process.returncode = os.waitstatus_to_exitcode(status)
        self.assertEqual(process.returncode, 0, errors)
        return usage.ru_maxrss

    def test_sections_of_every_file_are_checked(self):
        """Files of the volumes passed through, of types made of sections:
        each section of a defined type and within its file; raw files (the
        volume top file) hold bytes of their own."""
        last = self.offsets["last"]
        guid = "ABCDEF01-2345-6789-ABCD-EF0123456789"

        def with_sec_core(body):
            sec_core = fx.ffs_file(fx.PEIM_GUID, 0x03, body, checked=False)
            top_at = 0x60 + len(sec_core) + (-len(sec_core) % 8)
            top = fx.ffs_file(fx.VOLUME_TOP_FILE_GUID, 0x01, bytes(i & 0xFF for i in range(0x1000 - top_at - 24)))
            return self.image[:last] + fx.volume(0x1000, [sec_core, top], name="763BED0D-DE9F-48F5-81F1-3E90E1B1A015")

        sec_core = f"firmware volume at 0x{last:X}: file {fx.PEIM_GUID} at 0x{last + 0x60:X}"
        pe32 = fx.sect(0x10, b"MZ")
        dxe = fx.dxe_volume(extra=[fx.ffs_file(guid, 0x07, fx.sect(0x99, b"MZ"))])
        dxe_at = fx.uncompressed_data(dxe).index(dxe)
        bad_file_at = dxe_at + fx.files(fx.uncompressed_data(dxe), dxe_at)[0][2][0]
        cases = [
            ("section size past the file", with_sec_core(b"\x20\x00\x00\x10MZ"),
             f"{sec_core}: section at 0x0 has size 0x20, outside the file's 0x6 data bytes"),
            ("section size below its header", with_sec_core(pad4(pe32) + b"\x02\x00\x00\x10"),
             f"{sec_core}: section at 0x8 has size 0x2, outside the file's 0xC data bytes"),
            ("bytes after the last section", with_sec_core(pad4(pe32) + b"\x00\x00"),
             f"{sec_core}: 2 bytes left after the sections, not a section header"),
            ("section type not defined", with_sec_core(pad4(pe32) + fx.sect(0x1A, b"MZ")),
             f"{sec_core}: section at 0x8 has type 0x1A, not a section type"),
            ("section type in a file of the DXE volume", fx.flash_image(dxe=dxe)[0],
             f"compressed volume at 0x{dxe_at:X}: file {guid} at 0x{bad_file_at:X}: "
             f"section at 0x0 has type 0x99"),
        ]
        for name, data, message in cases:
            with self.subTest(name):
                self.refuse(self.write("in.fd", data), [self.good], message)

    def test_lzma_properties_the_encoder_refuses(self):
        # Compressed with a 4 KiB dictionary, its size then written as 2 KiB:
        # the decoder takes it as 4 KiB, the encoder refuses it.
        compressed = fx.compressed_file(fx.uncompressed_data(fx.dxe_volume()), dict_size=0x1000)
        self.with_main_volume([compressed])
        with open(self.path("in.fd"), "rb") as f:
            image = bytearray(f.read())
        stream_at = self.offsets["file"] + 24 + 0x18
        self.assertEqual(image[stream_at + 1:stream_at + 5], (0x1000).to_bytes(4, "little"))
        image[stream_at + 1:stream_at + 5] = (0x800).to_bytes(4, "little")
        self.refuse(self.write("in.fd", bytes(image)), [self.good],
                    "its LZMA properties (byte 0x5D, dictionary size 0x800) decompress but cannot compress again")

    def test_ffs_file_types_a_dxe_volume_does_not_take(self):
        cases = [(kind, name) for kind, name in [(0x00, "no type"), (0x03, "SEC core"), (0x04, "PEI core"),
                                                 (0x05, "DXE core"), (0x06, "PEIM"), (0x08, "combined PEIM and driver"),
                                                 (0x0B, "firmware volume image"), (0xF0, "pad"), (0x20, "not defined")]]
        source = self.write("in.fd", self.image)
        for kind, name in cases:
            with self.subTest(kind=kind):
                data = fx.ffs_file(NEW_GUID, kind, fx.sect(0x10, b"MZ"))
                self.refuse(source, [self.write("bad.ffs", data)],
                            f"type 0x{kind:02X} ({name}) is not one a DXE volume dispatches or holds; files added "
                            f"are of type driver (0x07), application (0x09), freeform (0x02), raw (0x01)")
        erased = fx.ffs_file("FFFFFFFF-FFFF-FFFF-FFFF-FFFFFFFFFFFF", 0x07, fx.sect(0x10, b"MZ"))
        self.refuse(source, [self.write("erased.ffs", erased)],
                    "the name FFFFFFFF-FFFF-FFFF-FFFF-FFFFFFFFFFFF is erased flash, not a file name")

    def test_inputs_given_in_each_others_place(self):
        pe32 = b"MZ" + bytes(0x3A) + (0x40).to_bytes(4, "little") + b"PE\0\0" + bytes(0x100)
        source = self.write("in.fd", self.image)
        efi = self.write("ErrorLogDxe.efi", pe32)
        cases = [
            ("PE32 image as the FFS file", source, [efi],
             f"{efi} is a PE32 image, not an FFS file; pass {self.path('ErrorLogDxe.ffs')}"),
            ("PE32 image without .efi", source, [self.write("driver.bin", pe32)],
             f"{self.path('driver.bin')} is a PE32 image, not an FFS file; pass the FFS file built from it"),
            ("flash image as the FFS file", source, [self.good, self.write("copy.fd", self.image)],
             f"{self.path('copy.fd')} is a flash image (a firmware volume at 0x0), not an FFS file"),
            ("FFS file as the image", self.good, [self.good],
             f"{self.good} is an FFS file, not a flash image; pass the flash image first, then FFS files"),
            ("PE32 image as the image", efi, [self.good], f"{efi} is a PE32 image, not a flash image"),
        ]
        for name, image, files, message in cases:
            with self.subTest(name):
                # Named by the file itself, not as a fault of the image.
                result = self.refuse(image, files, message)
                self.assertTrue(result.stderr.startswith(f"flash-image: error: {message}"), result.stderr)

    def test_inputs_that_are_not_regular_files_or_too_large(self):
        os.mkfifo(self.path("fifo"))
        os.mkdir(self.path("dir"))
        source = self.write("in.fd", self.image)
        with open(self.path("huge.fd"), "wb") as f:
            f.truncate((64 << 20) + 1)   # sparse: no disk space taken
        with open(self.path("huge.ffs"), "wb") as f:
            f.truncate(0x1000000)
        cases = [
            ("FIFO as the image", self.path("fifo"), [self.good], "image {} is a FIFO, not a regular file"),
            ("directory as the image", self.path("dir"), [self.good], "image {} is a directory, not a regular file"),
            ("FIFO as the FFS file", source, [self.path("fifo")], "FFS file {} is a FIFO, not a regular file"),
            ("image over 64 MiB", self.path("huge.fd"), [self.good],
             "image {} has 67108865 bytes, more than the 67108864 (0x4000000) an image may have"),
            ("FFS file of 16 MiB", source, [self.path("huge.ffs")],
             "FFS file {} has 16777216 bytes, more than the 16777215 (0xFFFFFF) an FFS file may have"),
        ]
        for name, image, files, message in cases:
            with self.subTest(name):
                self.refuse(image, files, message.format(files[-1] if "FFS file" in message else image))

    def test_missing_input(self):
        self.refuse(self.path("absent.fd"), [self.good], "cannot read image")
        self.refuse(self.write("in.fd", self.image), [self.path("absent.ffs")], "cannot read FFS file")


class Output(FlashImageTest):
    def setUp(self):
        super().setUp()
        self.image = self.write("in.fd", fx.flash_image()[0])
        self.good = self.write("good.ffs", fx.pe32_driver(NEW_GUID))

    def run_with(self, args, **streams):
        return subprocess.run([sys.executable, TOOL, *args], capture_output="stdout" not in streams, text=True,
                              check=False, **({"stderr": subprocess.PIPE} if "stdout" in streams else {}), **streams)

    def test_an_output_that_is_not_a_regular_file_is_left_alone(self):
        os.mkfifo(self.path("fifo"))
        os.mkdir(self.path("dir"))
        os.symlink(self.write("other.fd", b"other"), self.path("link-to-file"))
        os.symlink(self.path("absent"), self.path("dangling-link"))
        listener = socket.socket(socket.AF_UNIX)
        self.addCleanup(listener.close)
        listener.bind(self.path("socket"))
        cases = [("fifo", "a FIFO"), ("dir", "a directory"), ("link-to-file", "a symbolic link"),
                 ("dangling-link", "a symbolic link"), ("socket", "a socket")]
        for name, kind in cases:
            with self.subTest(name):
                output = self.path(name)
                before = os.lstat(output)
                result = self.run_tool(self.image, self.good, "-o", output)
                self.assertEqual(result.returncode, 1, result.stderr)
                self.assertEqual(result.stderr, f"flash-image: error: output {output} exists and is {kind}, "
                                                f"not a regular file; it is not replaced\n")
                self.assertEqual(result.stdout, "")
                after = os.lstat(output)
                self.assertEqual((after.st_ino, after.st_mode), (before.st_ino, before.st_mode))
                self.assertFalse(os.path.exists(self.path("absent")))
                self.assertEqual([n for n in os.listdir(self.dir) if n.startswith(".flash-image-")], [])
        with open(self.path("other.fd"), "rb") as f:
            self.assertEqual(f.read(), b"other", "the link's target changed")

    def test_an_existing_output_keeps_its_mode_a_new_one_gets_the_umask(self):
        output = self.write("out.fd", b"old")
        for mode in [0o640, 0o604, 0o755]:
            with self.subTest(mode=oct(mode)):
                os.chmod(output, mode)
                result = self.run_tool(self.image, self.good, "-o", output)
                self.assertEqual(result.returncode, 0, result.stderr)
                self.assertEqual(stat.S_IMODE(os.stat(output).st_mode), mode)
        fresh = self.path("fresh.fd")
        result = subprocess.run([sys.executable, TOOL, self.image, self.good, "-o", fresh], capture_output=True,
                                text=True, check=False, preexec_fn=lambda: os.umask(0o027))
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(stat.S_IMODE(os.stat(fresh).st_mode), 0o640)

    def test_output_in_a_missing_folder(self):
        output = self.path("absent/out.fd")
        result = self.run_tool(self.image, self.good, "-o", output)
        self.assertEqual(result.returncode, 1)
        self.assertEqual(result.stderr, f"flash-image: error: cannot write {output}: No such file or directory\n")

    def test_a_report_that_cannot_be_written_leaves_no_output(self):
        """The report comes before the output is put in place: an output
        that existed keeps its bytes, a new one is not there."""
        existing = self.write("existing.fd", b"old bytes")
        closed = {"preexec_fn": lambda: os.close(1)}
        with open("/dev/full", "w") as full:
            cases = [
                ("standard output full", {"stdout": full}, "cannot write to standard output: No space left on device"),
                ("standard output closed", closed, "standard output: Bad file descriptor"),
            ]
            for name, streams, message in cases:
                for output in [self.path("new.fd"), existing]:
                    with self.subTest(name, output=os.path.basename(output)):
                        result = self.run_with([self.image, self.good, "-o", output], **streams)
                        self.assertEqual(result.returncode, 1, result.stderr)
                        self.assertEqual(result.stderr, f"flash-image: error: {message}\n")
                        self.assertFalse(os.path.exists(self.path("new.fd")))
                        with open(existing, "rb") as f:
                            self.assertEqual(f.read(), b"old bytes")
                        self.assertEqual([n for n in os.listdir(self.dir) if n.startswith(".flash-image-")], [])
                with self.subTest(name, args="--help"):
                    result = self.run_with(["--help"], **streams)
                    self.assertEqual(result.returncode, 1)
                    self.assertEqual(result.stderr, f"flash-image: error: {message}\n")


    def test_outputs_the_rename_cannot_take_are_refused_before_the_report(self):
        """A name the rename would refuse, or a file the user may not write
        (as cp refuses it): the message, status 1, no report and no "wrote"
        line, the file as it was, no temporary file. Run as a user other than
        root, who may write any file; the folder is the user's own."""
        other = 65533
        user = 65534 if os.geteuid() == 0 else None
        os.chmod(self.dir, 0o777)
        os.chmod(self.image, 0o644)
        os.chmod(self.good, 0o644)
        self.write("file.fd", b"a file")
        read_only = self.write("read-only.fd", b"the user's own, 0444")
        os.chmod(read_only, 0o444)
        writable = self.write("writable.fd", b"the user's own, 0644")
        os.mkdir(self.path("sticky"), 0o777)
        os.chmod(self.path("sticky"), 0o1777)
        foreign = self.write("sticky/foreign.fd", b"another user's, 0666")
        os.chmod(foreign, 0o666)
        cases = [
            ("empty name", "", "No such file or directory"),
            ("slash after a missing name", "absent.fd/", "Not a directory"),
            ("slash after a file", "file.fd/", "Not a directory"),
            ("slash after a folder", "sticky/", "Is a directory"),
            ("own file of mode 0444", "read-only.fd", "Permission denied"),
        ]
        if user is not None:
            os.chown(read_only, user, user)
            os.chown(writable, user, user)
            os.chown(foreign, other, other)
            cases.append(("another user's 0666 file in a sticky folder", "sticky/foreign.fd", "Operation not permitted"))
        for name, output, message in cases:
            with self.subTest(name):
                before = {n: digest(self.path(n)) for n in ["file.fd", "read-only.fd", "sticky/foreign.fd"]}
                listing = sorted(os.listdir(self.dir)) + sorted(os.listdir(self.path("sticky")))
                # The user runs the system's Python, which any user may run.
                python = sys.executable if user is None else "/usr/bin/python3"
                result = subprocess.run([python, TOOL, "in.fd", "good.ffs", "-o", output], cwd=self.dir,
                                        capture_output=True, text=True, check=False, user=user, group=user,
                                        extra_groups=[] if user is not None else None)
                self.assertEqual(result.returncode, 1, result.stderr)
                self.assertEqual(result.stderr, f"flash-image: error: cannot write {output}: {message}\n")
                self.assertEqual(result.stdout, "")
                self.assertEqual({n: digest(self.path(n)) for n in before}, before)
                self.assertEqual(sorted(os.listdir(self.dir)) + sorted(os.listdir(self.path("sticky"))), listing)
                self.assertEqual(stat.S_IMODE(os.stat(read_only).st_mode), 0o444)
        # The same user replaces a file it may write, in the same folder.
        with self.subTest("own file of mode 0644"):
            result = subprocess.run([python, TOOL, "in.fd", "good.ffs", "-o", "writable.fd"], cwd=self.dir,
                                    capture_output=True, text=True, check=False, user=user, group=user,
                                    extra_groups=[] if user is not None else None)
            self.assertEqual(result.returncode, 0, result.stderr)
            self.assertTrue(result.stdout.endswith("\nwrote writable.fd\n"), result.stdout)
            self.assertEqual(stat.S_IMODE(os.stat(writable).st_mode), 0o644)
            with open(writable, "rb") as f:
                self.assertEqual(len(f.read()), os.path.getsize(self.image))

    def test_a_signal_removes_the_temporary_file_and_ends_with_one_line(self):
        """SIGINT, SIGTERM or SIGHUP while the temporary file exists (the
        report held up by a full pipe): one line, no output, no temporary
        file, the status of death by that signal."""
        existing = self.write("existing.fd", b"old bytes")
        for signum in [signal.SIGINT, signal.SIGTERM, signal.SIGHUP]:
            for output in [self.path("new.fd"), existing]:
                with self.subTest(signal.Signals(signum).name, output=os.path.basename(output)):
                    reader, writer = os.pipe()
                    # Filled before the tool starts: its report waits, the temporary file written.
                    size = fcntl.fcntl(writer, fcntl.F_SETPIPE_SZ, 4096)
                    os.write(writer, bytes(size))
                    process = subprocess.Popen([sys.executable, TOOL, self.image, self.good, "-o", output],
                                               stdout=writer, stderr=subprocess.PIPE, text=True)
                    os.close(writer)
                    with process, os.fdopen(reader, "rb"):
                        while not [n for n in os.listdir(self.dir) if n.startswith(".flash-image-")]:
                            if process.poll() is not None:
                                self.fail(f"ended before its report: {process.stderr.read()}")
                            time.sleep(0.05)
                        # Written whole and waiting at the report: the pipe shows no new byte.
                        time.sleep(0.5)
                        process.send_signal(signum)
                        errors = process.stderr.read()
                        self.assertEqual(process.wait(timeout=30), -signum)
                    self.assertEqual(errors, f"flash-image: stopped by {signal.Signals(signum).name}, "
                                             f"no output written\n")
                    self.assertEqual([n for n in os.listdir(self.dir) if n.startswith(".flash-image-")], [])
                    self.assertFalse(os.path.exists(self.path("new.fd")))
                    with open(existing, "rb") as f:
                        self.assertEqual(f.read(), b"old bytes")


class CommandLine(FlashImageTest):
    def test_help_describes_the_tool(self):
        result = self.run_tool("--help")
        self.assertEqual(result.returncode, 0)
        for words in ["usage: flash-image", "-o OUTPUT", "DXE firmware", "LZMA", "exits with status 1"]:
            self.assertIn(words, result.stdout)

    def test_usage_errors_exit_2(self):
        for args, message in [([], "the following arguments are required"), (["in.fd"], "required"),
                              (["in.fd", "a.ffs"], "required: -o/--output"),
                              (["in.fd", "a.ffs", "-o", "x.fd", "-o", "y.fd"], "-o given twice (x.fd, y.fd)"),
                              (["in.fd", "a.ffs", "-o", "x.fd", "--output=y.fd"], "--output given twice (x.fd, y.fd)")]:
            with self.subTest(args=args):
                result = self.run_tool(*args)
                self.assertEqual(result.returncode, 2)
                self.assertIn("usage: flash-image", result.stderr)
                self.assertIn(message, result.stderr)
                self.assertEqual(os.listdir(self.dir), [])


if __name__ == "__main__":
    unittest.main()
