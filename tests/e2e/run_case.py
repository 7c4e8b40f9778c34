#!/usr/bin/env python3
"""Runs one end-to-end case: a copy of the built program directory backs up a real tree
unattended and without a display, through the real DOS session and PKZIP.EXE; then the
archives, the track files, the catalogue, the script and the exit status are checked.

A case is a JSON file (tests/e2e/cases/*.json):
  description   what the case shows
  settings      {slot name: text} stored before the run, by the program's own slot names
                (kSlotBackupSubdirs, ...); kSlotArchiverDirectory defaults to the
                program directory; {prog} and {root} are the DOS paths of the program
                and the work directory
  tree          {relative path: text} files to create under the work directory; a path
                ending with "/" is an empty directory
  program_files {name: text} files to put into the program directory before the run
  program_archives
                {name: comment} archives without entries, with that archive comment, to
                put into the program directory before the run
  path_encoding how the tree's paths, the schedule's lines and the paths and texts that
                expect names are written as bytes: "utf-8" (when not given) or "latin-1",
                whose bytes are no UTF-8
  schedule      lines of the schedule file; {root} is the work directory as a DOS path,
                {root_host} as a host path
  remove        paths to delete after the schedule is written (a vanished directory)
  read_only     files made read-only (no write bit) before the run, relative to the
                work directory: "weekly.cfg" (the schedule), "prog/bakrun.fil", ...
  runs          how many times the schedule is run one after another (1 when not given);
                each run must end with the expected exit status
  parent_ignores_sigchld
                true: Bakrun is started with SIGCHLD ignored, as some service managers
                and scripts hand it down
  expect        exit_status, archives {name: [stored names]} (each stored name is a file
                of the archive's own directory at exactly that relative path, its
                bakrun.trk, or the old archive the last run found), script (the last
                BAKRUN.bat, lines), track_lines {directory: count}, catalogue (lines),
                stderr (texts that must appear), no_archives (names that must not exist),
                absent (paths under the work directory that must not exist),
                archive_comments {name: comment} (the whole comment, {root} as above), silent
                (true: nothing at all on standard output and standard error), log (the
                lines of bakrun.log, each [result, directory, detail], with the
                placeholders of the schedule and {prog}; "..." in a detail stands for any
                text)
"""
import json
import os
import re
import shutil
import signal
import sys
import tempfile
import zipfile

from e2e_support import copy_program_dir, dos, fail, run, write_settings

# The fields above. A field the runner does not know fails the case before it runs: a
# misspelt expectation ("trak_lines") would otherwise check nothing and pass.
CASE_FIELDS = {"description", "settings", "tree", "program_files", "program_archives",
               "path_encoding", "schedule", "remove", "read_only", "runs",
               "parent_ignores_sigchld", "expect"}
EXPECT_FIELDS = {"exit_status", "archives", "script", "track_lines", "catalogue", "stderr",
                 "no_archives", "absent", "archive_comments", "silent", "log"}


def check_fields(case):
    unknown = sorted(set(case) - CASE_FIELDS)
    if "expect" not in case:
        fail("the case has no expect")
    unknown += sorted("expect." + key for key in set(case["expect"]) - EXPECT_FIELDS)
    if unknown:
        fail("unknown field %s (known: %s; expect: %s)" % (
            ", ".join(unknown), ", ".join(sorted(CASE_FIELDS)), ", ".join(sorted(EXPECT_FIELDS))))


