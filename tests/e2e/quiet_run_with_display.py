#!/usr/bin/env python3
"""A good unattended run prints nothing, also with a display (a timer in a desktop
session, or root's run under Xvfb) and without XDG_RUNTIME_DIR, whose absence Qt
remarks on. Skipped (77) where there is no Xvfb."""
import os
import shutil
import subprocess
import sys
import tempfile

from e2e_support import copy_program_dir, dos, fail, start_xvfb, write_settings

SKIP = 77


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
            write_settings(prog, {"kSlotArchiverDirectory": dos(prog) + "\\"})
            data = os.path.join(work, "data")
            os.makedirs(data)
            with open(os.path.join(data, "a.txt"), "w") as out:
                out.write("alpha")
            schedule = os.path.join(work, "week.cfg")
            with open(schedule, "wb") as out:
                out.write((dos(data) + "\r\n").encode())
            env = {k: v for k, v in os.environ.items()
                   if k not in ("WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "XDG_RUNTIME_DIR")}
            env["DISPLAY"] = display
            # No desktop bus to notify: a failure here must not reach the tester's desktop.
            env["DBUS_SESSION_BUS_ADDRESS"] = "unix:path=" + os.path.join(work, "no-bus")
            done = subprocess.run([os.path.join(prog, "bakrun"), schedule], env=env,
                                  stdin=subprocess.DEVNULL, capture_output=True, timeout=120)
            print("status", done.returncode)
            print("stdout:", done.stdout.decode(errors="replace"))
            print("stderr:", done.stderr.decode(errors="replace"))
            if done.returncode != 0:
                fail("the good run ended with %d" % done.returncode)
            if done.stdout or done.stderr:
                fail("the good run was not silent")
            if not os.path.exists(os.path.join(prog, "data.zip")):
                fail("the directory was not backed up")
    finally:
        xvfb.terminate()
        xvfb.wait(timeout=30)
    print("PASS")


if __name__ == "__main__":
    main()
