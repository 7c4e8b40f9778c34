"""What the end-to-end runners share: DOS names of host paths, a fresh copy of the
program directory, its settings file from named slots, and the one way to run a program
(with or without a display)."""
import os
import re
import shutil
import subprocess
import sys

# The slot names are the program's own constants (kSlotBackupSubdirs, ...), read from
# the header that defines them, so that a case file and the program cannot disagree.
_SHARED_VALUES = os.path.join(os.path.dirname(os.path.abspath(__file__)),
                              "..", "..", "src", "common", "shared_values.h")


def _slot_constants():
    with open(_SHARED_VALUES, encoding="utf-8") as header:
        text = header.read()
    count = int(re.search(r"constexpr int kSettingsSlots = (\d+);", text).group(1))
    names = {name: int(index) for name, index in re.findall(r"constexpr int (kSlot\w+) = (\d+);", text)}
    if not names:
        raise RuntimeError("no kSlot constants in " + _SHARED_VALUES)
    return count, names


SETTINGS_SLOTS, SLOT_NAMES = _slot_constants()


def dos(path):
    """The DOS path of a host path (drive C: is the host root)."""
    return "C:" + path.replace("/", "\\")


def fail(message):
    print("FAIL: " + message)
    sys.exit(1)


def copy_program_dir(program_dir, target):
    """A copy of the built program directory without the state an earlier run left."""
    shutil.copytree(program_dir, target, ignore=shutil.ignore_patterns(
        "bakrun.fil", "sch.cfg", "bakrun.cat", "BAKRUN.bat", "BAKRUN.sts", "bakrun.log", "*.zip",
        "drives.cfg"))


def write_settings(prog, named_slots):
    """bakrun.fil holding the main section: {slot name: text}, every other slot empty."""
    slots = [""] * SETTINGS_SLOTS
    for name, value in named_slots.items():
        if name not in SLOT_NAMES:
            fail("no settings slot named %r (known: %s)" % (name, ", ".join(sorted(SLOT_NAMES))))
        slots[SLOT_NAMES[name]] = value
    with open(os.path.join(prog, "bakrun.fil"), "wb") as out:
        out.write(("\r\n".join([".main"] + slots) + "\r\n").encode("utf-8"))


# A session bus that is never there: a failed run in a test must not notify the desktop
# of whoever runs the tests. The notification's own test brings a bus of its own.
NO_SESSION_BUS = "unix:path=/nonexistent/bakrun-tests-have-no-session-bus"


def environment(display=False):
    """The environment of a run; without a display as from cron."""
    if display:
        env = dict(os.environ)
    else:
        env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM")}
    env["DBUS_SESSION_BUS_ADDRESS"] = NO_SESSION_BUS
    return env


def run(argv, display=False, env=None, **options):
    """Runs a program to its end with standard input from /dev/null and both output
    streams captured; env replaces the environment of `display` when a test needs its
    own (HOME, MANPATH, ...); options go to subprocess.run (cwd, timeout, text, ...)."""
    return subprocess.run(argv, env=environment(display) if env is None else env,
                          stdin=subprocess.DEVNULL, capture_output=True, **options)


def start(argv, display=False, env=None, **options):
    """Starts a program and returns at once; standard error is captured, standard output
    discarded unless options say otherwise."""
    options.setdefault("stdout", subprocess.DEVNULL)
    options.setdefault("stderr", subprocess.PIPE)
    return subprocess.Popen(argv, env=environment(display) if env is None else env,
                            stdin=subprocess.DEVNULL, **options)


def start_xvfb():
    """Xvfb on a display number it picks itself; returns the process and ":N"."""
    read_end, write_end = os.pipe()
    xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(write_end), "-nolisten", "tcp",
                             "-screen", "0", "1024x768x24"],
                            pass_fds=[write_end], stdout=subprocess.DEVNULL,
                            stderr=subprocess.DEVNULL)
    os.close(write_end)
    with os.fdopen(read_end) as numbers:
        number = numbers.readline().strip()
    if not number:
        xvfb.kill()
        fail("Xvfb gave no display number")
    return xvfb, ":" + number
