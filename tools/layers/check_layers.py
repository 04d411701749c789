#!/usr/bin/env python3
"""Checks the module layering of src/: every module links what it includes, includes only the
modules its row of the direction table (ALLOWED) names, and no two modules include each other,
directly or through others.

A module is a folder under src/ (src/shell and src/shell/gtk are two modules). The targets file,
written by CMake at configure time, has one line per target: name, the folders of its own sources
(or its folder, for a target without sources), the targets it links and its source files,
tab-separated. A module links the targets linked by any target built from it. Only what the
configuration builds is checked: folders without a target and sources no target compiles (the
program's GTK part in a build without it) are left out; only the table's list of modules covers
every folder of src/ that holds sources, built or not.
"""

import argparse
import pathlib
import re
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.MULTILINE)
SOURCE_SUFFIXES = {".hpp", ".cpp", ".h", ".c"}

# Which module may include which: the program's parts use the pieces below them, never the other
# way round, and db, api, platform and common know nothing of the program. Every folder of src/
# with sources has a row, so a new module is placed here before it builds. "." is src/ itself
# (main.cpp). A module that may use common may use common/json too.
COMMON = {"common", "common/json"}
ALLOWED = {
    ".": {"startup"},
    "dispatch": {"commands", "db", "api", "user", "shell"} | COMMON,
    "commands": {"db", "api", "user", "shell"} | COMMON,
    "scheduler": {"db", "platform/notifier"} | COMMON,
    "shell/gtk": {"shell"} | COMMON,
    "shell": COMMON,
    "platform/credential_vault": COMMON,
    "platform/notifier": {"shell"} | COMMON,
    "platform/single_instance": {"shell"},
    "platform/tray": COMMON,
    "user": {"api", "platform/credential_vault"} | COMMON,
    "api": COMMON,
    "db": COMMON,
    "common/json": {"common"},
    "common": set(),
}
# Start-up assembles the program: it may use every module but src/ itself.
ALLOWED["startup"] = set(ALLOWED) - {"."}


def read_targets(path):
    """Target name -> (modules it is built from, targets it links); and every compiled source."""
    targets = {}
    compiled = set()
    for line in pathlib.Path(path).read_text().splitlines():
        if not line.strip():
            continue
        name, modules, links, files = (line.split("\t") + ["", "", ""])[:4]
        targets[name] = (
            {m for m in modules.split(";") if m},
            {l for l in links.split(";") if l},
        )
        compiled |= {pathlib.Path(f).resolve() for f in files.split(";") if f}
    return targets, compiled


def module_includes(src, compiled, built):
    """Module -> {included module -> first file that includes it}; same-module includes left out.
    Headers always count; a source file only when a target compiles it."""
    found = {}
    for file in sorted(src.rglob("*")):
        if file.suffix not in SOURCE_SUFFIXES or not file.is_file():
            continue
        if file.suffix in {".cpp", ".c"} and file.resolve() not in compiled:
            continue
        module = file.parent.relative_to(src).as_posix()
        if module not in built:
            continue
        uses = found.setdefault(module, {})
        for included in INCLUDE.findall(file.read_text(errors="replace")):
            target = (src / included)
            if not target.is_file():
                continue  # a generated or sibling header, not one of src/
            other = target.parent.relative_to(src).as_posix()
            if other != module:
                uses.setdefault(other, file.relative_to(src).as_posix())
    return found


def module_links(targets):
    """Module -> modules of the targets it links, for targets built from src/."""
    links = {}
    for modules, linked in targets.values():
        for module in modules:
            mine = links.setdefault(module, set())
            for name in linked:
                if name in targets:
                    mine |= targets[name][0]
    return links


def find_cycle(graph):
    """One cycle of module names (first repeated at the end), or None."""
    state = {}
    path = []

    def visit(node):
        state[node] = "open"
        path.append(node)
        for nxt in sorted(graph.get(node, ())):
            if state.get(nxt) == "open":
                return path[path.index(nxt):] + [nxt]
            if nxt not in state:
                cycle = visit(nxt)
                if cycle:
                    return cycle
        path.pop()
        state[node] = "done"
        return None

    for node in sorted(graph):
        if node not in state:
            cycle = visit(node)
            if cycle:
                return cycle
    return None


def source_folders(src):
    """Every folder under src/ (src/ itself as ".") that holds a source file or header."""
    return {
        file.parent.relative_to(src).as_posix()
        for file in src.rglob("*")
        if file.suffix in SOURCE_SUFFIXES and file.is_file()
    }


def check(src, targets, compiled, allowed=None):
    """The layering faults, as lines of text; empty when the layering holds. `allowed` is the
    direction table, module -> the modules it may include (ALLOWED unless given)."""
    allowed = ALLOWED if allowed is None else allowed
    built = set().union(*(modules for modules, _ in targets.values())) if targets else set()
    includes = module_includes(src, compiled, built)
    links = module_links(targets)
    faults = []
    for module in sorted(source_folders(src) - set(allowed)):
        faults.append(f"src/{module}: a module the direction table (ALLOWED in "
                      f"tools/layers/check_layers.py) does not list")
    for module, uses in sorted(includes.items()):
        for other, file in sorted(uses.items()):
            if other not in built:
                faults.append(f"src/{file}: includes {other}/, which no target is built from")
            elif other not in links.get(module, set()):
                faults.append(f"src/{file}: includes {other}/ but {module or '.'} does not link it")
            # An unlisted module is reported once, as such, above.
            if module in allowed and other in allowed and other not in allowed[module]:
                faults.append(f"src/{file}: includes {other}/, which {module} may not use")
        for other in sorted(links.get(module, set()) - set(uses) - {module}):
            faults.append(f"src/{module or '.'}: links {other} but includes nothing of it")
    cycle = find_cycle({m: set(u) for m, u in includes.items()})
    if cycle:
        faults.append("include cycle between modules: " + " -> ".join(cycle))
    return faults


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--src", required=True, type=pathlib.Path)
    parser.add_argument("--targets", required=True)
    parser.add_argument("--stamp", help="file touched when the check passes")
    args = parser.parse_args()
    targets, compiled = read_targets(args.targets)
    faults = check(args.src.resolve(), targets, compiled)
    for fault in faults:
        print(fault, file=sys.stderr)
    if faults:
        return 1
    if args.stamp:
        pathlib.Path(args.stamp).touch()
    return 0


if __name__ == "__main__":
    sys.exit(main())
