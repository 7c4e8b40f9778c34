#!/usr/bin/env python3
"""The off-site copy to a host directory, such as a mounted USB disk, named as a DOS path
whose directories do not exist yet:

- keep=2, four runs of a changing directory: an `ok` line of its own for every copy, and
  the program directory and the destination hold exactly the archive and the two states
  before it, byte for byte, private (mode 0600) at the destination as here; the old
  versions are not among "Current backups" (the program directory's *.zip);
- keep lowered to 0: the next good run leaves no version here or there;
- rclone missing from the search path: the run ends non-zero with a failed line
  "rclone is not installed", and the archive is made as ever."""
import os
import stat
import sys
import tempfile

from e2e_support import dos, environment, fail
from offsite_support import (backup, change, expect_same_set, log_fields, log_lines, prepare,
                             read, write_ini)


def main():
    program_dir = sys.argv[1]
    with tempfile.TemporaryDirectory(prefix="bakrun-e2e-") as work:
        data = os.path.join(work, "data")
        os.makedirs(data)
        usb = os.path.join(work, "usb", "not yet", "bakrun")
        prog, schedule = prepare(program_dir, work, data, 2, dos(usb))
        made = []
        for number in range(1, 5):
            change(data, number)
            status, err, seconds = backup(prog, schedule)
            print("run", number, status, "%.1f s" % seconds, err)
            if status != 0 or err:
                fail("run %d failed" % number)
            made.append(read(os.path.join(prog, "data.zip")))
            lines = log_lines(prog)
            job, copy = log_fields(lines[-2]), log_fields(lines[-1])
            if job[1] != "ok" or "data.zip, " not in job[3]:
                fail("run %d: the job's line is %r" % (number, job))
            if copy[1:3] != ["ok", dos(data)] or not copy[3].startswith("off-site copy to " + dos(usb)):
                fail("run %d: the copy's line is %r" % (number, copy))
            expect_same_set(prog, usb, "data.zip")
        versions = sorted(os.listdir(os.path.join(prog, "versions")))
        if [read(os.path.join(prog, "versions", v)) for v in versions] != made[1:3]:
            fail("the versions kept are not the archives of runs 2 and 3: %s" % versions)
        if sorted(n for n in os.listdir(prog) if n.endswith(".zip")) != ["data.zip"]:
            fail("the program directory lists more than the archive")
        for directory, _, names in os.walk(usb):
            for name in names:
                mode = stat.S_IMODE(os.stat(os.path.join(directory, name)).st_mode)
                if mode & 0o077:
                    fail("%s is mode %o at the destination" % (name, mode))

        write_ini(prog, 0, dos(usb))
        change(data, 5)
        status, err, _ = backup(prog, schedule)
        if status != 0 or os.listdir(os.path.join(prog, "versions")) or os.listdir(os.path.join(usb, "versions")):
            fail("keep=0 left versions: %s" % err)
        expect_same_set(prog, usb, "data.zip")

        bare = os.path.join(work, "bin")
        os.makedirs(bare)
        env = environment()
        env["PATH"] = bare
        change(data, 6)
        status, err, _ = backup(prog, schedule, env=env)
        print("without rclone:", status, err)
        last = log_fields(log_lines(prog)[-1])
        if status == 0 or last[1:] != ["failed", dos(data),
                                       "the off-site copy to %s failed: rclone is not installed" % dos(usb)]:
            fail("without rclone: status %d, last line %r" % (status, last))
        if b"report of run 6" not in read(os.path.join(data, "report.txt")) or \
                read(os.path.join(prog, "data.zip")) == read(os.path.join(usb, "data.zip")):
            fail("without rclone: the archive was not made, or was copied all the same")
    print("PASS")


if __name__ == "__main__":
    main()
