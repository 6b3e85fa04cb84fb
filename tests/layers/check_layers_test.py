#!/usr/bin/env python3
"""The layer check on small made-up trees: what it lets through and what it stops."""

import importlib.util
import io
import os
import sys
import tempfile
import unittest
from contextlib import redirect_stdout

HERE = os.path.dirname(os.path.abspath(__file__))
SCRIPT = os.path.join(HERE, "..", "..", "scripts", "check-layers.py")
spec = importlib.util.spec_from_file_location("check_layers", SCRIPT)
layers = importlib.util.module_from_spec(spec)
spec.loader.exec_module(layers)


class LayerCheckTest(unittest.TestCase):
    def run_on(self, files, debts=frozenset()):
        """Exit status and output of the check on a tree of `files` (path -> text)."""
        with tempfile.TemporaryDirectory() as root:
            for path, text in files.items():
                full = os.path.join(root, path)
                os.makedirs(os.path.dirname(full), exist_ok=True)
                with open(full, "w") as f:
                    f.write(text)
            saved = layers.KNOWN_DEBTS
            layers.KNOWN_DEBTS = set(debts)
            try:
                out = io.StringIO()
                with redirect_stdout(out):
                    status = layers.check(root, False)
            finally:
                layers.KNOWN_DEBTS = saved
            return status, out.getvalue()

    def test_includes_down_and_within_a_folder_pass(self):
        status, out = self.run_on({
            "ui/View.cpp": '#include "ui/View.h"\n#include "battle/Unit.h"\n#include "platform/Math.h"\n',
            "board/Board.cpp": '#include "battle/Port.h"\n#include <vector>\n#include "Local.h"\n',
            "frontends/sdl/tests/t.cpp": '#include "tests/TestSupport.h"\n#include "app/GameApp.h"\n',
        })
        self.assertEqual(status, 0, out)

    def test_faults_are_each_named_with_the_file_and_the_include(self):
        cases = [
            ("up", {"model/M.cpp": '#include "ui/UIManager.h"\n'},
             "model/M.cpp: #include \"ui/UIManager.h\": points up"),
            ("sideways", {"board/B.cpp": '#include "linkboard/L.h"\n'}, "are one layer"),
            ("relative path up", {"core/C.cpp": '#  include "../ui/X.h"\n'}, "core/C.cpp: #include \"ui/X.h\""),
            ("into the tests", {"battle/B.cpp": '#include "tests/TestSupport.h"\n'}, "game code includes tests/"),
            ("up from a subfolder", {"frontends/web/W.cpp": '#include "ui/U.h"\n',
                                     "platform/sub/P.h": '#include "render/R.h"\n'}, "platform/sub/P.h"),
        ]
        for what, files, message in cases:
            with self.subTest(what):
                status, out = self.run_on(files)
                self.assertEqual(status, 1, out)
                self.assertIn(message, out)

    def test_a_listed_debt_passes_and_a_gone_one_fails(self):
        debt = ("model/M.cpp", "ui/UIManager.h")
        status, out = self.run_on({"model/M.cpp": '#include "ui/UIManager.h"\n'}, {debt})
        self.assertEqual(status, 0, out)
        status, out = self.run_on({"model/M.cpp": '#include "model/M.h"\n'}, {debt})
        self.assertEqual(status, 1, out)
        self.assertIn("is gone: remove it from the list", out)
        # A debt tolerates its own include only, not the same include elsewhere.
        status, out = self.run_on({"model/M.cpp": '#include "ui/UIManager.h"\n',
                                   "model/N.cpp": '#include "ui/UIManager.h"\n'}, {debt})
        self.assertEqual(status, 1, out)
        self.assertIn("model/N.cpp", out)


if __name__ == "__main__":
    unittest.main()
