#!/usr/bin/env python3
"""Makes the trees of bench/pkzip_scale.py under DIRECTORY (each only when missing).

  pkzip_scale_trees.py DIRECTORY [TREE...]

  real        regular files copied from /usr/share/doc (less its .gz files), /usr/include
              and Python's library: text that nobody here wrote
  compressed  already-compressed files: the .gz files of /usr/share/doc and /usr/share/man
              and the PNG images of /usr/share
  small100k   100,000 small text files (50 bytes to 16 KB, log-uniform) in 1,000 directories
  million     1,000,000 tiny text files (20 to 2,000 bytes) in 10,000 directories, for memory
  generated   the tree of bench/pkzip_make_tree.py (2,000 files, about 200 MB)

A tree is complete once its directory holds the marker file ".complete" beside it; a
half-made tree is made again. Symbolic links are not copied, so that every archiver sees
the same regular files.
"""
import glob
import os
import random
import shutil
import subprocess
import sys
import sysconfig

HERE = os.path.dirname(os.path.abspath(__file__))


def copy_regular_files(sources, target, keep, taken=None):
    # DOS names ignore letter case: of two names that differ only in case ("Index.html"
    # and "index.html") PKZIP stores one and fails the run, so the tree keeps the first.
    taken = set() if taken is None else taken
    count = 0
    for source in sources:
        for directory, _, names in os.walk(source):
            for name in names:
                path = os.path.join(directory, name)
                if os.path.islink(path) or not os.path.isfile(path) or not keep(path):
                    continue
                # PKZIP refuses names holding a backslash (DOS reads it as a separator).
                if "\\" in path:
                    continue
                relative = os.path.relpath(path, "/")
                if relative.lower() in taken:
                    continue
                taken.add(relative.lower())
                destination = os.path.join(target, relative)
                os.makedirs(os.path.dirname(destination), exist_ok=True)
                try:
                    shutil.copyfile(path, destination)
                except OSError:
                    continue
                count += 1
    return count


def python_library():
    # Debian's own library (/usr/lib/python3.N), not that of a Python the user built.
    for candidate in sorted(glob.glob("/usr/lib/python3.*"), reverse=True):
        if os.path.exists(os.path.join(candidate, "os.py")):
            return candidate
    return sysconfig.get_paths()["stdlib"]


def make_real(target):
    return copy_regular_files(["/usr/share/doc", "/usr/include", python_library()], target,
                              lambda p: not p.endswith(".gz"))


def make_compressed(target):
    taken = set()
    count = copy_regular_files(["/usr/share/doc", "/usr/share/man"], target,
                               lambda p: p.endswith(".gz"), taken)
    count += copy_regular_files(["/usr/share/icons", "/usr/share/pixmaps", "/usr/share/doc"],
                                target, lambda p: p.endswith(".png"), taken)
    return count


def text_pool(rng, size):
    words = ["".join(rng.choice("abcdefghijklmnopqrstuvwxyz") for _ in range(rng.randint(2, 9)))
             for _ in range(3000)]
    weights = [1.0 / (rank + 1) for rank in range(len(words))]
    out = []
    for i, word in enumerate(rng.choices(words, weights, k=size // 6)):
        out.append(word)
        out.append(".\n" if i % 11 == 10 else " ")
    return "".join(out).encode()


def make_small_files(target, files, directories, low, high, seed):
    rng = random.Random(seed)
    pool = text_pool(rng, 4 << 20)
    per_directory = files // directories
    for d in range(directories):
        directory = os.path.join(target, f"d{d // 100:03d}", f"s{d % 100:02d}")
        os.makedirs(directory, exist_ok=True)
        for f in range(per_directory):
            size = int(10 ** rng.uniform(low, high))
            start = rng.randrange(len(pool) - size)
            with open(os.path.join(directory, f"f{f:04d}.txt"), "wb") as out:
                out.write(pool[start:start + size])
    return files


def make_generated(target):
    subprocess.run([sys.executable, os.path.join(HERE, "pkzip_make_tree.py"), target], check=True)
    return 2000


MAKERS = {
    "real": make_real,
    "compressed": make_compressed,
    "small100k": lambda t: make_small_files(t, 100_000, 1_000, 1.7, 4.2, 100),
    "million": lambda t: make_small_files(t, 1_000_000, 10_000, 1.3, 3.3, 1000),
    "generated": make_generated,
}


def ensure(root, name):
    target = os.path.join(root, name)
    marker = target + ".complete"
    if os.path.exists(marker):
        return target
    shutil.rmtree(target, ignore_errors=True)
    os.makedirs(target)
    count = MAKERS[name](target)
    with open(marker, "w") as out:
        out.write(f"{count}\n")
    print(f"made tree {name}: {count} files", file=sys.stderr)
    return target


if __name__ == "__main__":
    root = sys.argv[1]
    for tree in sys.argv[2:] or list(MAKERS):
        ensure(root, tree)