def main():
    program_dir, case_file = sys.argv[1], sys.argv[2]
    with open(case_file, encoding="utf-8") as f:
        case = json.load(f)
    check_fields(case)
    expect = case["expect"]
    encoding = case.get("path_encoding", "utf-8")

    def b(text):
        """A path or text of the case as the bytes it stands for."""
        return text.encode(encoding)

    with tempfile.TemporaryDirectory(prefix="bakrun-e2e-") as work:
        prog = os.path.join(work, "prog")
        copy_program_dir(program_dir, prog)
        root = os.path.join(work, "root")
        os.makedirs(root)
        for rel, text in case.get("tree", {}).items():
            path = os.path.join(b(root), b(rel))
            if rel.endswith("/"):
                os.makedirs(path, exist_ok=True)
                continue
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, "wb") as out:
                out.write(text.encode("utf-8"))

        for name, text in case.get("program_files", {}).items():
            with open(os.path.join(prog, name), "wb") as out:
                out.write(text.encode("utf-8"))
        for name, comment in case.get("program_archives", {}).items():
            with zipfile.ZipFile(os.path.join(prog, name), "w") as z:
                z.comment = comment.encode("utf-8")

        slots = {"kSlotArchiverDirectory": dos(prog) + "\\"}
        for name, value in case.get("settings", {}).items():
            slots[name] = value.replace("{prog}", dos(prog)).replace("{root}", dos(root))
        write_settings(prog, slots)

        schedule = os.path.join(work, "weekly.cfg")
        lines = [line.replace("{root_host}", root).replace("{root}", dos(root))
                 for line in case["schedule"]]
        with open(schedule, "wb") as out:
            out.write(b("".join(line + "\r\n" for line in lines)))
        for rel in case.get("remove", []):
            shutil.rmtree(os.path.join(b(root), b(rel)))
        for rel in case.get("read_only", []):
            path = os.path.join(work, rel)
            if not os.path.exists(path):
                open(path, "wb").close()
            os.chmod(path, 0o444)

        # The archives as the last run found them: an old archive taken into its new one
        # must be exactly that file.
        before_last_run = {}
        for _ in range(case.get("runs", 1)):
            before_last_run = {name: open(os.path.join(b(prog), name), "rb").read()
                               for name in os.listdir(b(prog)) if name.endswith(b".zip")}
            ignore = case.get("parent_ignores_sigchld", False)
            bakrun = run([os.path.join(prog, "bakrun"), schedule], timeout=120,
                         preexec_fn=(lambda: signal.signal(signal.SIGCHLD, signal.SIG_IGN)) if ignore else None)
            stderr = bakrun.stderr.decode("utf-8", "replace")
            print("exit status", bakrun.returncode)
            print("stderr:", stderr)
            if bakrun.returncode != expect.get("exit_status", 0):
                fail("exit status %d, expected %d" % (bakrun.returncode, expect.get("exit_status", 0)))
            if expect.get("silent") and (bakrun.stdout or bakrun.stderr):
                fail("the run was not silent: %r %r" % (bakrun.stdout, bakrun.stderr))
        def placed(text):
            return (text.replace("{root_host}", root).replace("{root}", dos(root))
                    .replace("{prog}", dos(prog)))

        for text in expect.get("stderr", []):
            if b(placed(text)) not in bakrun.stderr:
                fail("standard error lacks %r" % placed(text))
        if "log" in expect:
            with open(os.path.join(prog, "bakrun.log"), "rb") as log:
                got = [line.split(b" | ") for line in log.read().split(b"\r\n") if line]
            want = [[b(placed(field)) for field in entry] for entry in expect["log"]]
            if len(got) != len(want):
                fail("bakrun.log holds %r, expected %d lines like %r" % (got, len(want), want))
            for fields, (result, directory, detail) in zip(got, want):
                pattern = b".*".join(re.escape(part) for part in detail.split(b"..."))
                if len(fields) != 4 or fields[1:3] != [result, directory] or not re.fullmatch(pattern, fields[3]):
                    fail("log line %r, expected %r" % (b" | ".join(fields), [result, directory, detail]))

        # Each archive is named after the last component of its directory; of two
        # directories with the same last name, the archive belongs to the first.
        archived_directories = {}
        for line in case["schedule"]:
            if line.startswith("{root}\\"):
                rel = line[len("{root}\\"):].replace("\\", "/")
                archived_directories.setdefault(rel.split("/")[-1].lower() + ".zip", rel)
        for name, entries in expect.get("archives", {}).items():
            archive = os.path.join(b(prog), b(name))
            if not os.path.exists(archive):
                fail("no archive " + name)
            test = run(["unzip", "-t", archive])
            if test.returncode != 0:
                fail("unzip -t failed on %s: %s" % (name, test.stdout.decode("utf-8", "replace")))
            listing = run(["zipinfo", "-1", archive])
            stored = sorted(listing.stdout.decode("utf-8", "replace").splitlines())
            if stored != sorted(entries):
                fail("%s holds %s, expected %s" % (name, stored, sorted(entries)))
            # Every entry is a file of the archive's own directory at exactly its relative
            # path, that directory's track file, or the old archive taken in.
            directory = archived_directories.get(name.lower())
            if directory is None:
                fail("%s is named after no directory of the schedule" % name)
            tree = case.get("tree", {})
            with zipfile.ZipFile(os.fsdecode(archive)) as z:
                for entry in entries:
                    rel = directory + "/" + entry
                    data = z.read(entry)
                    if rel in tree:
                        if data != tree[rel].encode("utf-8"):
                            fail("%s: %s differs from %s" % (name, entry, rel))
                    elif entry == "bakrun.trk":
                        if data != open(os.path.join(b(root), b(rel)), "rb").read():
                            fail("%s: bakrun.trk differs from the track file of %s" % (name, directory))
                    elif entry == name:
                        if data != before_last_run.get(b(name)):
                            fail("%s: %s is not the archive the last run found" % (name, entry))
                    else:
                        fail("%s: %s is no file of %s" % (name, entry, directory))
        for name, comment in expect.get("archive_comments", {}).items():
            with zipfile.ZipFile(os.fsdecode(os.path.join(b(prog), b(name)))) as z:
                want = b(comment.replace("{root}", dos(root)))
                if z.comment != want:
                    fail("%s has the comment %r, expected %r" % (name, z.comment, want))
        for name in expect.get("no_archives", []):
            if os.path.exists(os.path.join(b(prog), b(name))):
                fail("unexpected archive " + name)

        for rel in expect.get("absent", []):
            if os.path.lexists(os.path.join(b(root), b(rel))):
                fail("%s is still there" % rel)

        for rel, count in expect.get("track_lines", {}).items():
            track = os.path.join(b(root), b(rel), b"bakrun.trk")
            data = open(track, "rb").read() if os.path.exists(track) else b""
            got = [l for l in data.split(b"\r\n") if l]
            if len(got) != count or not data.endswith(b"\r\n") and count:
                fail("%s has %d track lines, expected %d" % (track, len(got), count))
            for line in got:
                if len(line) != 19 or line[4:5] != b"-" or line[10:11] != b" ":
                    fail("track line %r is not YYYY-MM-DD HH:MM:SS" % line)

        if "script" in expect:
            script = open(os.path.join(prog, "BAKRUN.bat"), "rb").read()
            want = b("".join(l.replace("{root}", dos(root)).replace("{prog}", dos(prog)) + "\r\n" for l in expect["script"]))
            if script != want:
                fail("BAKRUN.bat is %r, expected %r" % (script, want))
        if "catalogue" in expect:
            catalogue = open(os.path.join(prog, "bakrun.cat"), "rb").read()
            want = b("".join(l.replace("{root}", dos(root)) + "\r\n" for l in expect["catalogue"]))
            if catalogue != want:
                fail("bakrun.cat is %r, expected %r" % (catalogue, want))
        # The schedule file named on the command line is written back at exit.
        if open(schedule, "rb").read() != b("".join(l + "\r\n" for l in lines)):
            fail("the schedule file was not written back unchanged")
    print("PASS")


if __name__ == "__main__":
    main()
