#!/usr/bin/env python3
"""Backs up copies of real trees with PKZIP.EXE -pr and restores them with PKUNZIP.EXE -d,
then compares every file and link of each copy with what came back: none may be missing,
differ or be added. Run by hand on trees nobody here wrote (a copy of /usr/share/doc, of
/usr/include), which hold what tests rarely think of: names that differ only in letter
case, links, deep paths.

  scripts/archiver-round-trip.py [--program-dir build/bakrun] TREE...

Each TREE is copied (cp -a) into a temporary directory first; the trees themselves are
only read. Directories without files are not compared: the archive stores files only.
Exits 0 when every tree came back whole.
"""
import argparse
import hashlib
import os
import subprocess
import sys
import tempfile


def dos(path):
    """The DOS path of a host path: drive C: is the host root."""
    return "C:" + path.replace("/", "\\")


def inventory(top):
    """{relative path: ("file", digest, mode) or ("link", target)} of a tree, links not
    followed; and the number of empty directories."""
    found, empty = {}, 0
    for directory, subdirectories, files in os.walk(top):
        names = files + [d for d in subdirectories if os.path.islink(os.path.join(directory, d))]
        if not names and not subdirectories:
            empty += 1
        for name in names:
            path = os.path.join(directory, name)
            relative = os.path.relpath(path, top)
            if os.path.islink(path):
                found[relative] = ("link", os.readlink(path))
            elif os.path.isfile(path):
                digest = hashlib.sha256()
                with open(path, "rb") as data:
                    for piece in iter(lambda: data.read(1 << 20), b""):
                        digest.update(piece)
                found[relative] = ("file", digest.hexdigest(), os.lstat(path).st_mode & 0o777)
    return found, empty


def round_trip(tree, program_dir, work):
    name = os.path.basename(os.path.normpath(tree))
    copy = os.path.join(work, name)
    subprocess.run(["cp", "-a", tree, copy], check=True)
    archive = os.path.join(work, name + ".zip")
    target = os.path.join(work, name + "-restored")
    os.mkdir(target)
    zipped = subprocess.run([os.path.join(program_dir, "PKZIP.EXE"), "-pr", dos(archive),
                             dos(copy) + "\\*.*"], capture_output=True)
    unzipped = subprocess.run([os.path.join(program_dir, "PKUNZIP.EXE"), "-d", dos(archive),
                               dos(target) + "\\"], capture_output=True)
    before, empty = inventory(copy)
    after, _ = inventory(target)
    missing = sorted(set(before) - set(after))
    added = sorted(set(after) - set(before))
    differing = sorted(p for p in set(before) & set(after) if before[p] != after[p])
    files = sum(1 for kind in before.values() if kind[0] == "file")
    links = len(before) - files
    folded = {}
    for path in before:
        folded.setdefault(path.lower(), []).append(path)
    twins = sum(len(paths) for paths in folded.values() if len(paths) > 1)
    print("%s: PKZIP.EXE exit %d, PKUNZIP.EXE exit %d; %d files and %d links compared "
          "(%d of them share their name with another in letter case only), %d missing, "
          "%d differing, %d added; %d empty directories not compared"
          % (tree, zipped.returncode, unzipped.returncode, files, links, twins, len(missing),
             len(differing), len(added), empty))
    for label, paths in (("missing", missing), ("differing", differing), ("added", added)):
        for path in paths[:20]:
            print("  %s: %s" % (label, path))
    for output in (zipped.stderr, unzipped.stderr):
        for line in output.decode("utf-8", "replace").splitlines()[:20]:
            print("  " + line)
    return zipped.returncode == 0 and unzipped.returncode == 0 and not (missing or differing or added)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--program-dir", default=os.path.join(
        os.path.dirname(os.path.abspath(__file__)), "..", "build", "bakrun"))
    parser.add_argument("trees", nargs="+")
    options = parser.parse_args()
    program_dir = os.path.abspath(options.program_dir)
    whole = True
    with tempfile.TemporaryDirectory(prefix="bakrun-round-trip-") as work:
        for tree in options.trees:
            whole &= round_trip(os.path.abspath(tree), program_dir, work)
    return 0 if whole else 1


if __name__ == "__main__":
    sys.exit(main())
