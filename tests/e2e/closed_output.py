#!/usr/bin/env python3
"""An unattended run whose standard output and error lead nowhere (a pipe whose reader
has gone, as in `bakrun week.cfg 2>&1 | head`, or descriptors closed by the caller)
runs every job and logs every line.

The schedule's first directory is missing, so the run's first message is written at
once, before the two good jobs."""
import os
import subprocess
import sys
import tempfile

from e2e_support import copy_program_dir, dos, environment, fail, write_settings


def check_run(label, prog, work, popen_options):
    for name in ("bakrun.log", "one.zip", "two.zip"):
        path = os.path.join(prog, name)
        if os.path.exists(path):
            os.remove(path)
    schedule = os.path.join(work, "week.cfg")
    argv = [os.path.join(prog, "bakrun"), schedule]
    process = subprocess.Popen(argv, env=environment(), stdin=subprocess.DEVNULL, **popen_options)
    try:
        status = process.wait(timeout=60)
    except subprocess.TimeoutExpired:
        process.kill()
        fail(label + ": the run did not end")
    print(label, "ended with", status)
    if status != 1:
        fail(label + ": expected status 1 for the missing directory, got %d" % status)
    with open(os.path.join(prog, "bakrun.log"), "rb") as log:
        lines = log.read().split(b"\r\n")[:-1]
    print(b"\n".join(lines).decode(errors="replace"))
    jobs = [line for line in lines if b" ok " in line or b" failed " in line]
    if len(jobs) != 3:
        fail(label + ": expected a log line for each of the three directories")
    for name in ("one", "two"):
        archive = os.path.join(prog, name + ".zip")
        if not os.path.exists(archive):
            fail(label + ": " + name + " was not backed up")
        tested = subprocess.run(["unzip", "-tq", archive], capture_output=True)
        if tested.returncode != 0:
            fail(label + ": " + name + ".zip does not pass unzip -t: " + tested.stdout.decode())


def main():
    program_dir = sys.argv[1]
    with tempfile.TemporaryDirectory(prefix="bakrun-e2e-") as work:
        prog = os.path.join(work, "prog")
        copy_program_dir(program_dir, prog)
        write_settings(prog, {"kSlotArchiverDirectory": dos(prog) + "\\"})
        for name in ("one", "two"):
            os.makedirs(os.path.join(work, name))
            with open(os.path.join(work, name, "data.txt"), "w") as out:
                out.write(name * 1000)
        with open(os.path.join(work, "week.cfg"), "wb") as out:
            for name in ("missing", "one", "two"):
                out.write((dos(os.path.join(work, name)) + "\r\n").encode())

        # A pipe whose reading end is closed: every write to it raises SIGPIPE.
        read_end, write_end = os.pipe()
        os.close(read_end)
        check_run("closed pipe", prog, work, {"stdout": write_end, "stderr": write_end})
        os.close(write_end)

        # Standard output and error closed by the caller.
        def close_output():
            os.close(1)
            os.close(2)
        check_run("closed descriptors", prog, work,
                  {"stdout": None, "stderr": None, "preexec_fn": close_output})
    print("PASS")


if __name__ == "__main__":
    main()
