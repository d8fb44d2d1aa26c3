#!/usr/bin/env python3
"""The link check over small libraries of its own, one per layer: libraries
that keep the order pass, and a use of a higher layer's symbol is found and
named, however the declaration got there."""

import os
import shutil
import subprocess
import sys
import tempfile
import unittest

SCRIPT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools", "check_links.py")
CXX = os.environ.get("CXX", "c++")

# Each layer defines a function of its own and calls the one below it; the
# inline function, defined wherever it is used, is used by layers at both
# ends of the order, and every layer calls the C library.
SHARED = "inline int Shared(int x) { return x + 1; }\n"
CLEAN = {
    "platform": "#include <cstring>\nint PlatformCall(const char* s) { return (int)std::strlen(s); }\n",
    "base": "int PlatformCall(const char*);\nint BaseCall() { return PlatformCall(\"b\"); }\n",
    "ui": "int BaseCall();\nint UiCall() { return BaseCall(); }\n",
    "print": SHARED + "int BaseCall();\nint PrintCall() { return BaseCall() + Shared(1); }\n",
    "printui": "int UiCall(); int PrintCall();\nint PrintuiCall() { return UiCall() + PrintCall(); }\n",
    "worksheet": "int PrintCall();\nstruct WS { static int Recalc(); };\nint WS::Recalc() { return PrintCall(); }\n",
    "wswindow": "struct WS { static int Recalc(); };\nint PrintuiCall();\n"
                "int WswindowCall() { return WS::Recalc() + PrintuiCall(); }\n",
    "project": "int WswindowCall();\nint ProjectCall() { return WswindowCall(); }\n",
    "vetting": SHARED + "int ProjectCall();\nint VettingCall() { return ProjectCall() + Shared(2); }\n",
    "app": "int VettingCall();\nint AppCall() { return VettingCall(); }\n",
}


def build_layer(folder, layer, source):
    src = os.path.join(folder, f"{layer}.cpp")
    obj = os.path.join(folder, f"{layer}.o")
    lib = os.path.join(folder, f"libbrondel_{layer}.a")
    with open(src, "w", encoding="utf-8") as f:
        f.write(source)
    subprocess.run([CXX, "-std=c++20", "-O0", "-c", src, "-o", obj], check=True)
    if os.path.exists(lib):
        os.remove(lib)
    subprocess.run(["ar", "rcs", lib, obj], check=True)


class CheckLinks(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.clean = tempfile.mkdtemp(prefix="check_links")
        for layer, source in CLEAN.items():
            build_layer(cls.clean, layer, source)

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.clean)

    def run_with(self, changed=None):
        with tempfile.TemporaryDirectory() as folder:
            for name in os.listdir(self.clean):
                if name.endswith(".a"):
                    shutil.copy(os.path.join(self.clean, name), folder)
            for layer, source in (changed or {}).items():
                build_layer(folder, layer, source)
            done = subprocess.run([sys.executable, SCRIPT, folder], capture_output=True, text=True)
            return done.returncode, done.stdout

    def test_libraries_in_order_pass(self):
        self.assertEqual((0, ""), self.run_with())

    def test_each_use_of_a_higher_layer_is_found(self):
        cases = [
            # A declaration written out by hand, of a function and of a
            # class member.
            ("print", "int UiCall();\nint PrintCall() { return UiCall(); }\n",
             "print uses UiCall(), which only the higher layer ui defines"),
            ("platform", "int AppCall();\nint PlatformCall(const char*) { return AppCall(); }\n",
             "platform uses AppCall(), which only the higher layer app defines"),
            ("project", "int VettingCall();\nint WswindowCall();\nint ProjectCall() { return VettingCall(); }\n",
             "project uses VettingCall(), which only the higher layer vetting defines"),
            ("ui", "int PrintCall();\nint UiCall() { return PrintCall(); }\n",
             "ui uses PrintCall(), which only the higher layer print defines"),
        ]
        for layer, source, said in cases:
            with self.subTest(layer=layer):
                code, out = self.run_with({layer: source})
                self.assertEqual(1, code, out)
                self.assertEqual([said], out.splitlines())

    def test_a_class_member_of_a_window_layer_is_found_from_the_engine(self):
        # What an include through a macro leaves behind: the engine calls a
        # member of the worksheet window, defined only up there.
        code, out = self.run_with({
            "worksheet": "int PrintCall();\nstruct WS { static int Recalc(); };\n"
                         "struct WSWDW { static int Paint(); };\n"
                         "int WS::Recalc() { return PrintCall() + WSWDW::Paint(); }\n",
            "wswindow": "struct WS { static int Recalc(); };\nint PrintuiCall();\n"
                        "struct WSWDW { static int Paint(); };\nint WSWDW::Paint() { return 0; }\n"
                        "int WswindowCall() { return WS::Recalc() + PrintuiCall(); }\n",
        })
        self.assertEqual(1, code, out)
        self.assertEqual(["worksheet uses WSWDW::Paint(), which only the higher layer wswindow defines"],
                         out.splitlines())

    def test_symbols_no_layer_defines_or_a_lower_one_also_defines_are_no_fault(self):
        # The worksheet engine calls the inline function without defining it;
        # print defines it as well as vetting. The unknown symbol comes from
        # outside the layers.
        code, out = self.run_with({
            "worksheet": "int PrintCall(); int Shared(int); int Elsewhere();\nstruct WS { static int Recalc(); };\n"
                         "int WS::Recalc() { return PrintCall() + Shared(5) + Elsewhere(); }\n",
        })
        self.assertEqual((0, ""), (code, out))

    def test_a_folder_without_libraries_is_an_error(self):
        with tempfile.TemporaryDirectory() as folder:
            done = subprocess.run([sys.executable, SCRIPT, folder], capture_output=True, text=True)
        self.assertEqual(2, done.returncode)
        self.assertIn("no layer library", done.stdout)


if __name__ == "__main__":
    unittest.main()
