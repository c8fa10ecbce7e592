"""The C++ tables the build writes from the community's reference tables
(archive_tables.h, by cmake/ArchiveTables.cmake) against the tables as the
checker reads them: every parameter of R03 with its units, fill value,
valid range, type and category, every code of RD2, RP2, R06, R09 and R16.

    XELO_ARCHIVE_TABLES=build/generated/archive_tables.h \\
        /usr/bin/python3 -m unittest -v test_tables
"""
import os
import pathlib
import re
import unittest

import archive_checker as checker

HEADER = pathlib.Path(os.environ.get("XELO_ARCHIVE_TABLES", "archive_tables.h"))
ENTRY = re.compile(
    r'\{("(?:[^"\\]|\\.)*"), ("(?:[^"\\]|\\.)*"), ("(?:[^"\\]|\\.)*"), ("(?:[^"\\]|\\.)*"), '
    r'([^,]+), (true|false), ([^,]+), (true|false), ([^,]+), ParameterType::(\w+), '
    r'Category::(\w+), (true|false), (true|false),\s+(true|false), ("[^"]*"), ("[^"]*"), ([^}]+)\}')
CATEGORIES = {"Core": "c", "B": "b", "IntermediateCore": "ic", "IntermediateB": "ib"}


def unquote(text):
    return text[1:-1].replace('\\"', '"').replace("\\\\", "\\")


class GeneratedTables(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.text = HEADER.read_text()

    def test_parameters_are_r03s(self):
        table = checker.load_r03()
        written = {}
        for m in ENTRY.finditer(self.text):
            written[unquote(m.group(1))] = m
        self.assertEqual(sorted(written), sorted(table))
        for name, declared in table.items():
            with self.subTest(name):
                m = written[name]
                self.assertEqual(unquote(m.group(2)), declared["long_name"])
                self.assertEqual(unquote(m.group(3)), declared["standard_name"] or "")
                self.assertEqual(unquote(m.group(4)), declared["units"])
                self.assertEqual(float(m.group(5)), declared["fill"])
                for has, value, key in ((6, 7, "valid_min"), (8, 9, "valid_max")):
                    self.assertEqual(m.group(has) == "true", declared[key] is not None)
                    if declared[key] is not None:
                        self.assertEqual(float(m.group(value)), declared[key])
                self.assertEqual(m.group(10).lower(), declared["type"])
                self.assertEqual(CATEGORIES[m.group(11)], declared["category"])
                self.assertEqual(m.group(12) == "true", declared["spectrum"])
                self.assertEqual(m.group(13) == "true", declared["deprecated"])

    def test_print_formats_are_the_real_files(self):
        formats = {}
        for line in (checker.ROOT / "data" / "archive-formats.csv").read_text().splitlines():
            if line and not line.startswith("#"):
                name, c, f, res = line.split(",")[:4]
                formats[name] = (c, f, float(res))
        for m in ENTRY.finditer(self.text):
            name = unquote(m.group(1))
            with self.subTest(name):
                if name in formats:
                    self.assertEqual(m.group(14), "true")
                    self.assertEqual((unquote(m.group(15)), unquote(m.group(16)),
                                      float(m.group(17))), formats[name])
                else:
                    self.assertEqual(m.group(14), "false")

    def test_code_tables(self):
        for name in ("RD2", "RP2", "R06", "R09", "R16"):
            with self.subTest(name):
                block = re.search(r"k%s\[\] = \{\n(.*?)\n\};" % name, self.text, re.S).group(1)
                codes = {unquote(m.group(1)): m.group(2) == "true" for m in
                         re.finditer(r'\{("[^"]*"), "(?:[^"\\]|\\.)*", (true|false)\}', block)}
                current = {c for c, deprecated in codes.items() if not deprecated}
                self.assertEqual(current, set(checker.load_codes(name)))


if __name__ == "__main__":
    unittest.main()
