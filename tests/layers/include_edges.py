#!/usr/bin/env python3
"""Fails on an include that runs against the layers of the source tree.

  include_edges.py SOURCE_ROOT

Every library exports src/ as its include root, so the compiler accepts any include of
any folder: this check is what keeps the dependencies one way. It reads every #include of
src/ and tools/ and fails, naming file, line and rule, when

  - a folder of src/ includes one on its own floor or above it (FLOORS);
  - anything but the Qt faces themselves, the program's main() and the tools includes
    a Qt face (QT_FACES);
  - a file outside the Qt faces, the platform layer and the program's main() includes a
    Qt or POSIX header: only those know Qt and the host system;
  - a tool includes a logic library, the main window or another tool;
  - a folder of a tool with floors (TOOL_FLOORS) includes one on its own floor or above;
  - a quoted include names no file of the tree (so that none goes unchecked).

Exit status 0 when every edge keeps the rules, 1 otherwise.
"""
import os
import re
import sys

# The floors of src/, lowest first. A folder includes its own headers and those of the
# floors below it; never a folder of its own floor or one above it.
FLOORS = [
    ["platform"],
    ["forms"],
    ["common"],
    ["components"],
    ["schedules", "backup", "archives", "viewer", "picker", "help"],
    ["app"],
]
# The Qt faces and the folders each may include besides itself. Only they, the program's
# main() (where the real host and window system are put together) and the tools include
# a Qt face.
QT_FACES = {
    "platform/qt": {"platform"},
    "forms/qt": {"platform", "platform/qt", "forms"},
}
PROGRAM_MAINS = {"src/app/main.cpp"}
# What the tools may take from src/: the host layer, the ZIP reader and the shared values
# (the version every program prints).
TOOLS_MAY_INCLUDE = {"platform", "platform/qt", "common", "components"}
# The floors of the tools that are split into folders, lowest first, as in FLOORS.
TOOL_FLOORS = {
    "pkzip": [["base"], ["scan"], ["compress"], ["archive"], ["zip", "unzip"]],
}
# Made at configure time from src/common/version.h.in; it includes nothing.
GENERATED = {"common/version.h"}

QT_HEADER = re.compile(r"^(Q[A-Z]\w*|Qt\w*/.*|q\w+\.h)$")
POSIX_HEADER = re.compile(
    r"^(unistd|fcntl|dirent|pwd|grp|spawn|poll|termios|dlfcn|pthread|sched|syslog|libgen"
    r"|fnmatch|glob|wordexp|netdb|utime|ftw|semaphore|sys/.*|arpa/.*|netinet/.*)\.h$")
INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')
SOURCES = (".h", ".cpp", ".hpp", ".cc")


def floor_of(folder, floors=FLOORS):
    for number, floor in enumerate(floors):
        if folder in floor:
            return number
    return None


def floor_error(who, target, floors):
    """Why `who` may not include `target` of the same floors, or None."""
    mine, theirs = floor_of(who, floors), floor_of(target, floors)
    if mine is None:
        return f"{who} has no floor in the layer table"
    if theirs is None:
        return f"{target} has no floor in the layer table"
    if theirs >= mine:
        where = "on its own floor" if theirs == mine else "above it"
        return f"{who} may not include {target}, {where}"
    return None


def tool_part(rel):
    """A path under tools/ as (tool, folder): ("pkzip", "archive"), ("session", None)."""
    parts = rel.split("/")
    tool = parts[1]
    folder = parts[2] if tool in TOOL_FLOORS and len(parts) > 3 else None
    return tool, folder


def src_folder(rel):
    """The folder of src/ that a path under src/ belongs to: "backup", "forms/qt"."""
    parts = rel.split("/")[1:-1]
    if len(parts) >= 2 and parts[1] == "qt":
        return parts[0] + "/qt"
    return parts[0] if parts else None


