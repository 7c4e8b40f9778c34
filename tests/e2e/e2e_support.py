"""What the end-to-end runners share: DOS names of host paths, a fresh copy of the
program directory, its settings file, and the environment of a run without a display."""
import os
import shutil
import sys


def dos(path):
    """The DOS path of a host path (drive C: is the host root)."""
    return "C:" + path.replace("/", "\\")


def fail(message):
    print("FAIL: " + message)
    sys.exit(1)


def copy_program_dir(program_dir, target):
    """A copy of the built program directory without the state an earlier run left."""
    shutil.copytree(program_dir, target, ignore=shutil.ignore_patterns(
        "bakrun.fil", "sch.cfg", "bakrun.cat", "BAKRUN.bat", "*.zip", "drives.cfg"))


def write_settings(prog, slots):
    """bakrun.fil holding the main section with the 21 slots."""
    with open(os.path.join(prog, "bakrun.fil"), "wb") as out:
        out.write(("\r\n".join([".main"] + slots) + "\r\n").encode("utf-8"))


def headless_env():
    """The environment of a run without a display, as from cron."""
    return {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM")}
