#!/usr/bin/env python3
"""Self-test of the layering check on small fixture trees."""
import os
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import check_layers  # noqa: E402


def tree(files):
    root = tempfile.TemporaryDirectory()
    for rel, text in files.items():
        path = os.path.join(root.name, rel)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "w", encoding="utf-8") as f:
            f.write(text)
    return root


class LayeringCheck(unittest.TestCase):
    def test_downward_includes_pass(self):
        with tree({
            "engine/core/Object.h": "#pragma once\n",
            "framework/core/Global.h": '#include "engine/core/Object.h"\n#include <string>\n',
            "framework/app/App.cpp": '#include "framework/core/Global.h"\n#include "App.h"\n',
            "tests/core/GlobalTest.cpp": '#include "framework/app/App.h"\n',
        }) as root:
            self.assertEqual(check_layers.check(root), [])

    def test_an_upward_include_fails_naming_file_line_and_include(self):
        with tree({
            "engine/core/Object.cpp": '#include <vector>\n#include "framework/network/Crypt.h"\n',
            "framework/network/Crypt.h": "#pragma once\n",
        }) as root:
            faults = check_layers.check(root)
        self.assertEqual(faults, ['engine/core/Object.cpp:2: engine/core may not include '
                                  '"framework/network/Crypt.h" (framework/network is not below engine/core)'])

    def test_a_cycle_among_framework_folders_is_named(self):
        with tree({
            "framework/core/Global.cpp": '#include "framework/logger/Logger.h"\n',
            "framework/logger/Logger.cpp": '#include "framework/core/Global.h"\n',
        }) as root:
            faults = check_layers.check(root)
        self.assertIn("the folders of framework/ include each other in a cycle: "
                      "framework/core -> framework/logger -> framework/core", faults)
        self.assertTrue(any(f.startswith("framework/core/Global.cpp:1: framework/core may not include")
                            for f in faults), faults)

    def test_a_nested_layer_stands_above_the_folder_that_holds_it(self):
        with tree({
            "framework/ui/UIManager.h": "#pragma once\n",
            "framework/logger/console/LogConsolrForm.cpp": '#include "framework/ui/UIManager.h"\n',
            "framework/logger/Logger.cpp": '#include "framework/logger/console/LogConsolrForm.h"\n',
        }) as root:
            faults = check_layers.check(root)
        self.assertEqual(faults, ['framework/logger/Logger.cpp:1: framework/logger may not include '
                                  '"framework/logger/console/LogConsolrForm.h" (framework/logger/console '
                                  'is not below framework/logger)'])

    def test_a_folder_missing_from_the_table_fails(self):
        with tree({"framework/newthing/Thing.cpp": '#include "framework/core/Global.h"\n'}) as root:
            faults = check_layers.check(root)
        self.assertEqual(len(faults), 1)
        self.assertIn("folder framework/newthing is not in the layer table", faults[0])

    def test_the_table_itself_must_be_acyclic(self):
        with tree({}) as root:
            faults = check_layers.check(root, {"a": ["b"], "b": ["a"]})
        self.assertEqual(faults, ["the layer table has a cycle: a -> b -> a"])

    def test_the_repository_table_is_acyclic(self):
        check_layers.closure(check_layers.LAYERS)


if __name__ == "__main__":
    unittest.main()
