#!/usr/bin/env python3
"""A backup restored gives back the tree it was made from: the real program backs up a
tree unattended (with "Backup Subdirs"), the tree is deleted, and PKUNZIP.EXE -d restores
it from the archive, run by the DOS session from the script line that File > Restore
writes. Restored equal to the source: the same files, directories and links, the same
bytes, link targets and permission bits, and times to two seconds (a ZIP entry keeps DOS
times). A second
restore keeps every file and lists them all; -t passes."""
import os
import shutil
import stat
import sys
import tempfile
import time

from e2e_support import copy_program_dir, dos, fail, run, write_settings

OLD = time.mktime((1990, 3, 4, 5, 6, 8, 0, 0, -1))


def build_tree(root):
    files = {
        "top.txt": (b"backup and restore\r\n" * 2000, 0o644, None),
        "empty.dat": (b"", 0o600, OLD),
        "name with spaces.txt": (b"spaces\r\n", 0o640, None),
        "Gr\u00fc\u00dfe caf\u00e9.txt": ("Gr\u00fc\u00dfe\r\n".encode(), 0o644, OLD),
        "\u65e5\u672c\u8a9e.txt": (b"nihongo\r\n", 0o644, None),
        "run.sh": (b"#!/bin/sh\necho hi\n", 0o755, None),
        "random.bin": (os.urandom(300000), 0o644, None),
        "Sub/inner.txt": (b"inner\r\n" * 100, 0o644, OLD),
        "Sub/Deeper/leaf.txt": (b"leaf\r\n", 0o444, None),
        "Sub/Deeper/even deeper/\u00e9t\u00e9.txt": (b"summer\r\n", 0o644, OLD),
    }
    for rel, (data, mode, mtime) in files.items():
        path = os.path.join(root, rel)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as out:
            out.write(data)
        os.chmod(path, mode)
        if mtime is not None:
            os.utime(path, (mtime, mtime))
    # Links, to a file and to a directory, stored as links and restored as links.
    os.symlink("Sub/inner.txt", os.path.join(root, "latest"))
    os.symlink("Deeper", os.path.join(root, "Sub", "down"))
    os.utime(os.path.join(root, "latest"), (OLD, OLD), follow_symlinks=False)


def snapshot(root):
    """Every file and link below root: kind, bytes or target, permission bits, time."""
    seen = {}
    for directory, dirs, files in os.walk(root):
        for name in dirs + files:
            path = os.path.join(directory, name)
            rel = os.path.relpath(path, root)
            info = os.lstat(path)
            if stat.S_ISLNK(info.st_mode):
                seen[rel] = ("link", os.readlink(path), None, info.st_mtime)
            elif stat.S_ISDIR(info.st_mode):
                seen[rel] = ("dir", None, None, None)  # PKZIP stores files, not directories
            else:
                with open(path, "rb") as f:
                    seen[rel] = ("file", f.read(), stat.S_IMODE(info.st_mode), info.st_mtime)
    return seen


def compare(source, restored):
    if sorted(source) != sorted(restored):
        fail("restored names differ: missing %s, extra %s" % (
            sorted(set(source) - set(restored)), sorted(set(restored) - set(source))))
    for rel, (kind, content, mode, mtime) in source.items():
        got = restored[rel]
        if got[0] != kind or got[1] != content:
            fail("%s: restored as %s %r, was %s %r" % (rel, got[0], got[1][:40] if got[1] else got[1],
                                                      kind, content[:40] if content else content))
        if mode is not None and got[2] != mode:
            fail("%s: mode %o, was %o" % (rel, got[2], mode))
        if mtime is not None and abs(got[3] - mtime) > 2:
            fail("%s: time %s, was %s" % (rel, time.ctime(got[3]), time.ctime(mtime)))


def main():
    program_dir = sys.argv[1]
    with tempfile.TemporaryDirectory(prefix="bakrun-e2e-") as work:
        prog = os.path.join(work, "prog")
        copy_program_dir(program_dir, prog)
        root = os.path.join(work, "root")
        data = os.path.join(root, "my data")
        os.makedirs(data)
        build_tree(data)
        archiver = dos(prog) + "\\"
        write_settings(prog, {"kSlotArchiverDirectory": archiver, "kSlotBackupSubdirs": "1"})
        schedule = os.path.join(work, "weekly.cfg")
        with open(schedule, "wb") as out:
            out.write((dos(data) + "\r\n").encode())

        backup = run([os.path.join(prog, "bakrun"), schedule], timeout=120)
        print("backup exit status", backup.returncode, backup.stderr.decode("utf-8", "replace"))
        if backup.returncode != 0:
            fail("the backup failed")
        source = snapshot(data)  # with the track line the job added
        shutil.rmtree(data)

        pkunzip = os.path.join(prog, "PKUNZIP.EXE")
        archive = dos(os.path.join(prog, "my data.zip"))
        kept = os.path.join(prog, "bakrun.skp")

        def restore_in_session():
            """BAKRUN.bat as File > Restore writes it, run by the session on bakrun.pif."""
            line = '"%sPKUNZIP" -d "-k%s" "%s" "%s\\"' % (archiver, dos(kept), archive, dos(data))
            with open(os.path.join(prog, "BAKRUN.bat"), "wb") as out:
                out.write((line + "\r\n").encode())
            session = run([os.path.join(prog, "dossession"), "--style=2", "bakrun.pif"], cwd=prog, timeout=120)
            out = session.stdout.decode("utf-8", "replace")
            print(out, session.stderr.decode("utf-8", "replace"))
            if session.returncode != 0:
                fail("the restore's session ended with %d" % session.returncode)
            return out.splitlines()

        out = restore_in_session()
        for line in ("Searching ZIP: " + archive, "  Inflating: top.txt", "    Linking: latest -> Sub/inner.txt",
                     "    Linking: Sub/down -> Deeper"):
            if line not in out:
                fail("no line %r" % line)
        compare(source, snapshot(data))
        if open(kept, "rb").read() != b"":
            fail("the first restore kept files")

        # A second restore keeps every file as it is and lists them.
        restore_in_session()
        files = [rel for rel, facts in source.items() if facts[0] != "dir"]
        listed = open(kept, "rb").read().decode("utf-8").split("\r\n")[:-1]
        if sorted(listed) != sorted(dos(os.path.join(data, rel)) for rel in files):
            fail("the kept list is %r" % listed)
        compare(source, snapshot(data))

        test = run([pkunzip, "-t", archive], cwd=prog)
        if test.returncode != 0 or b"No errors detected in %d entries" % len(files) not in test.stdout:
            fail("PKUNZIP -t: %s %s" % (test.stdout, test.stderr))
    print("PASS")


if __name__ == "__main__":
    main()
