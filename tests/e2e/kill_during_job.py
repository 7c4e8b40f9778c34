#!/usr/bin/env python3
"""Bakrun killed with SIGKILL in the middle of a job: the orphaned DOS session keeps the
instance lock (it inherited its descriptor), so a second start is refused until the
session has finished its archive; the start after that runs, and a run where every job
worked prints nothing at all (cron sends no mail).

The archiver is the real PKZIP.EXE behind a wrapper that waits a few seconds first, so
the kill falls inside the job."""
import fcntl
import os
import sys
import tempfile
import time
import zipfile

from e2e_support import copy_program_dir, dos, fail, run, start, write_settings


def lock_is_free(program):
    with open(program, "rb") as f:
        try:
            fcntl.flock(f, fcntl.LOCK_EX | fcntl.LOCK_NB)
        except BlockingIOError:
            return False
        fcntl.flock(f, fcntl.LOCK_UN)
        return True


def main():
    program_dir = sys.argv[1]
    with tempfile.TemporaryDirectory(prefix="bakrun-e2e-") as work:
        prog = os.path.join(work, "prog")
        copy_program_dir(program_dir, prog)
        bakrun = os.path.join(prog, "bakrun")
        slow = os.path.join(work, "slow")
        os.makedirs(slow)
        with open(os.path.join(slow, "PKZIP.EXE"), "w") as out:
            out.write('#!/bin/sh\nsleep 3\nexec "%s" "$@"\n' % os.path.join(prog, "PKZIP.EXE"))
        os.chmod(os.path.join(slow, "PKZIP.EXE"), 0o755)
        data = os.path.join(work, "data")
        os.makedirs(data)
        with open(os.path.join(data, "plan.txt"), "w") as out:
            out.write("the plan\n")
        write_settings(prog, {"kSlotArchiverDirectory": dos(slow) + "\\"})
        schedule = os.path.join(work, "nightly.cfg")
        with open(schedule, "wb") as out:
            out.write((dos(data) + "\r\n").encode())
        archive = os.path.join(prog, "data.zip")

        first = start([bakrun, schedule], stderr=open(os.devnull, "wb"))
        track = os.path.join(data, "bakrun.trk")
        for _ in range(200):
            if os.path.exists(track):
                break
            time.sleep(0.05)
        else:
            fail("the first run did not start its job")
        time.sleep(0.5)
        first.kill()
        first.wait()
        if os.path.exists(archive):
            fail("the archive was there before the archiver ran: the kill came too late")

        second = run([bakrun, schedule], timeout=30)
        print("second start:", second.returncode, second.stderr.decode())
        if second.returncode != 75 or b"You may only run one copy" not in second.stderr:
            fail("a second start was not refused while the orphaned session ran")
        if open(track, "rb").read().count(b"\r\n") != 1:
            fail("the refused start ran a job")

        for _ in range(400):
            if lock_is_free(bakrun):
                break
            time.sleep(0.05)
        else:
            fail("the instance lock outlived the session")
        with zipfile.ZipFile(archive) as z:
            if z.testzip() is not None or "plan.txt" not in z.namelist():
                fail("the orphaned session did not finish its archive: %s" % z.namelist())
            if z.comment.decode() != "Backup of " + dos(data):
                fail("the archive does not record its directory: %r" % z.comment)

        third = run([bakrun, schedule], timeout=60)
        print("third start:", third.returncode, third.stdout, third.stderr)
        if third.returncode != 0:
            fail("the start after the session ended did not run")
        if third.stdout or third.stderr:
            fail("a run where every job worked printed something")
        with open(os.path.join(prog, "bakrun.log"), "rb") as log:
            lines = log.read().split(b"\r\n")
        if len(lines) != 2 or b" | ok | " + dos(data).encode() + b" | " not in lines[0]:
            fail("the run log is not one ok line: %r" % lines)
    print("PASS")


if __name__ == "__main__":
    main()
