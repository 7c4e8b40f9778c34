#!/usr/bin/env python3
"""PKZIP.EXE against Info-ZIP zip and 7-Zip's ZIP writer on the benchmark trees, in one run.

  bench/pkzip_scale.py [--pkzip PATH] [--baseline PATH] [--runs N] [--work DIR]
                       [--trees real,compressed,small100k,generated,million] [--cpus 2,8]

For every tree (made by bench/pkzip_scale_trees.py under --work, kept there for the next
run) and every processor count (taskset -c 0..N-1):

  full       zip -r -q, 7z a -tzip -mmt=N, PKZIP -pr: a new archive of the whole tree
  unchanged  PKZIP -pr again on the unchanged tree
  update     after changing 1 % of the files (a line appended), zip -r -u on a copy of its
             full archive against PKZIP -pr on the archive its last run left, as a backup
             that runs again meets it (with the checked mark of that run), the same files
             changed for both. As figures, not targets: PKZIP on a copy of its full archive
             (a copy bears no mark that counts, so every file of unchanged size and time is
             read for its CRC), and zip -r -u followed by `sync` of its archive, since PKZIP
             flushes its new archive to the disk before it takes the old one's place

  restore   PKUNZIP -d of PKZIP's archive into an empty directory against unzip -q -d, and
             PKUNZIP -t against unzip -tq, the programs taken in turn (every tree but the
             million)
  -ex        PKZIP -ex -pr once on the largest processor count: every entry no larger than
             the normal level's (small100k and generated)

The limit of a tree: the pieces of the work timed one by one on one processor by
archive_limit (open and read every file, CRC-32, deflate at the normal level, inflate, a
flushed write of the archive's size; for a restore inflate, CRC-32 and writing the files),
their sum divided by the processors of a run. PKZIP's time is compared with the limit of
archiving, PKUNZIP -d's with that of a restore, -t's with inflate and CRC-32.

Wall time is the median of --runs runs, timed around /usr/bin/time -v (whose own wall
figure has 10 ms steps), peak RSS the highest that /usr/bin/time -v saw.
Every PKZIP archive is checked with `unzip -tqq` and must list as many entries as files.
The small100k tree is also run on four processors (eight must take at most 0.75 of four's
time); the million tree runs PKZIP only, once per processor count, for its memory and for
eight processors against two.

--baseline names another PKZIP.EXE (an earlier build) that is measured on the full runs
too: its archive sizes are "today's" sizes (compared without the archive comments, where
PKZIP now names the directory a backup comes from), and its wall time on the generated tree on two
processors is the reference for the cost of verifying archives.

The targets are checked at the end and printed as "met" or "NOT met"; the exit status is 0
when all are met, 1 otherwise, 2 when a tool is missing. Results also go to --json.
The tree paths are given to PKZIP as C: paths, so drive C: must be the host root.
"""
import argparse
import json
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time
import zipfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import pkzip_scale_trees  # noqa: E402


def parse_time_file(path):
    """(wall, peak RSS in KB) as /usr/bin/time -v wrote them; its wall has 10 ms steps."""
    wall = rss = None
    with open(path) as f:
        for line in f:
            line = line.strip()
            if line.startswith("Elapsed (wall clock) time"):
                value = line.rsplit(": ", 1)[1]
                seconds = 0.0
                for part in value.split(":"):
                    seconds = seconds * 60 + float(part)
                wall = seconds
            elif line.startswith("Maximum resident set size"):
                rss = int(line.rsplit(": ", 1)[1])
    return wall, rss


