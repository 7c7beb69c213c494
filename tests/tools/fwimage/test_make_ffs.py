"""make_ffs.py, the FFS build of the firmware preset: the exact layout of the
file it writes, the GUID read from the driver's header, and its refusals."""

import os
import shutil
import subprocess
import sys
import tempfile
import unittest
import uuid

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", "..", ".."))
from helpers import test_guard  # noqa: E402

test_guard.use_temporary_root("make-ffs-tests-")

MAKE_FFS = os.path.join(ROOT, "firmware", "make_ffs.py")
HEADER = os.path.join(ROOT, "include", "errorlog_dxe_file.h")
DRIVER_GUID = "922EABBB-C6DB-4120-ADDA-21EB8F7063F9"
OTHER_GUID = "0849D960-FC5F-4005-A49D-65BEB9115F3C"


class MakeFfsTest(test_guard.GuardedTestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="make-ffs-test-")
        self.addCleanup(shutil.rmtree, self.dir)
        self.pe32 = os.path.join(self.dir, "driver.efi")
        with open(self.pe32, "wb") as f:
            f.write(b"MZ" + bytes(range(256)) * 3 + b"\x01")  # 771 bytes: an odd length
        self.out = os.path.join(self.dir, "out.ffs")

    def make(self, *args):
        return subprocess.run([sys.executable, MAKE_FFS, "--pe32", self.pe32, "--name", "ErrorLogDxe",
                               "-o", self.out, *args], capture_output=True, text=True, check=False)

    def built(self, *args):
        result = self.make(*args)
        self.assertEqual(result.returncode, 0, result.stderr)
        with open(self.out, "rb") as f:
            return f.read()

    def test_driver_file_layout(self):
        data = self.built("--guid-header", HEADER, "ErrorLogDxeFileGuid", "--depex-true")
        with open(self.pe32, "rb") as f:
            image = f.read()
        ui = "ErrorLogDxe\0".encode("utf-16-le")
        # Header, then DXE_DEPEX (TRUE END) padded to 4, PE32 padded to 4, USER_INTERFACE.
        expected_body = (bytes([6, 0, 0, 0x13, 0x06, 0x08, 0, 0]) +
                         (4 + len(image)).to_bytes(3, "little") + b"\x10" + image + bytes(-len(image) % 4) +
                         (4 + len(ui)).to_bytes(3, "little") + b"\x15" + ui)
        self.assertEqual(data[24:], expected_body)
        self.assertEqual(data[0:16], uuid.UUID(DRIVER_GUID).bytes_le)
        self.assertEqual(data[18], 0x07, "type DRIVER")
        self.assertEqual(data[19], 0x40, "data checksummed")
        self.assertEqual(int.from_bytes(data[20:23], "little"), len(data))
        self.assertEqual(data[23], 0xF8, "state: complete, erase polarity 1")
        header = bytearray(data[:24])
        header[17] = header[23] = 0
        self.assertEqual(sum(header) & 0xFF, 0, "header checksum")
        self.assertEqual((sum(data[24:]) + data[17]) & 0xFF, 0, "data checksum")

    def test_dependency_expression_alone(self):
        depex = os.path.join(self.dir, "out.depex")
        self.built("--guid", OTHER_GUID, "--depex-true", "--depex-output", depex)
        with open(depex, "rb") as f:
            self.assertEqual(f.read(), bytes([0x06, 0x08]))

    def test_dispatch_before_another_file(self):
        data = self.built("--guid", OTHER_GUID, "--depex-before-header", HEADER, "ErrorLogDxeFileGuid")
        self.assertEqual(data[0:16], uuid.UUID(OTHER_GUID).bytes_le)
        self.assertEqual(data[24:28], bytes([22, 0, 0, 0x13]))
        self.assertEqual(data[28:46], b"\x00" + uuid.UUID(DRIVER_GUID).bytes_le + b"\x08")

    def test_refusals(self):
        header = os.path.join(self.dir, "guids.h")
        with open(header, "w") as f:
            f.write("inline constexpr EFI_GUID Short = {0x1, 0x2, 0x3, {0x4, 0x5}};\n")
        not_pe = os.path.join(self.dir, "text.efi")
        with open(not_pe, "w") as f:
            f.write("hello")
        cases = [
            (["--guid-header", HEADER, "NoSuchGuid", "--depex-true"], "no EFI_GUID constant NoSuchGuid"),
            (["--guid-header", header, "Short", "--depex-true"], "has 2 bytes in its last part"),
            (["--guid", "not-a-guid", "--depex-true"], "is not a GUID"),
            (["--guid", OTHER_GUID, "--depex-true", "--pe32", not_pe], "is not a PE32 image"),
        ]
        for args, message in cases:
            with self.subTest(message):
                result = self.make(*args)
                self.assertEqual(result.returncode, 1)
                self.assertIn(message, result.stderr)
                self.assertFalse(os.path.exists(self.out))


if __name__ == "__main__":
    unittest.main()
