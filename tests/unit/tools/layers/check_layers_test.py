"""The layering check on small source trees: what it accepts and each fault it reports."""

import pathlib
import sys
import tempfile
import unittest

# The script under test is named on the command line; it is imported from its own folder.
sys.path.insert(0, str(pathlib.Path(sys.argv.pop(1)).resolve().parent))
import check_layers  # noqa: E402


def tree(root, files):
    """Writes `files` (path under src/ -> the modules its includes name) and returns src/."""
    src = pathlib.Path(root) / "src"
    for path, includes in files.items():
        file = src / path
        file.parent.mkdir(parents=True, exist_ok=True)
        file.write_text("".join(f'#include "{inc}/x.hpp"\n' for inc in includes))
        for inc in includes:
            (src / inc).mkdir(parents=True, exist_ok=True)
            (src / inc / "x.hpp").touch()
    return src


class LayeringCheck(unittest.TestCase):
    def faults(self, files, links):
        """The faults for `files` built as one target per module linking `links[module]`."""
        with tempfile.TemporaryDirectory() as root:
            src = tree(root, files)
            modules = {pathlib.Path(p).parent.as_posix() for p in files}
            modules |= {m for incs in files.values() for m in incs}
            modules |= {l for ls in links.values() for l in ls}
            targets = {f"t_{m}": ({m}, {f"t_{l}" for l in links.get(m, ())}) for m in modules}
            compiled = {(src / p).resolve() for p in files if p.endswith(".cpp")}
            return check_layers.check(src.resolve(), targets, compiled)

    def test_accepts_a_layering_whose_links_match_its_includes(self):
        files = {"lib/run.cpp": ["commands", "db"], "commands/body.cpp": ["db"]}
        self.assertEqual(self.faults(files, {"lib": ["commands", "db"], "commands": ["db"]}), [])

    def test_reports_each_fault_by_file_or_module(self):
        cases = [
            ("an include without its link",
             {"lib/run.cpp": ["db"]}, {},
             ["src/lib/run.cpp: includes db/ but lib does not link it"]),
            ("a link without an include",
             {"lib/run.cpp": []}, {"lib": ["db"]},
             ["src/lib: links db but includes nothing of it"]),
            ("a cycle through headers",
             {"commands/a.hpp": ["scheduler"], "scheduler/b.hpp": ["commands"]},
             {"commands": ["scheduler"], "scheduler": ["commands"]},
             ["include cycle between modules: commands -> scheduler -> commands"]),
        ]
        for name, files, links, expected in cases:
            with self.subTest(name):
                self.assertEqual(self.faults(files, links), expected)

    def test_leaves_out_sources_no_target_compiles(self):
        # A source of a part the configuration does not build (the GTK program without it).
        files = {"lib/run.cpp": [], "lib/window.cxx.cpp": ["gtk"]}
        with tempfile.TemporaryDirectory() as root:
            src = tree(root, files)
            targets = {"t_lib": ({"lib"}, set())}
            compiled = {(src / "lib/run.cpp").resolve()}
            self.assertEqual(check_layers.check(src.resolve(), targets, compiled), [])


if __name__ == "__main__":
    unittest.main()
