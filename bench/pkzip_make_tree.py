#!/usr/bin/env python3
"""Writes the benchmark tree of pkzip_vs_zip.sh into DIRECTORY: 2,000 files, about 200 MB.

  pkzip_make_tree.py DIRECTORY

Half the files are text (log lines, CSV tables, prose), three in ten random bytes, two in
ten zeros. Sizes are log-uniform from 30 bytes to 700 KB, plus four files of 10 to 16 MB
(two text, one random, one zeros), larger than PKZIP's whole-file limit, so that its
chunked path is measured too. The
files lie in 60 directories two levels deep. The same seed gives the same tree.
"""
import os
import random
import sys

root = sys.argv[1]
rng = random.Random(2030)

# Deflate sees 32 KiB at a time, so slices of one pool per style compress like fresh text.
syllables = ["ba", "ker", "un", "zip", "lo", "ta", "mi", "ne", "so", "ra", "di", "vel",
             "an", "tor", "is", "pe", "qua", "ser", "ul", "om", "ex", "fi", "gra", "hy"]
vocabulary = ["".join(rng.choice(syllables) for _ in range(rng.randint(1, 4))) for _ in range(5000)]
weights = [1.0 / (rank + 1) for rank in range(len(vocabulary))]


def prose(size):
    pieces = []
    for i, word in enumerate(rng.choices(vocabulary, weights, k=size // 6)):
        pieces.append(word.capitalize() if i % 12 == 0 else word)
        pieces.append(".\n" if i % 12 == 11 else " ")
    return "".join(pieces).encode()


def log_lines(size):
    levels = ["INFO", "INFO", "INFO", "WARN", "ERROR"]
    events = ["copied", "skipped", "compressed", "verified", "deleted"]
    lines, total = [], 0
    while total < size:
        line = (f"2026-{rng.randint(1, 12):02d}-{rng.randint(1, 28):02d} "
                f"{rng.randint(0, 23):02d}:{rng.randint(0, 59):02d}:{rng.randint(0, 59):02d} "
                f"{rng.choice(levels)} job {rng.randint(1, 300)} {rng.choice(events)} "
                f"C:\\DATA\\{rng.choice(vocabulary).upper()}\\{rng.choice(vocabulary)}{rng.randint(0, 999)}.txt "
                f"{rng.randint(0, 10 ** 6)} bytes\r\n")
        lines.append(line)
        total += len(line)
    return "".join(lines).encode()


def csv_table(size):
    rows, total = [], 0
    while total < size:
        row = ",".join([rng.choice(vocabulary), str(rng.randint(0, 100000)), f"{rng.uniform(0, 1000):.2f}",
                        rng.choice(vocabulary), str(rng.randint(1, 12)), str(rng.randint(1990, 2026))]) + "\r\n"
        rows.append(row)
        total += len(row)
    return "".join(rows).encode()


pools = [make(8 << 20) for make in (prose, log_lines, csv_table)]


def text(n):
    pool = pools[rng.randrange(len(pools))]
    start = rng.randrange(len(pool))
    out = pool[start:start + n]
    while len(out) < n:
        out += pool[: n - len(out)]
    return out


kinds = [("text", text), ("random", rng.randbytes), ("zeros", bytes)]
dirs = [""] + [os.path.join(f"dir{a:02d}", f"sub{b}") if b else f"dir{a:02d}"
               for a in range(20) for b in range(3)]
small = [(int(10 ** rng.uniform(1.5, 5.85)), 0 if n % 10 < 5 else (1 if n % 10 < 8 else 2)) for n in range(1996)]
large = [(rng.randint(10, 16) << 20, kind) for kind in (0, 0, 1, 2)]
files = small + large
files[0] = (0, 0)
rng.shuffle(files)
total = 0
for n, (size, kind) in enumerate(files):
    name, make = kinds[kind]
    directory = os.path.join(root, dirs[n % len(dirs)])
    os.makedirs(directory, exist_ok=True)
    with open(os.path.join(directory, f"{name}{n:04d}.dat"), "wb") as f:
        f.write(make(size))
    total += size
print(f"tree: {len(files)} files, {total / 1e6:.1f} MB", file=sys.stderr)