class Runner:
    def __init__(self, work, runs):
        self.work = work
        self.runs = runs
        self.time_file = os.path.join(work, "time.txt")

    def once(self, command, cwd, cpus):
        pinned = ["taskset", "-c", f"0-{cpus - 1}"] + command
        start = time.perf_counter()
        result = subprocess.run(["/usr/bin/time", "-v", "-o", self.time_file] + pinned, cwd=cwd,
                                stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        wall = time.perf_counter() - start
        if result.returncode != 0:
            sys.stderr.write(result.stderr.decode(errors="replace")[-4000:])
            raise SystemExit(f"failed ({result.returncode}): {' '.join(command)}")
        return wall, parse_time_file(self.time_file)[1]

    def measure(self, command, cwd, cpus, prepare=None, runs=None):
        walls, rss = [], 0
        for _ in range(runs or self.runs):
            if prepare:
                prepare()
            wall, kb = self.once(command, cwd, cpus)
            walls.append(wall)
            rss = max(rss, kb)
        return {"wall": statistics.median(walls), "walls": walls, "rss_mb": rss / 1024}


def remove(path):
    if os.path.exists(path):
        os.remove(path)


def remove_tree(path):
    shutil.rmtree(path, ignore_errors=True)
    os.sync()  # what the last restore wrote is on the disk before the next is timed


def measure_limit(limit_program, tree, out, archive_bytes, runs):
    """The pieces of archiving and restoring the tree, timed on one processor."""
    command = ["taskset", "-c", "0", limit_program, "--runs", str(runs), "--write-dir", out,
               "--archive-bytes", str(archive_bytes), tree]
    result = subprocess.run(command, check=True, capture_output=True, text=True)
    pieces = json.loads(result.stdout)
    pieces["archive_s"] = sum(pieces[k] for k in ("open_read", "crc", "deflate", "inflate",
                                                  "write_archive"))
    pieces["restore_s"] = sum(pieces[k] for k in ("inflate", "crc", "write_files"))
    pieces["test_s"] = pieces["inflate"] + pieces["crc"]
    return pieces


def entry_sizes(path):
    with zipfile.ZipFile(path) as archive:
        return {info.filename: info.compress_size for info in archive.infolist()}


def bench_restore(runner, pkunzip, pk_a, out, cpus, row, tree=None):
    """PKUNZIP -d and -t against unzip on PKZIP's archive, the programs in turn; with `tree`,
    PKUNZIP's restore is compared with it once more afterwards."""
    target = os.path.join(out, "restored")
    walls = {"unzip_d": [], "pkunzip_d": [], "unzip_t": [], "pkunzip_t": []}
    rss = dict.fromkeys(walls, 0)
    commands = {
        "unzip_d": ["unzip", "-q", "-d", target, pk_a],
        "pkunzip_d": [pkunzip, "-d", dos_path(pk_a), dos_path(target) + "\\"],
        "unzip_t": ["unzip", "-tq", pk_a],
        "pkunzip_t": [pkunzip, "-t", dos_path(pk_a)],
    }
    for _ in range(runner.runs):
        for key, command in commands.items():
            remove_tree(target)
            wall, kb = runner.once(command, out, cpus)
            walls[key].append(wall)
            rss[key] = max(rss[key], kb)
    if tree:
        remove_tree(target)
        subprocess.run(commands["pkunzip_d"], cwd=out, check=True, stdout=subprocess.DEVNULL)
        if subprocess.run(["diff", "-r", "-q", tree, target], stdout=subprocess.DEVNULL).returncode:
            raise SystemExit(f"PKUNZIP's restore of {pk_a} differs from {tree}")
    remove_tree(target)
    for key in walls:
        row[key] = {"wall": statistics.median(walls[key]), "walls": walls[key],
                    "rss_mb": rss[key] / 1024}


def dos_path(host):
    return "C:" + host.replace("/", "\\")


def files_of(tree):
    out = []
    for directory, _, names in os.walk(tree):
        out.extend(os.path.join(directory, n) for n in names)
    out.sort()
    return out


def comment_length(path):
    """The length of a ZIP archive's comment, from its end of central directory record."""
    with open(path, "rb") as f:
        f.seek(0, os.SEEK_END)
        size = f.tell()
        tail_size = min(size, 22 + 0xFFFF)
        f.seek(size - tail_size)
        tail = f.read(tail_size)
    at = tail.rfind(b"PK\x05\x06")
    if at < 0 or at + 22 > len(tail):
        raise SystemExit(f"{path}: no end of central directory record")
    return int.from_bytes(tail[at + 20:at + 22], "little")


def check_archive(path, expected_entries):
    subprocess.run(["unzip", "-tqq", path], check=True)
    listed = subprocess.run(["unzip", "-Z1", path], check=True, capture_output=True).stdout
    entries = listed.count(b"\n")
    if entries != expected_entries:
        raise SystemExit(f"{path}: {entries} entries, {expected_entries} files in the tree")


def bench_tree(runner, name, tree, cpus_list, programs, baseline, results):
    pkzip, pkunzip, limit_program = programs
    out = os.path.join(runner.work, "out")
    os.makedirs(out, exist_ok=True)
    parent, base = os.path.dirname(tree), os.path.basename(tree)
    files = files_of(tree)
    pattern = dos_path(tree) + "\\*.*"
    subprocess.run(["cat"] + files[:1], stdout=subprocess.DEVNULL)
    for path in files:  # into the page cache, so that every tool reads from memory
        with open(path, "rb") as f:
            while f.read(1 << 20):
                pass
    million = name == "million"
    if name == "small100k" and 4 not in cpus_list:
        cpus_list = sorted(set(cpus_list) | {4})
    touched = files[:: 100]  # 1 %
    touched_sizes = [os.path.getsize(p) for p in touched]
    for cpus in cpus_list:
        row = results.setdefault(name, {}).setdefault(str(cpus), {})
        zip_a, sz_a = os.path.join(out, "zip.zip"), os.path.join(out, "7z.zip")
        pk_a, base_a = os.path.join(out, "pk.zip"), os.path.join(out, "baseline.zip")
        runs = 1 if million else None
        pk_full = [pkzip, "-pr", pk_a, pattern]
        row["pkzip"] = runner.measure(pk_full, parent, cpus, lambda: remove(pk_a), runs)
        check_archive(pk_a, len(files))
        row["pkzip"]["bytes"] = os.path.getsize(pk_a)
        row["pkzip"]["comment_bytes"] = comment_length(pk_a)
        row["pkzip_unchanged"] = runner.measure(pk_full, parent, cpus, None, runs)
        if baseline:
            row["baseline"] = runner.measure([baseline, "-pr", base_a, pattern], parent, cpus,
                                             lambda: remove(base_a), runs)
            row["baseline"]["bytes"] = os.path.getsize(base_a)
            row["baseline"]["comment_bytes"] = comment_length(base_a)
        if "limit" not in results.setdefault(name, {}):
            # Once per tree: the pieces do not depend on the processors of a run.
            results[name]["limit"] = measure_limit(limit_program, tree, out,
                                                   row["pkzip"]["bytes"], 1 if million else 3)
        if million:
            print(f"{name} on {cpus}: PKZIP {row['pkzip']['wall']:.2f} s "
                  f"{row['pkzip']['rss_mb']:.0f} MB", file=sys.stderr)
            continue
        bench_restore(runner, pkunzip, pk_a, out, cpus, row, tree if cpus == cpus_list[0] else None)
        if cpus == max(cpus_list) and name in ("small100k", "generated"):
            ex_a = os.path.join(out, "pk-ex.zip")
            row["pkzip_ex"] = runner.measure([pkzip, "-ex", "-pr", ex_a, pattern], parent, cpus,
                                             lambda: remove(ex_a), 1)
            normal, maximal = entry_sizes(pk_a), entry_sizes(ex_a)
            larger = [n for n, size in maximal.items() if size > normal.get(n, -1)]
            row["pkzip_ex"].update({"bytes": os.path.getsize(ex_a), "entries": len(maximal),
                                    "larger_entries": len(larger),
                                    "normal_bytes": os.path.getsize(pk_a)})
            remove(ex_a)
        row["zip"] = runner.measure(["zip", "-r", "-q", zip_a, base], parent, cpus,
                                    lambda: remove(zip_a))
        row["zip"]["bytes"] = os.path.getsize(zip_a)
        row["7z"] = runner.measure(["7z", "a", "-tzip", f"-mmt={cpus}", "-bd", "-bso0", "-bsp0",
                                    sz_a, base], parent, cpus, lambda: remove(sz_a))
        row["7z"]["bytes"] = os.path.getsize(sz_a)

        # Updates: the same 1 % of the files changed before each pair of runs.
        # pk_a goes on from the unchanged run (or the baseline's runs, which leave it alone).
        zip_u, pk_u = os.path.join(out, "zip-u.zip"), os.path.join(out, "pk-u.zip")
        zip_s = os.path.join(out, "zip-u-synced.zip")
        round_number = [0]

        def change():
            round_number[0] += 1
            for path in touched:
                with open(path, "ab") as f:
                    f.write(f"changed {round_number[0]}\n".encode())
            shutil.copyfile(zip_a, zip_u)
            shutil.copyfile(zip_a, zip_s)
            shutil.copyfile(pk_a, pk_u)

        zip_walls, pk_walls, zip_rss, pk_rss, synced_walls, copy_walls = [], [], 0, 0, [], []
        for _ in range(runner.runs):
            change()
            # What the last step wrote is flushed before each timed run: a run that flushes its
            # own archive would otherwise wait for that too (ext4 commits the journal for all).
            os.sync()
            wall, kb = runner.once(["zip", "-r", "-u", "-q", zip_u, base], parent, cpus)
            zip_walls.append(wall)
            zip_rss = max(zip_rss, kb)
            os.sync()
            # PKZIP flushes the new archive to the disk before it takes the old one's
            # place; zip leaves that to the system. The same with a flush, for comparison.
            wall, _ = runner.once(["sh", "-c", 'zip -r -u -q "$0" "$1" && sync "$0"', zip_s, base],
                                  parent, cpus)
            synced_walls.append(wall)
            os.sync()
            wall, kb = runner.once([pkzip, "-pr", pk_a, pattern], parent, cpus)
            pk_walls.append(wall)
            pk_rss = max(pk_rss, kb)
            os.sync()
            wall, kb = runner.once([pkzip, "-pr", pk_u, pattern], parent, cpus)
            copy_walls.append(wall)
            pk_rss = max(pk_rss, kb)
        check_archive(pk_a, len(files))
        check_archive(pk_u, len(files))
        row["zip_update"] = {"wall": statistics.median(zip_walls), "walls": zip_walls,
                             "rss_mb": zip_rss / 1024}
        row["zip_update_synced"] = {"wall": statistics.median(synced_walls),
                                    "walls": synced_walls, "rss_mb": 0}
        row["pkzip_update"] = {"wall": statistics.median(pk_walls), "walls": pk_walls,
                               "rss_mb": pk_rss / 1024}
        row["pkzip_update_copy"] = {"wall": statistics.median(copy_walls), "walls": copy_walls,
                                    "rss_mb": 0}
        # Back to the tree as made, so that the next processor count starts alike.
        for path, size in zip(touched, touched_sizes):
            os.truncate(path, size)
        show_row(name, cpus, row)


def show_row(name, cpus, row):
    def cell(key):
        r = row.get(key)
        if not r:
            return ""
        size = f" {r['bytes'] / 1e6:9.2f} MB" if "bytes" in r else ""
        return f"{key:16s} {r['wall']:8.3f} s {r['rss_mb']:7.1f} MB RSS{size}"
    print(f"--- {name}, {cpus} processors")
    for key in ("zip", "7z", "pkzip", "baseline", "pkzip_unchanged", "zip_update",
                "zip_update_synced", "pkzip_update", "pkzip_update_copy", "unzip_d", "pkunzip_d",
                "unzip_t", "pkunzip_t", "pkzip_ex"):
        text = cell(key)
        if text:
            print("  " + text)
    sys.stdout.flush()


class Targets:
    def __init__(self):
        self.lines = []
        self.all_met = True

    def note(self, text):  # a figure beside the targets, not one of them
        self.lines.append(f"figure   {text}")

    def check(self, text, value, limit, met):
        self.all_met &= met
        self.lines.append(f"{'met    ' if met else 'NOT met'}  {text}: {value} (target {limit})")


def processor_rows(per_tree):
    return {cpus: row for cpus, row in per_tree.items() if cpus.isdigit()}


def check_targets(results, has_baseline):
    t = Targets()
    small = results.get("small100k", {})
    for cpus, limit in (("8", 0.15), ("2", 0.35)):
        if cpus in small:
            r = small[cpus]["pkzip"]["wall"] / small[cpus]["zip"]["wall"]
            t.check(f"100k files, {cpus} processors, PKZIP/zip wall", f"{r:.3f}", f"<= {limit}",
                    r <= limit)
    if "8" in small and "4" in small:
        a, b = small["8"]["pkzip"]["wall"], small["4"]["pkzip"]["wall"]
        t.check("100k files, PKZIP wall on 8 against 4 processors", f"{a / b:.3f} "
                f"({a:.3f} s / {b:.3f} s)", "<= 0.75", a <= 0.75 * b)
    million = results.get("million", {})
    if "8" in million and "2" in million:
        a, b = million["8"]["pkzip"]["wall"], million["2"]["pkzip"]["wall"]
        t.check("1M files, PKZIP wall on 8 against 2 processors", f"{a:.2f} s / {b:.2f} s",
                "8 faster than 2", a < b)
    for name, limit in (("small100k", 80), ("million", 500)):
        for cpus, row in processor_rows(results.get(name, {})).items():
            peak = max(row[k]["rss_mb"] for k in row if k.startswith("pkzip") and k != "pkzip_ex")
            t.check(f"{name}, {cpus} processors, PKZIP peak RSS", f"{peak:.1f} MB",
                    f"< {limit} MB", peak < limit)
    # Against the machine's limit: the pieces of the work on one processor, divided by the
    # processors of the run.
    for name, per_cpu in results.items():
        limit = per_cpu.get("limit")
        if not limit:
            continue
        for cpus, row in processor_rows(per_cpu).items():
            n = int(cpus)
            r = row["pkzip"]["wall"] / (limit["archive_s"] / n)
            if name == "small100k" and cpus == "8":
                t.check(f"{name}, 8 processors, PKZIP wall / limit "
                        f"({limit['archive_s'] / n:.3f} s)", f"{r:.2f}", "<= 1.5", r <= 1.5)
            else:
                t.note(f"{name}, {cpus} processors, PKZIP wall / limit "
                       f"({limit['archive_s'] / n:.3f} s): {r:.2f}")
            if "pkunzip_d" in row:
                t.note(f"{name}, {cpus} processors, PKUNZIP -d wall / limit "
                       f"({limit['restore_s'] / n:.3f} s): {row['pkunzip_d']['wall'] / (limit['restore_s'] / n):.2f}; "
                       f"-t wall / limit ({limit['test_s'] / n:.3f} s): "
                       f"{row['pkunzip_t']['wall'] / (limit['test_s'] / n):.2f}")
    for name, per_cpu in results.items():
        for cpus, row in processor_rows(per_cpu).items():
            if "pkunzip_d" not in row:
                continue
            d = row["pkunzip_d"]["wall"] / row["unzip_d"]["wall"]
            tq = row["pkunzip_t"]["wall"] / row["unzip_t"]["wall"]
            strict = cpus == "8" and name in ("generated", "small100k")
            t.check(f"{name}, {cpus} processors, PKUNZIP -d / unzip -d wall", f"{d:.3f}",
                    "<= 0.5" if strict else "<= 1", d <= (0.5 if strict else 1))
            t.check(f"{name}, {cpus} processors, PKUNZIP -t / unzip -tq wall", f"{tq:.3f}",
                    "<= 0.35" if strict else "<= 1", tq <= (0.35 if strict else 1))
            t.note(f"{name}, {cpus} processors, PKUNZIP peak RSS -d "
                   f"{row['pkunzip_d']['rss_mb']:.1f} MB, -t {row['pkunzip_t']['rss_mb']:.1f} MB")
            if "pkzip_ex" in row:
                ex = row["pkzip_ex"]
                t.check(f"{name}, -ex entries larger than the normal level's",
                        f"{ex['larger_entries']} of {ex['entries']} "
                        f"(archive {ex['bytes']} against {ex['normal_bytes']} bytes)", "0",
                        ex["larger_entries"] == 0)
                t.note(f"{name}, {cpus} processors, PKZIP -ex {ex['wall']:.2f} s, peak RSS "
                       f"{ex['rss_mb']:.1f} MB")
    for name, per_cpu in results.items():
        if name == "million":
            continue
        for cpus, row in processor_rows(per_cpu).items():
            pk, zu = row["pkzip_update"]["wall"], row["zip_update"]["wall"]
            t.check(f"{name}, {cpus} processors, update after 1 % PKZIP/zip -u", f"{pk / zu:.3f}",
                    "<= 1", pk <= zu)
            if "pkzip_update_copy" in row:
                pc = row["pkzip_update_copy"]["wall"]
                t.note(f"{name}, {cpus} processors, update after 1 % of a copy of the archive "
                       f"(no mark) PKZIP/zip -u: {pc / zu:.3f}")
            if "zip_update_synced" in row:
                zs = row["zip_update_synced"]["wall"]
                t.note(f"{name}, {cpus} processors, update after 1 % PKZIP/(zip -u and a flush "
                       f"of its archive): {pk / zs:.3f}")
            r = row["pkzip"]["wall"] / row["pkzip_unchanged"]["wall"]
            t.check(f"{name}, {cpus} processors, full run / unchanged run", f"{r:.1f}", ">= 10",
                    r >= 10)
            r = row["pkzip"]["bytes"] / row["zip"]["bytes"]
            t.check(f"{name}, {cpus} processors, archive PKZIP/zip", f"{r:.4f}", "<= 1", r <= 1)
            if has_baseline:
                # The comment names the directory a backup comes from (a few dozen bytes
                # that the baseline did not write); the compression is what is compared.
                r = ((row["pkzip"]["bytes"] - row["pkzip"]["comment_bytes"]) /
                     (row["baseline"]["bytes"] - row["baseline"]["comment_bytes"]))
                limit = 1.001 if name == "compressed" else 1.0
                t.check(f"{name}, {cpus} processors, archive PKZIP/baseline", f"{r:.4f}",
                        f"<= {limit}", r <= limit)
    generated = results.get("generated", {}).get("2")
    if generated:
        r = generated["pkzip"]["wall"] / generated["zip"]["wall"]
        t.check("generated tree, 2 processors, PKZIP/zip wall", f"{r:.3f}", "<= 0.25", r <= 0.25)
        if has_baseline:
            r = generated["pkzip"]["wall"] / generated["baseline"]["wall"]
            t.check("generated tree, 2 processors, PKZIP/baseline wall (cost of verifying)",
                    f"{r:.3f}", "<= 1.10", r <= 1.10)
    return t


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--pkzip", default=os.path.join(HERE, "..", "build", "bakrun", "PKZIP.EXE"))
    parser.add_argument("--pkunzip", help="default: PKUNZIP.EXE beside --pkzip")
    parser.add_argument("--limit-program",
                        default=os.path.join(HERE, "..", "build", "bench", "archive_limit"))
    parser.add_argument("--baseline")
    parser.add_argument("--runs", type=int, default=3)
    parser.add_argument("--work")
    parser.add_argument("--trees", default="real,compressed,small100k,generated,million")
    parser.add_argument("--cpus", default="2,8")
    parser.add_argument("--json")
    args = parser.parse_args()
    for tool in ("zip", "unzip", "7z", "taskset", "/usr/bin/time"):
        if shutil.which(tool) is None:
            print(f"pkzip_scale: needs {tool}", file=sys.stderr)
            return 2
    pkzip = os.path.realpath(args.pkzip)
    pkunzip = os.path.realpath(args.pkunzip or os.path.join(os.path.dirname(pkzip), "PKUNZIP.EXE"))
    limit_program = os.path.realpath(args.limit_program)
    for program in (pkzip, pkunzip, limit_program):
        if not os.access(program, os.X_OK):
            print(f"pkzip_scale: needs {program} (build first)", file=sys.stderr)
            return 2
    baseline = os.path.realpath(args.baseline) if args.baseline else None
    work = args.work or tempfile.mkdtemp(prefix="pkzip-scale.")
    os.makedirs(work, exist_ok=True)
    runner = Runner(work, args.runs)
    cpus_list = [int(c) for c in args.cpus.split(",")]
    available = len(os.sched_getaffinity(0))
    print(f"machine: {os.cpu_count()} processors ({available} usable); runs per figure: "
          f"{args.runs} (median wall, highest RSS); load average at the start: "
          f"{' '.join(f'{x:.2f}' for x in os.getloadavg())}")
    # Trees measured before (--json of an earlier run) count too, unless measured again.
    results = {}
    if args.json and os.path.exists(args.json):
        with open(args.json) as f:
            results = json.load(f)
    try:
        for name in args.trees.split(","):
            tree = pkzip_scale_trees.ensure(work, name)
            results.pop(name, None)
            bench_tree(runner, name, tree, cpus_list, (pkzip, pkunzip, limit_program), baseline,
                       results)
            if args.json:
                with open(args.json, "w") as f:
                    json.dump(results, f, indent=1)
    finally:
        shutil.rmtree(os.path.join(work, "out"), ignore_errors=True)
        if not args.work:
            shutil.rmtree(work, ignore_errors=True)
    targets = check_targets(results, baseline is not None)
    print(f"load average at the end: {' '.join(f'{x:.2f}' for x in os.getloadavg())}")
    print("targets:")
    for line in targets.lines:
        print("  " + line)
    return 0 if targets.all_met else 1


if __name__ == "__main__":
    sys.exit(main())
