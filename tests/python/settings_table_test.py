"""scripts/settings-table --check: the README's copy of the settings table
passes, and a copy that has drifted from the code fails, naming the line."""

import os
import subprocess
import sys
import unittest

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
SCRIPT = os.path.join(ROOT, "scripts", "settings-table")
README = os.path.join(ROOT, "README.md")


def check(text):
    return subprocess.run([sys.executable, SCRIPT, "--check", "-"], input=text, capture_output=True,
                          text=True, timeout=60)


class SettingsTableCheck(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        with open(README, encoding="utf-8") as readme:
            cls.readme = readme.read()

    def test_readme_copy_passes(self):
        result = check(self.readme)
        self.assertEqual(result.returncode, 0, result.stdout)
        self.assertTrue(result.stdout.startswith("PASS settings-table"), result.stdout)

    def test_drifted_copies_fail(self):
        ecam = "| `PcdEcamBaseAddress` | `EcamBaseAddress` | `0xE0000000` |"
        override = "`firmware/image_settings/q35.settings`: `0xB0000000`"
        self.assertIn(ecam, self.readme)
        self.assertIn(override, self.readme)
        cases = [
            ("a default changed", self.readme.replace(ecam, ecam.replace("0xE0000000", "0xB0000000")),
             "-" + ecam.replace("0xE0000000", "0xB0000000")),
            ("an override dropped", self.readme.replace(override, "none"), "+" + ecam),
            ("a setting's row missing",
             "\n".join(line for line in self.readme.splitlines() if "`PcdUartLargeFifoDepth`" not in line),
             "+| `PcdUartLargeFifoDepth`"),
            ("no table", self.readme.replace("<!-- settings table -->", ""), "no lines"),
        ]
        for name, text, shown in cases:
            with self.subTest(name):
                result = check(text)
                self.assertEqual(result.returncode, 1, result.stdout)
                self.assertTrue(result.stdout.startswith("FAIL settings-table"), result.stdout)
                self.assertIn(shown, result.stdout)


if __name__ == "__main__":
    unittest.main()
