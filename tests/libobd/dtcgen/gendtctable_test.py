#!/usr/bin/env python3
"""Checks of the trouble-code table generator: what it accepts and the data it refuses.

    gendtctable_test.py <gendtctable.py>
"""

import os
import subprocess
import sys
import tempfile
import unittest

GENERATOR = None

HEADER = b"# make\tcode\tdescription\n"


class Generator(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.TemporaryDirectory()
        self.data = os.path.join(self.folder.name, "dtc-codes.tsv")
        self.output = os.path.join(self.folder.name, "out", "dtctable.cpp")

    def tearDown(self):
        self.folder.cleanup()

    def run_generator(self, content):
        if content is not None:
            with open(self.data, "wb") as f:
                f.write(content)
        return subprocess.run([sys.executable, GENERATOR, self.data, self.output],
                              capture_output=True, text=True)

    def test_accepted_data_becomes_escaped_literals(self):
        result = self.run_generator(HEADER
                                    + b"0\tP0420\tCatalyst \"A\" \\ ok??=\n"
                                    + "0\tB0127\tOutlet \u201cA\u201d\n".encode("utf-8")
                                    + b"9\tP1500\tIdle\r\n"
                                    + b"44\tU3000\tLast\n")
        self.assertEqual(result.returncode, 0, result.stderr)
        with open(self.output, encoding="utf-8") as f:
            text = f.read()
        self.assertIn('{0, 0, "P0420", "Catalyst \\"A\\" \\\\ ok\\077\\077="},', text)
        self.assertIn('{0, 0, "B0127", "Outlet \\342\\200\\234A\\342\\200\\235"},', text)
        self.assertIn('{9, 0, "P1500", "Idle"},', text)
        self.assertIn('{44, 0, "U3000", "Last"},', text)
        self.assertIn("(4 records)", text)

        # An unchanged table is not rewritten (keeps the library from rebuilding).
        before = os.stat(self.output).st_mtime_ns
        os.utime(self.output, ns=(before - 10**9, before - 10**9))
        self.assertEqual(self.run_generator(None).returncode, 0)
        self.assertEqual(os.stat(self.output).st_mtime_ns, before - 10**9)

    def test_malformed_data_fails_with_its_line_and_leaves_no_table(self):
        cases = [
            ("too few fields", HEADER + b"0\tP0420\n", ":2: expected 3 tab-separated fields"),
            ("too many fields", HEADER + b"0\tP0420\ta\tb\n", ":2: expected 3 tab-separated fields"),
            ("make not a number", HEADER + b"x\tP0420\tText\n", ":2: make number 'x' is not a number"),
            ("negative make", HEADER + b"-1\tP0420\tText\n", ":2: make number '-1' is not a number"),
            ("make out of range", HEADER + b"45\tP0420\tText\n", ":2: make number 45 is outside 0 to 44"),
            ("makes out of order", HEADER + b"3\tP0420\tText\n2\tP0420\tText\n", ":3: make 2 follows make 3"),
            ("lower-case code", HEADER + b"0\tp0420\tText\n", ":2: code 'p0420'"),
            ("long code", HEADER + b"0\tP04200\tText\n", ":2: code 'P04200'"),
            ("other system letter", HEADER + b"0\tX0420\tText\n", ":2: code 'X0420'"),
            ("empty description", HEADER + b"0\tP0420\t\n", ":2: empty description of P0420"),
            ("blank description", HEADER + b"0\tP0420\t  \n", ":2: empty description of P0420"),
            ("control character", HEADER + b"0\tP0420\tA\x01B\n", ":2: control character"),
            ("not UTF-8", HEADER + b"0\tP0420\tCaf\xe9\n", ":2: not valid UTF-8"),
            ("empty line", HEADER + b"0\tP0420\tText\n\n0\tP0421\tText\n", ":3: empty line"),
            ("no records", HEADER, "no records"),
            ("empty file", b"", "no records"),
        ]
        for name, content, message in cases:
            with self.subTest(name):
                os.makedirs(os.path.dirname(self.output), exist_ok=True)
                with open(self.output, "w") as f:
                    f.write("stale")
                result = self.run_generator(content)
                self.assertEqual(result.returncode, 1, name)
                self.assertIn("error: trouble-code data: ", result.stderr)
                self.assertIn(message, result.stderr)
                self.assertFalse(os.path.exists(self.output), name)

    def test_missing_file_fails(self):
        result = self.run_generator(None)
        self.assertEqual(result.returncode, 1)
        self.assertIn("cannot read " + self.data, result.stderr)
        self.assertFalse(os.path.exists(self.output))


if __name__ == "__main__":
    GENERATOR = sys.argv.pop(1)
    unittest.main()
