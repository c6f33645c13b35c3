#!/usr/bin/env python3
"""Checks of the text-table generator: what it accepts and the data it refuses.

    gentexttables_test.py <gentexttables.py>
"""

import contextlib
import importlib.util
import io
import os
import subprocess
import sys
import tempfile
import types
import unittest

GENERATOR = None
generator = None

ENGLISH = """# test vocabulary
@class TrnEn
@language 0
0\tTXT_About\tAbout
1\tTXT_Count\t%1 of %2
2\tTXT_Lines\tOne\\nTwo
3\tTXT_Link\tSee <u>{web_host}/x</u>
4\tTXT_No_text
5\tTXT_yes\tYes
"""

GERMAN_HEADER = "@class TrnDe\n@language 3\n@letters äöüßÄÖÜ\n"
GERMAN_ROWS = [
    "TXT_About\tÜber",
    "TXT_Count\t%1 von %2",
    "TXT_Lines\tEins\\nZwei",
    "TXT_Link\tSiehe <u>{web_host}/x</u>",
    "TXT_yes\tJa",
]


class Generator(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.TemporaryDirectory()
        self.data = os.path.join(self.folder.name, "data")
        self.out = os.path.join(self.folder.name, "out")
        os.mkdir(self.data)

    def tearDown(self):
        self.folder.cleanup()

    def write(self, name, content):
        with open(os.path.join(self.data, name), "w", encoding="utf-8") as f:
            f.write(content)

    def run_generator(self, *args):
        """Runs the generator in this process (many runs stay fast); returns code, stdout, stderr."""
        out, err = io.StringIO(), io.StringIO()
        with contextlib.redirect_stdout(out), contextlib.redirect_stderr(err):
            try:
                code = generator.main(list(args))
            except SystemExit as e:
                code = e.code
        return types.SimpleNamespace(returncode=code, stdout=out.getvalue(), stderr=err.getvalue())

    def check(self):
        return self.run_generator("--check", self.data)

    def test_well_formed_tables_pass_and_generate(self):
        self.write("en.txt", ENGLISH)
        self.write("de.txt", GERMAN_HEADER + "\n".join(GERMAN_ROWS) + "\n")
        result = self.check()
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(result.stdout.splitlines(), ["en 5 texts ok", "de 5 texts ok"])

        result = self.run_generator("--out", self.out, "--web-host", "example.invalid", self.data)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(sorted(os.listdir(self.out)),
                         ["textids.h", "textkeys.cpp", "textkeys.h", "texttables.cpp", "texttables.h",
                          "trnde.cpp", "trnde.h", "trnen.cpp", "trnen.h"])
        with open(os.path.join(self.out, "trnde.cpp"), encoding="utf-8") as f:
            german = f.read()
        self.assertIn('m[TXT_About] = QString::fromUtf8(QByteArrayView("\\303\\234ber", 5));', german)
        self.assertIn('"Siehe <u>example.invalid/x</u>"', german)
        self.assertIn('"Eins\\nZwei", 9', german)
        self.assertNotIn("TXT_No_text", german)
        with open(os.path.join(self.out, "textids.h"), encoding="utf-8") as f:
            ids = f.read()
        self.assertIn("TXT_No_text = 4,", ids)
        self.assertIn("TXT_yes = 5,", ids)
        with open(os.path.join(self.out, "texttables.cpp"), encoding="utf-8") as f:
            factory = f.read()
        self.assertIn("case 3:\n        return std::make_unique<TrnDe>();", factory)
        self.assertNotIn("case 0:", factory)

        # Unchanged output is not rewritten (keeps the program from rebuilding).
        path = os.path.join(self.out, "trnde.cpp")
        before = os.stat(path).st_mtime_ns - 10**9
        os.utime(path, ns=(before, before))
        self.assertEqual(self.run_generator("--out", self.out, "--web-host", "example.invalid", self.data)
                         .returncode, 0)
        self.assertEqual(os.stat(path).st_mtime_ns, before)

    def test_defects_fail_naming_the_key(self):
        def replaced(key, row):
            return [row if r.split("\t")[0] == key else r for r in GERMAN_ROWS]

        cases = [
            ("unknown key", GERMAN_ROWS + ["TXT_Unknown\tX"], "TXT_Unknown", "unknown key"),
            ("missing key", [r for r in GERMAN_ROWS if not r.startswith("TXT_Lines")], "TXT_Lines", "missing"),
            ("duplicate key", GERMAN_ROWS[:1] + GERMAN_ROWS, "TXT_About", "written twice"),
            ("%2 missing", replaced("TXT_Count", "TXT_Count\t%1 von"), "TXT_Count", "placeholders"),
            ("%1 and %2 swapped", replaced("TXT_Count", "TXT_Count\t%2 von %1"), "TXT_Count", "out of order"),
            ("placeholder twice", replaced("TXT_Count", "TXT_Count\t%1 von %1 %2"), "TXT_Count", "used twice"),
            ("unpaired <u>", replaced("TXT_Link", "TXT_Link\tSiehe <u>{web_host}/x"), "TXT_Link", "unpaired"),
            ("other mark-up", replaced("TXT_Link", "TXT_Link\t<b>Siehe</b> <u>{web_host}/x</u>"), "TXT_Link",
             "mark-up other"),
            ("field missing", replaced("TXT_Link", "TXT_Link\tSiehe <u>x</u>"), "TXT_Link", "fields"),
            ("extra line feed", replaced("TXT_Lines", "TXT_Lines\tEins\\nZwei\\nDrei"), "TXT_Lines", "line feeds"),
            ("undeclared letter", replaced("TXT_About", "TXT_About\tÜbér"), "TXT_About", "not declared"),
            ("raw no-break space", replaced("TXT_About", "TXT_About\tÜ\u00a0ber"), "TXT_About", "\\u00A0"),
            ("trailing blank", replaced("TXT_yes", "TXT_yes\tJa "), "TXT_yes", "white space"),
            ("leading line feed", replaced("TXT_Lines", "TXT_Lines\t\\nEins Zwei"), "TXT_Lines", "white space"),
            ("empty text", replaced("TXT_yes", "TXT_yes\t"), "TXT_yes", "empty text"),
            ("control character", replaced("TXT_yes", "TXT_yes\tJ\x07a"), "TXT_yes", "control character"),
            ("unknown escape", replaced("TXT_yes", "TXT_yes\tJ\\ta"), "TXT_yes", "unknown escape"),
            ("key without English text", GERMAN_ROWS + ["TXT_No_text\tNein"], "TXT_No_text", "without an English"),
            ("out of order", GERMAN_ROWS[1:2] + GERMAN_ROWS[:1] + GERMAN_ROWS[2:], "TXT_About", "English order"),
        ]
        self.write("en.txt", ENGLISH)
        for name, rows, key, reason in cases:
            with self.subTest(name):
                self.write("de.txt", GERMAN_HEADER + "\n".join(rows) + "\n")
                result = self.check()
                self.assertNotEqual(result.returncode, 0, name)
                self.assertIn("de.txt:", result.stderr)
                self.assertIn(": %s: " % key, result.stderr)
                self.assertIn(reason, result.stderr)
                self.assertNotIn("texts ok", result.stdout)

    def test_declared_exceptions_are_accepted(self):
        self.write("en.txt", ENGLISH)
        rows = [r for r in GERMAN_ROWS if not r.startswith("TXT_Count")]
        rows = [("TXT_Lines\tEins Zwei" if r.startswith("TXT_Lines") else r) for r in rows]
        self.write("de.txt", GERMAN_HEADER + "@linefeeds TXT_Lines\n@partial\n" + "\n".join(rows) + "\n")
        result = self.check()
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertIn("de 4 texts ok", result.stdout)

        # A declaration that declares nothing is refused.
        rows = [("TXT_Lines\tEins\\nZwei" if r.startswith("TXT_Lines") else r) for r in rows]
        self.write("de.txt", GERMAN_HEADER + "@linefeeds TXT_Lines\n@partial\n" + "\n".join(rows) + "\n")
        result = self.check()
        self.assertNotEqual(result.returncode, 0)
        self.assertIn("TXT_Lines: declared in '@linefeeds'", result.stderr)

    def test_english_defects(self):
        cases = [
            ("ids against key order", ENGLISH.replace("0\tTXT_About", "6\tTXT_About"), "TXT_Count", "does not follow"),
            ("keys against id order", ENGLISH.replace("TXT_yes", "TXT_Aaa"), "TXT_Aaa", "byte order"),
            ("letters outside ASCII", ENGLISH.replace("\tYes", "\tYés"), "TXT_yes", "not declared"),
            ("duplicate key", ENGLISH + "6\tTXT_yes\tYes\n", "TXT_yes", "written twice"),
            ("unknown field", ENGLISH.replace("{web_host}", "{host}"), "TXT_Link", "braces"),
        ]
        for name, content, key, reason in cases:
            with self.subTest(name):
                self.write("en.txt", content)
                result = self.check()
                self.assertNotEqual(result.returncode, 0, name)
                self.assertIn("en.txt:", result.stderr)
                self.assertIn(": %s: " % key, result.stderr)
                self.assertIn(reason, result.stderr)

    def test_field_values_that_could_change_a_text_are_refused(self):
        self.write("en.txt", ENGLISH)
        for option, value in [("--web-host", "evil</u><u>x"), ("--web-host", "a b"), ("--web-host", "https://x"),
                              ("--support-email", "a%1@x.invalid"), ("--support-email", "nobody")]:
            with self.subTest(value):
                result = self.run_generator("--out", self.out, option, value, self.data)
                self.assertNotEqual(result.returncode, 0)
                self.assertFalse(os.path.exists(self.out))

    def test_the_program_data_passes(self):
        # As the build runs it: the script itself, in its own process.
        data = os.path.join(os.path.dirname(os.path.abspath(GENERATOR)), "data")
        result = subprocess.run([sys.executable, GENERATOR, "--check", data], capture_output=True, text=True)
        self.assertEqual(result.returncode, 0, result.stderr)
        for line in ("en 484 texts ok", "de 484 texts ok", "es 484 texts ok", "fi 484 texts ok", "fr 484 texts ok",
                     "it 484 texts ok", "nl 294 texts ok", "pl 484 texts ok",
                     "pt 484 texts ok", "sv 484 texts ok"):
            self.assertIn(line, result.stdout.splitlines())


if __name__ == "__main__":
    GENERATOR = sys.argv.pop(1)
    spec = importlib.util.spec_from_file_location("gentexttables", GENERATOR)
    generator = importlib.util.module_from_spec(spec)
    sys.dont_write_bytecode = True
    spec.loader.exec_module(generator)
    unittest.main()
