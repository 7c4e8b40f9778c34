#!/usr/bin/env python3
"""The DOS session's window on a real X server (Xvfb): a PAUSE given a patience, as an
unattended run's sessions are, goes on by itself and the session ends well; without one
it waits for its key. Skipped (77) where there is no Xvfb."""
import os
import shutil
import subprocess
import sys
import tempfile
import time

from e2e_support import copy_program_dir, fail, start_xvfb

SKIP = 77


def session(prog, display, arguments):
    env = {k: v for k, v in os.environ.items()
           if k not in ("WAYLAND_DISPLAY", "QT_QPA_PLATFORM")}
    env["DISPLAY"] = display
    return subprocess.Popen([os.path.join(prog, "dossession")] + arguments +
                            [os.path.join(prog, "bakrun.pif")],
                            cwd=prog, env=env, stdin=subprocess.DEVNULL,
                            stdout=subprocess.PIPE, stderr=subprocess.PIPE)


def main():
    if shutil.which("Xvfb") is None:
        print("no Xvfb: skipped")
        sys.exit(SKIP)
    program_dir = sys.argv[1]
    xvfb, display = start_xvfb()
    try:
        with tempfile.TemporaryDirectory(prefix="bakrun-e2e-") as work:
            prog = os.path.join(work, "prog")
            copy_program_dir(program_dir, prog)
            with open(os.path.join(prog, "BAKRUN.bat"), "wb") as out:
                out.write(b"@ECHO OFF\r\nECHO archived\r\nPause\r\n")

            began = time.monotonic()
            patient = session(prog, display, ["--quiet", "--pause-timeout=2", "--style=2"])
            try:
                out, err = patient.communicate(timeout=60)
            except subprocess.TimeoutExpired:
                patient.kill()
                fail("the PAUSE with a patience of 2 s did not go on by itself")
            took = time.monotonic() - began
            print("status", patient.returncode, "after %.1f s" % took, err.decode())
            if patient.returncode != 0:
                fail("the session ended with %d" % patient.returncode)
            if took < 1.5:
                fail("the PAUSE did not wait for its key at all (%.1f s)" % took)
            report = open(os.path.join(prog, "BAKRUN.sts"), "rb").read()
            if report != b"session ended\r\n":
                fail("the report is %r" % report)

            # Without a patience the window's PAUSE waits: a run by hand is never hurried.
            waiting = session(prog, display, ["--style=2"])
            time.sleep(4)
            still = waiting.poll() is None
            waiting.terminate()
            waiting.wait(timeout=30)
            if not still:
                fail("a PAUSE without a patience went on by itself")
    finally:
        xvfb.terminate()
        xvfb.wait(timeout=10)
    print("PASS")


if __name__ == "__main__":
    main()
