#!/usr/bin/env python3
"""Unattended runs meet what a disk and a tree can hold: special files in the backed-up
tree are left out and counted in the log; an archive that lost its last byte (as on a full
USB stick) is made whole again by the next run, its record kept; a FIFO where the archive
should be fails the job by name and the run still ends."""
import os
import subprocess
import sys
import tempfile
import zipfile

from e2e_support import copy_program_dir, dos, environment, fail, write_settings


def run_schedule(prog, schedule, label):
    process = subprocess.Popen([os.path.join(prog, "bakrun"), schedule], env=environment(),
                               stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                               stderr=subprocess.PIPE)
    try:
        out, err = process.communicate(timeout=60)
    except subprocess.TimeoutExpired:
        process.kill()
        fail(label + ": the run did not end")
    print(label, "ended with", process.returncode, err.decode(errors="replace"))
    return process.returncode


def last_log_line(prog):
    with open(os.path.join(prog, "bakrun.log"), "rb") as log:
        return log.read().split(b"\r\n")[-2].decode(errors="replace")


def main():
    program_dir = sys.argv[1]
    with tempfile.TemporaryDirectory(prefix="bakrun-e2e-") as work:
        prog = os.path.join(work, "prog")
        copy_program_dir(program_dir, prog)
        write_settings(prog, {"kSlotArchiverDirectory": dos(prog) + "\\"})
        notes = os.path.join(work, "notes")
        os.makedirs(notes)
        with open(os.path.join(notes, "data.txt"), "w") as out:
            out.write("notes " * 1000)
        os.mkfifo(os.path.join(notes, "pipe"))
        schedule = os.path.join(work, "week.cfg")
        with open(schedule, "wb") as out:
            out.write((dos(notes) + "\r\n").encode())
        archive = os.path.join(prog, "notes.zip")
        record = "Backup of " + dos(notes)

        if run_schedule(prog, schedule, "first run") != 0:
            fail("the first run failed")
        line = last_log_line(prog)
        if " | ok | " not in line or not line.endswith(", 1 special file left out"):
            fail("the log line does not count the FIFO: " + line)

        with open(archive, "rb") as f:
            whole = f.read()
        with open(archive, "wb") as f:
            f.write(whole[:-1])
        if run_schedule(prog, schedule, "run on the damaged archive") != 0:
            fail("the run on an archive that lost its last byte failed")
        if " | ok | " not in last_log_line(prog):
            fail("the job on the damaged archive is not ok: " + last_log_line(prog))
        tested = subprocess.run(["unzip", "-tq", archive], capture_output=True)
        if tested.returncode != 0:
            fail("the archive is not whole again: " + tested.stdout.decode(errors="replace"))
        with zipfile.ZipFile(archive) as z:
            if z.comment.decode() != record:
                fail("the record is %r, not %r" % (z.comment, record))
            if sorted(z.namelist()) != ["bakrun.trk", "data.txt"]:
                fail("the archive holds %r" % z.namelist())

        os.remove(archive)
        os.mkfifo(archive)
        if run_schedule(prog, schedule, "run with a FIFO for the archive") == 0:
            fail("a run whose archive is a FIFO ended 0")
        line = last_log_line(prog)
        if " | failed | " not in line:
            fail("the job with a FIFO for its archive is not failed: " + line)
    print("PASS")


if __name__ == "__main__":
    main()