def unit_of(rel):
    """Who a file is, for the rules: ("src", folder), ("tool", (name, folder)) or
    ("main", path)."""
    if rel in PROGRAM_MAINS:
        return ("main", rel)
    if rel.startswith("src/"):
        return ("src", src_folder(rel))
    return ("tool", tool_part(rel))


def resolve(root, rel, name):
    """The path under root that a quoted include names, or None (a generated header)."""
    here = os.path.dirname(rel)
    candidates = [os.path.join(here, name), os.path.join("src", name)]
    if rel.startswith("tools/"):
        candidates.append(os.path.join("tools", name))
    for candidate in candidates:
        candidate = os.path.normpath(candidate)
        if os.path.isfile(os.path.join(root, candidate)):
            return candidate
    return None


def edge_error(unit, target_rel):
    """Why an include of target_rel by unit breaks a rule, or None."""
    kind, who = unit
    if target_rel.startswith("src/"):
        target = src_folder(target_rel)
    elif target_rel.startswith("tools/"):
        tool, folder = tool_part(target_rel)
        if kind != "tool" or who[0] != tool:
            return f"only {tool} includes its own headers"
        if tool not in TOOL_FLOORS or folder == who[1]:
            return None
        return floor_error(f"{tool}/{who[1]}", f"{tool}/{folder}",
                           [[f"{tool}/{f}" for f in floor] for floor in TOOL_FLOORS[tool]])
    else:
        return None
    if kind == "main":
        return None
    if kind == "tool":
        if target in TOOLS_MAY_INCLUDE:
            return None
        return f"a tool may include only {', '.join(sorted(TOOLS_MAY_INCLUDE))} of src/, not {target}"
    if target == who:
        return None
    if who in QT_FACES:
        if target in QT_FACES[who]:
            return None
        return f"{who} may include only {', '.join(sorted(QT_FACES[who]))}"
    if target in QT_FACES:
        return f"only the Qt faces, the program's main() and the tools include {target}"
    return floor_error(who, target, FLOORS)


def system_header_error(unit, rel, header):
    kind, who = unit
    if kind != "src" or who in QT_FACES or who == "platform":
        return None
    if QT_HEADER.match(header):
        return f"{who} may not know Qt: only the Qt faces and the program's main() do"
    if POSIX_HEADER.match(header):
        return f"{who} may not know the host system: only src/platform/ does"
    return None


def files_under(root, top):
    for directory, subdirs, names in os.walk(os.path.join(root, top)):
        subdirs.sort()
        for name in sorted(names):
            if name.endswith(SOURCES):
                yield os.path.relpath(os.path.join(directory, name), root)


def check(root):
    errors = []
    for top in ("src", "tools"):
        for rel in files_under(root, top):
            unit = unit_of(rel)
            with open(os.path.join(root, rel), encoding="utf-8", errors="replace") as f:
                for number, line in enumerate(f, 1):
                    match = INCLUDE.match(line)
                    if not match:
                        continue
                    quote, name = match.groups()
                    if quote == "<":
                        why = system_header_error(unit, rel, name)
                    elif name in GENERATED:
                        why = None
                    else:
                        target = resolve(root, rel, name)
                        why = edge_error(unit, target) if target else "names no file of the tree"
                    if why:
                        shown = f"<{name}>" if quote == "<" else f'"{name}"'
                        errors.append(f"{rel}:{number}: #include {shown}: {why}")
    return errors


def main():
    if len(sys.argv) != 2:
        print(__doc__, file=sys.stderr)
        return 2
    root = sys.argv[1]
    if not os.path.isdir(os.path.join(root, "src")):
        print(f"include_edges: no src/ under {root}", file=sys.stderr)
        return 2
    errors = check(root)
    for error in errors:
        print(error)
    if errors:
        print(f"include_edges: {len(errors)} include(s) against the layers "
              "(CONTRIBUTING.md, \"Where things live\")", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
