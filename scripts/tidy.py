#!/usr/bin/env python3
"""Runs clang-tidy (the checks of .clang-tidy) over every source file of a build and fails
on any warning.

  scripts/tidy.py [build-dir]      (default: build; BAKRUN_JOBS files at a time)

A file is checked again only when it, a header it includes (as the build's dependency
files list them), its compile command, .clang-tidy or clang-tidy itself changed since its
last clean check: a file's clean check is recorded in <build-dir>/tidy-clean/, so after
a small change only the files it touches are checked. A file with a warning is never
recorded, so it is checked (and fails) every time until it is mended.

Exit status 0 when every file is clean, 1 when clang-tidy warned on one, 2 on a missing
build or tool.
"""
import concurrent.futures
import hashlib
import json
import os
import shlex
import shutil
import subprocess
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
# Our own code; the fuzz targets are in a clang build's database only (scripts/fuzz.sh).
CHECKED = ("src/", "tools/", "tests/", "bench/", "dist/")
# The compile commands are GCC's: clang does not know some of its warning options.
EXTRA_ARGS = ["--extra-arg=-Wno-unknown-warning-option"]


class Digests:
    """Content digests of files, each read once a run."""

    def __init__(self):
        self.known = {}

    def of(self, path):
        if path not in self.known:
            try:
                with open(path, "rb") as f:
                    self.known[path] = hashlib.sha256(f.read()).hexdigest()
            except OSError:
                self.known[path] = "missing"
        return self.known[path]


def dependencies(entry):
    """The files the build's dependency file names for this entry's object, or None."""
    words = shlex.split(entry["command"]) if "command" in entry else entry["arguments"]
    if "-o" not in words:
        return None
    depfile = os.path.join(entry["directory"], words[words.index("-o") + 1] + ".d")
    try:
        with open(depfile, encoding="utf-8") as f:
            text = f.read().replace("\\\n", " ")
    except OSError:
        return None
    _, _, listed = text.partition(":")
    return sorted(set(listed.split()))


def key_of(entry, digests, setup):
    """What a clean check of this entry stands on; None when it cannot be known."""
    deps = dependencies(entry)
    if deps is None:
        return None
    h = hashlib.sha256(setup.encode())
    h.update(entry.get("command", " ".join(entry.get("arguments", []))).encode())
    for dep in [entry["file"]] + deps:
        h.update(f"{dep}\0{digests.of(dep)}\0".encode())
    return h.hexdigest()


def main():
    build = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(ROOT, "build"))
    tidy = shutil.which("clang-tidy") or shutil.which("clang-tidy-14")
    database = os.path.join(build, "compile_commands.json")
    if tidy is None or not os.path.exists(database):
        print(f"tidy: needs clang-tidy and {database}", file=sys.stderr)
        return 2
    # A file built into two targets is checked once, as clang-tidy takes its first command.
    entries = {}
    with open(database, encoding="utf-8") as f:
        for e in json.load(f):
            if os.path.relpath(e["file"], ROOT).startswith(CHECKED):
                entries.setdefault(e["file"], e)
    entries = list(entries.values())
    version = subprocess.run([tidy, "--version"], capture_output=True, text=True).stdout
    digests = Digests()
    setup = version + digests.of(os.path.join(ROOT, ".clang-tidy")) + " ".join(EXTRA_ARGS)
    stamps = os.path.join(build, "tidy-clean")
    os.makedirs(stamps, exist_ok=True)

    def stamp_of(entry):
        return os.path.join(stamps, hashlib.sha256(entry["file"].encode()).hexdigest())

    due = []
    for entry in entries:
        key = key_of(entry, digests, setup)
        try:
            with open(stamp_of(entry), encoding="utf-8") as f:
                if key is not None and f.read() == key:
                    continue
        except OSError:
            pass
        due.append((entry, key))

    def check(item):
        entry, key = item
        run = subprocess.run([tidy, "--quiet", "-p", build, *EXTRA_ARGS, entry["file"]],
                             capture_output=True, text=True, cwd=ROOT)
        found = [line for line in run.stdout.splitlines()
                 if ": warning: " in line or ": error: " in line]
        clean = run.returncode == 0 and not found
        if clean and key is not None:
            with open(stamp_of(entry), "w", encoding="utf-8") as f:
                f.write(key)
        # clang-tidy counts the warnings it suppressed in system headers on stderr.
        said = [line for line in run.stderr.splitlines() if not line.endswith("warnings generated.")]
        return entry["file"], clean, run.stdout + "".join(line + "\n" for line in said)

    jobs = int(os.environ.get("BAKRUN_JOBS") or os.cpu_count() or 1)
    failed = []
    with concurrent.futures.ThreadPoolExecutor(max_workers=jobs) as pool:
        for path, clean, output in pool.map(check, due):
            if not clean:
                failed.append(path)
                print(output, end="")
    print(f"clang-tidy: {len(due)} of {len(entries)} files checked (the rest unchanged since "
          f"a clean check), {len(failed)} with warnings")
    for path in failed:
        print("  " + os.path.relpath(path, ROOT))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
