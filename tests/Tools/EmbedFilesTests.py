"""Checks the embedded-file generator's refusals and the literals it writes."""

import os
import subprocess
import sys
import tempfile
import unittest

TOOL = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools", "embed_files.py")
sys.path.insert(0, os.path.dirname(TOOL))
import embed_files  # noqa: E402


class EmbedFilesTest(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.TemporaryDirectory()
        self.base = os.path.join(self.folder.name, "base")
        os.makedirs(self.base)
        with open(os.path.join(self.base, "a.txt"), "wb") as stream:
            stream.write(b"abc")
        with open(os.path.join(self.folder.name, "outside.txt"), "wb") as stream:
            stream.write(b"x")
        self.output = os.path.join(self.folder.name, "out.cpp")

    def tearDown(self):
        self.folder.cleanup()

    def run_tool(self, *files, function="Register", kind="text"):
        return subprocess.run(
            [sys.executable, TOOL, "--function", function, "--kind", kind, "--base", self.base,
             "--output", self.output, *files],
            capture_output=True, text=True)

    def test_bad_input_fails_clearly_and_writes_nothing(self):
        cases = [
            (("missing.txt",), {}, "cannot read"),
            ((os.path.join(self.folder.name, "outside.txt"),), {}, "is not inside the base folder"),
            (("a.txt", os.path.join(self.base, "a.txt")), {}, "a.txt is listed twice"),
            (("a.txt",), {"function": "Register Files"}, "is not a C++ function name"),
            (("a.txt",), {"kind": "json"}, "invalid choice"),
        ]
        for files, options, message in cases:
            with self.subTest(message=message):
                result = self.run_tool(*files, **options)
                self.assertNotEqual(result.returncode, 0)
                self.assertIn(message, result.stderr)
                self.assertFalse(os.path.exists(self.output))

    def test_keys_are_relative_with_forward_slashes(self):
        os.makedirs(os.path.join(self.base, "sub"))
        with open(os.path.join(self.base, "sub", "b.bin"), "wb") as stream:
            stream.write(b"\0\1")
        result = self.run_tool("sub/b.bin", kind="binary")
        self.assertEqual(result.returncode, 0, result.stderr)
        with open(self.output, encoding="utf-8") as stream:
            text = stream.read()
        self.assertIn('loader.AddFile(u8"sub/b.bin", kFile0, 2);', text)
        self.assertIn("alignas(16) constexpr unsigned char kFile0[] = {\n    0x00, 0x01,\n};", text)

    def test_a_string_is_one_zero_terminated_file(self):
        with open(os.path.join(self.base, "b.txt"), "wb") as stream:
            stream.write(b"d")
        with open(os.path.join(self.base, "zero.txt"), "wb") as stream:
            stream.write(b"a\0b")
        cases = [
            ((), "exactly one file, not 0"),
            (("a.txt", "b.txt"), "exactly one file, not 2"),
            (("zero.txt",), "zero.txt holds a zero byte"),
        ]
        for files, message in cases:
            with self.subTest(message=message):
                result = self.run_tool(*files, function="GetText", kind="string")
                self.assertNotEqual(result.returncode, 0)
                self.assertIn(message, result.stderr)
                self.assertFalse(os.path.exists(self.output))
        result = self.run_tool("a.txt", function="GetText", kind="string")
        self.assertEqual(result.returncode, 0, result.stderr)
        with open(self.output, encoding="utf-8") as stream:
            text = stream.read()
        self.assertIn("alignas(16) constexpr unsigned char kFile0[] = {\n    0x61, 0x62, 0x63, 0x00,\n};", text)
        self.assertIn("const char* GetText()\n{\n    return reinterpret_cast<const char*>(kFile0);\n}", text)

    def test_string_literals_escape_what_would_end_or_bend_them(self):
        self.assertEqual(embed_files.string_literal('a"b\\c'), '"a\\042b\\134c"')
        self.assertEqual(embed_files.string_literal("\u00e91"), '"\\303\\2511"')
        self.assertEqual(embed_files.comment_text("dir\\\n"), "dir??")


if __name__ == "__main__":
    unittest.main()
