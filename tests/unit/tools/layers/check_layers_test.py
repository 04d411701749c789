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


def open_table(modules):
    """A direction table in which each of `modules` may use every other."""
    return {m: set(modules) for m in modules}


class LayeringCheck(unittest.TestCase):
    def faults(self, files, links, allowed=None):
        """The faults for `files` built as one target per module linking `links[module]`, against
        the direction table `allowed` (by default one that lets every module use every other)."""
        with tempfile.TemporaryDirectory() as root:
            src = tree(root, files)
            modules = {pathlib.Path(p).parent.as_posix() for p in files}
            modules |= {m for incs in files.values() for m in incs}
            modules |= {l for ls in links.values() for l in ls}
            targets = {f"t_{m}": ({m}, {f"t_{l}" for l in links.get(m, ())}) for m in modules}
            compiled = {(src / p).resolve() for p in files if p.endswith(".cpp")}
            table = open_table(modules) if allowed is None else allowed
            return check_layers.check(src.resolve(), targets, compiled, table)

    def test_accepts_a_layering_whose_links_match_its_includes(self):
        files = {"startup/run.cpp": ["commands", "db"], "commands/body.cpp": ["db"]}
        self.assertEqual(self.faults(files, {"startup": ["commands", "db"], "commands": ["db"]}), [])

    def test_reports_each_fault_by_file_or_module(self):
        cases = [
            ("an include without its link",
             {"startup/run.cpp": ["db"]}, {},
             ["src/startup/run.cpp: includes db/ but startup does not link it"]),
            ("a link without an include",
             {"startup/run.cpp": []}, {"startup": ["db"]},
             ["src/startup: links db but includes nothing of it"]),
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
        files = {"startup/run.cpp": [], "startup/window.cxx.cpp": ["gtk"]}
        with tempfile.TemporaryDirectory() as root:
            src = tree(root, files)
            targets = {"t_startup": ({"startup"}, set())}
            compiled = {(src / "startup/run.cpp").resolve()}
            table = open_table({"startup", "gtk"})
            self.assertEqual(check_layers.check(src.resolve(), targets, compiled, table), [])

    def test_the_program_s_table_accepts_includes_down_its_rows(self):
        # Each module through what it may use, the coming common/json included.
        files = {
            "main.cpp": ["startup"],
            "startup/run.cpp": ["dispatch", "shell/gtk", "platform/notifier", "scheduler"],
            "dispatch/dispatch.cpp": ["commands", "shell", "common/json"],
            "commands/body.cpp": ["db", "api", "user"],
            "user/token_store.cpp": ["platform/credential_vault", "common"],
            "common/json/writer.cpp": ["common"],
        }
        links = {
            ".": ["startup"],
            "startup": ["dispatch", "shell/gtk", "platform/notifier", "scheduler"],
            "dispatch": ["commands", "shell", "common/json"],
            "commands": ["db", "api", "user"],
            "user": ["platform/credential_vault", "common"],
            "common/json": ["common"],
        }
        self.assertEqual(self.faults(files, links, check_layers.ALLOWED), [])

    def test_the_program_s_table_refuses_includes_against_it(self):
        cases = [
            ("dispatch reaching into start-up",
             {"dispatch/dispatch.cpp": ["startup"]}, {"dispatch": ["startup"]},
             ["src/dispatch/dispatch.cpp: includes startup/, which dispatch may not use"]),
            ("the store reaching up to the command bodies",
             {"db/store.hpp": ["commands"]}, {"db": ["commands"]},
             ["src/db/store.hpp: includes commands/, which db may not use"]),
            ("the service client using the shell",
             {"api/client.cpp": ["shell"]}, {"api": ["shell"]},
             ["src/api/client.cpp: includes shell/, which api may not use"]),
            ("a platform service using the command bodies",
             {"platform/tray/menu.cpp": ["commands"]}, {"platform/tray": ["commands"]},
             ["src/platform/tray/menu.cpp: includes commands/, which platform/tray may not use"]),
            ("the JSON pieces using the store",
             {"common/json/writer.cpp": ["db"]}, {"common/json": ["db"]},
             ["src/common/json/writer.cpp: includes db/, which common/json may not use"]),
            ("common using its JSON module",
             {"common/utf8.cpp": ["common/json"]}, {"common": ["common/json"]},
             ["src/common/utf8.cpp: includes common/json/, which common may not use"]),
            ("a fault of the table beside a missing link",
             {"shell/app.cpp": ["dispatch"]}, {},
             ["src/shell/app.cpp: includes dispatch/ but shell does not link it",
              "src/shell/app.cpp: includes dispatch/, which shell may not use"]),
        ]
        for name, files, links, expected in cases:
            with self.subTest(name):
                self.assertEqual(self.faults(files, links, check_layers.ALLOWED), expected)

    def test_reports_a_module_the_table_does_not_list(self):
        unlisted = ("a module the direction table (ALLOWED in tools/layers/check_layers.py) "
                    "does not list")
        cases = [
            ("a new folder",
             {"dispatch/dispatch.cpp": ["common"], "reports/weekly.cpp": ["common"]},
             {"dispatch": ["common"], "reports": ["common"]},
             [f"src/reports: {unlisted}"]),
            ("a new folder below a listed one",
             {"platform/clipboard/copy.cpp": ["common"]}, {"platform/clipboard": ["common"]},
             [f"src/platform/clipboard: {unlisted}"]),
            ("a new folder that a listed module includes",
             {"startup/run.cpp": ["reports"]}, {"startup": ["reports"]},
             [f"src/reports: {unlisted}"]),
        ]
        for name, files, links, expected in cases:
            with self.subTest(name):
                self.assertEqual(self.faults(files, links, check_layers.ALLOWED), expected)


if __name__ == "__main__":
    unittest.main()
