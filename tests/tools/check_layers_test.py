#!/usr/bin/env python3
"""The layering check over small trees of its own: a tree that keeps the order
passes, and each kind of upward include or link is found and named."""

import os
import subprocess
import sys
import tempfile
import unittest

SCRIPT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools", "check_layers.py")

CMAKE = """brondel_layer(platform PUBLIC_LIBS x)
brondel_layer(base DEPS platform)
brondel_layer(ui DEPS base)
brondel_layer(print DEPS base)  # the engine links no ui
brondel_layer(printui DEPS print ui)
brondel_layer(worksheet DEPS print)
brondel_layer(wswindow DEPS worksheet printui)
brondel_layer(project DEPS wswindow)
brondel_layer(vetting DEPS project)
brondel_layer(app DEPS vetting)
"""

# A tree that keeps the order: each layer includes itself and what is below.
CLEAN = {
    "src/platform/types.h": "#pragma once\n#include <cstdint>\n",
    "src/platform/wm.cpp": '#include "platform/types.h"\n',
    "src/base/recfile.cpp": '#include "base/recfile.h"\n#include "platform/types.h"\n',
    "src/ui/dlg.cpp": '#include "base/recfile.h"\n',
    "src/print/printjob.cpp": '#include "base/recfile.h"\n#include <cairo.h>\n',
    "src/printui/preview.cpp": '#include "print/printjob.h"\n#include "ui/dlg.h"\n',
    "src/worksheet/ws.cpp": '#include "print/page.h"\n  #  include "worksheet/ws.h"\n',
    "src/wswindow/wswdw.cpp": '#include "printui/preview.h"\n#include "worksheet/ws.h"\n',
    "src/project/project.cpp": '#include "wswindow/wswdw.h"\n',
    "src/vetting/vetting.cpp": '#include "project/project.h"\n',
    "src/app/startup.cpp": '#include "vetting/vetting.h"\n#include <gtest/gtest.h>\n',
    "src/main/main.cpp": '#include "app/startup.h"\n',
}


class CheckLayers(unittest.TestCase):
    def run_over(self, extra=None, cmake=CMAKE):
        with tempfile.TemporaryDirectory() as root:
            files = dict(CLEAN)
            files.update(extra or {})
            for name, text in files.items():
                path = os.path.join(root, name)
                os.makedirs(os.path.dirname(path), exist_ok=True)
                with open(path, "a", encoding="utf-8") as f:
                    f.write(text)
            with open(os.path.join(root, "CMakeLists.txt"), "w", encoding="utf-8") as f:
                f.write(cmake)
            done = subprocess.run([sys.executable, SCRIPT, root], capture_output=True, text=True)
            return done.returncode, done.stdout

    def test_a_tree_in_order_passes(self):
        self.assertEqual((0, ""), self.run_over())

    def test_each_upward_include_is_found(self):
        cases = [
            ("src/platform/wm.cpp", "base/strings.h", "platform includes base/strings.h"),
            ("src/platform/wm.cpp", "app/system.h", "platform includes app/system.h"),
            ("src/base/recfile.cpp", "ui/dlg.h", "base includes ui/dlg.h"),
            ("src/print/printjob.cpp", "ui/draw.h", "print includes ui/draw.h"),
            ("src/print/printjob.cpp", "printui/preview.h", "print includes printui/preview.h"),
            ("src/worksheet/ws.cpp", "ui/dlg.h", "worksheet includes ui/dlg.h"),
            ("src/worksheet/ws.cpp", "wswindow/wswdw.h", "worksheet includes wswindow/wswdw.h"),
            ("src/worksheet/ws.cpp", "project/project.h", "worksheet includes project/project.h"),
            ("src/worksheet/ws.cpp", "vetting/vetting.h", "worksheet includes vetting/vetting.h"),
            ("src/worksheet/ws.cpp", "app/system.h", "worksheet includes app/system.h"),
            ("src/ui/dlg.cpp", "print/page.h", "ui includes print/page.h"),
            ("src/project/project.cpp", "vetting/vetting.h", "project includes vetting/vetting.h"),
            ("src/project/project.cpp", "app/system.h", "project includes app/system.h"),
            ("src/vetting/vetting.cpp", "app/system.h", "vetting includes app/system.h"),
            ("src/app/startup.cpp", "main/main.h", "app includes main/main.h of the entry point"),
        ]
        for name, target, said in cases:
            with self.subTest(name=name, target=target):
                code, out = self.run_over({name: f'#include "{target}"\n'})
                self.assertEqual(1, code, out)
                self.assertIn(said, out)
                self.assertIn(name[len("src/"):].split("/")[0], out)
                self.assertEqual(1, len(out.splitlines()), out)

    def test_the_fault_names_the_file_and_line(self):
        code, out = self.run_over({"src/worksheet/ws.cpp": '\n#include <worksheet/ws.h>\n#include <ui/keys.h>\n'})
        self.assertEqual(1, code)
        self.assertIn("src/worksheet/ws.cpp:3: worksheet includes ui/keys.h", out)

    def test_includes_that_dodge_the_layers_are_faults(self):
        for text, said in [
            ('#include "../ui/dlg.h"\n', "by a relative path"),
            ('#include "support/temp_folder.h"\n', "of no layer"),
        ]:
            with self.subTest(text=text):
                code, out = self.run_over({"src/base/recfile.cpp": text})
                self.assertEqual(1, code)
                self.assertIn(said, out)
        code, out = self.run_over({"src/widgets/w.cpp": "\n"})
        self.assertEqual(1, code)
        self.assertIn("src/widgets: a folder that is no layer", out)

    def test_links_against_the_order_are_faults(self):
        for cmake, said in [
            (CMAKE.replace("brondel_layer(print DEPS base)", "brondel_layer(print DEPS ui)"),
             "print links the higher layer ui"),
            (CMAKE.replace("brondel_layer(worksheet DEPS print)", "brondel_layer(worksheet DEPS printui)"),
             "worksheet links the higher layer printui"),
            (CMAKE.replace("brondel_layer(ui DEPS base)", "brondel_layer(ui DEPS base wswindow)"),
             "ui names wswindow before it is declared"),
        ]:
            with self.subTest(said=said):
                code, out = self.run_over(cmake=cmake)
                self.assertEqual(1, code)
                self.assertIn(said, out)


if __name__ == "__main__":
    unittest.main()
