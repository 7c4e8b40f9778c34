#!/usr/bin/env python3
"""A second start while Bakrun runs is refused, and the running one is not touched; a
SIGTERM (the system shutting down) runs the exit sequence of the running one.

The first instance runs a schedule unattended whose archiver takes a few seconds, so it
is still running when the second starts."""
import os
import signal
import subprocess
import sys
import tempfile
import time

from e2e_support import copy_program_dir, dos, fail, run, start, write_settings


def main():
    program_dir = sys.argv[1]
    with tempfile.TemporaryDirectory(prefix="bakrun-e2e-") as work:
        prog = os.path.join(work, "prog")
        copy_program_dir(program_dir, prog)
        slow = os.path.join(work, "slow")
        os.makedirs(slow)
        with open(os.path.join(slow, "PKZIP.EXE"), "w") as out:
            out.write("#!/bin/sh\nsleep 30\n")
        os.chmod(os.path.join(slow, "PKZIP.EXE"), 0o755)
        data = os.path.join(work, "data")
        os.makedirs(data)
        write_settings(prog, {"kSlotArchiverDirectory": dos(slow) + "\\"})
        schedule = os.path.join(work, "weekly.cfg")
        with open(schedule, "wb") as out:
            out.write((dos(data) + "\r\n").encode())

        first = start([os.path.join(prog, "bakrun"), schedule])
        track = os.path.join(data, "bakrun.trk")
        for _ in range(200):
            if os.path.exists(track):
                break
            time.sleep(0.05)
        else:
            fail("the first instance did not start its job")
        settings_before = open(os.path.join(prog, "bakrun.fil"), "rb").read()

        second = run([os.path.join(prog, "bakrun"), schedule], timeout=30)
        stderr = second.stderr.decode()
        print("second instance:", second.returncode, stderr)
        if second.returncode != 75:
            fail("the second instance was not refused with 75 (EX_TEMPFAIL)")
        if "You may only run one copy of Bakrun 2.30" not in stderr:
            fail("the second instance did not say why")
        if open(track, "rb").read().count(b"\r\n") != 1:
            fail("the second instance ran a job")
        if open(os.path.join(prog, "bakrun.fil"), "rb").read() != settings_before:
            fail("the second instance touched the settings file")

        os.remove(os.path.join(prog, "bakrun.cat"))
        first.send_signal(signal.SIGTERM)
        try:
            first.wait(timeout=20)
        except subprocess.TimeoutExpired:
            first.kill()
            fail("the first instance did not end on SIGTERM")
        # The session and its archiver run on by themselves and hold the error stream open.
        run(["pkill", "-f", os.path.join(slow, "PKZIP.EXE")])
        print("first instance ended with", first.returncode, first.stderr.read().decode())
        if not os.path.exists(os.path.join(prog, "bakrun.cat")):
            fail("SIGTERM did not run the exit sequence (no catalogue written)")
    print("PASS")


if __name__ == "__main__":
    main()
