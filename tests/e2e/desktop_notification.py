#!/usr/bin/env python3
"""A failed unattended run tells the desktop: the real program against a real notification
server, Debian's dunst, on a private session bus (dbus-daemon) and a virtual display
(Xvfb), all started and stopped here. What dunst received is read back from its history.

A failed run notifies once, naming exactly the directories that were not backed up (a
name that looks like markup arrives escaped) and records them in bakrun.ini; a good run
notifies nothing. A stopped notification server, a stopped bus, a bus without a server
and no bus at all each leave the run as it was, ending in bounded time."""
import json
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time

from e2e_support import copy_program_dir, dos, fail, run, write_settings

TOOLS = ["Xvfb", "dbus-daemon", "dunst", "dunstctl", "busctl"]
# A session bus of our own that starts nothing by itself: no service is activated, so a
# bus without dunst stays one without a notification server.
BUS_CONFIG = """<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:dir=%s</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
"""
# The 5 s until the unattended run closes itself, the notifier's 5 s at most, and room
# for a busy machine; a call left to the bus library's own 25 s, or a wait on a bus that
# never answers, goes past it.
RUN_BOUND_S = 20
SUMMARY = re.compile(r"^The unattended run of \d{4}-\d\d-\d\d \d\d:\d\d:\d\d failed$")


def read_line_from(fd, what, timeout=20):
    """The first line a started service writes on the descriptor (its display, its address)."""
    deadline = time.time() + timeout
    data = b""
    os.set_blocking(fd, False)
    while b"\n" not in data and time.time() < deadline:
        try:
            chunk = os.read(fd, 256)
            if not chunk:
                break
            data += chunk
        except BlockingIOError:
            time.sleep(0.05)
    if b"\n" not in data:
        fail("%s did not start" % what)
    return data.split(b"\n")[0].decode().strip()


def start_with_report(argv, what, env, flag):
    """Starts a service that writes its display or address on a descriptor we give it."""
    read_end, write_end = os.pipe()
    process = subprocess.Popen([a.replace("{fd}", str(write_end)) for a in argv] if flag else argv,
                               env=env, pass_fds=(write_end,), stdin=subprocess.DEVNULL,
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(write_end)
    line = read_line_from(read_end, what)
    os.close(read_end)
    return process, line


class Desktop:
    """Xvfb, a session bus and dunst, with the environment that reaches them."""

    def __init__(self, work):
        self.processes = []
        home = os.path.join(work, "home")
        os.makedirs(os.path.join(home, "config"))
        runtime = os.path.join(work, "runtime")
        os.makedirs(runtime, mode=0o700)
        # A user's own dunstrc or bus must not come into it.
        self.env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "HOME": home,
                    "XDG_CONFIG_HOME": os.path.join(home, "config"), "XDG_RUNTIME_DIR": runtime,
                    "LANG": "C.UTF-8"}
        xvfb, display = start_with_report(
            ["Xvfb", "-displayfd", "{fd}", "-nolisten", "tcp", "-screen", "0", "800x600x24"],
            "Xvfb", self.env, True)
        self.processes.append(xvfb)
        self.env["DISPLAY"] = ":" + display
        config = os.path.join(work, "bus.conf")
        with open(config, "w") as out:
            out.write(BUS_CONFIG % runtime)
        self.bus, address = start_with_report(
            ["dbus-daemon", "--config-file=" + config, "--nofork", "--print-address={fd}"],
            "dbus-daemon", self.env, True)
        self.processes.append(self.bus)
        self.env["DBUS_SESSION_BUS_ADDRESS"] = address
        self.dunst = None
        self.start_dunst()

    def start_dunst(self):
        self.dunst = subprocess.Popen(["dunst"], env=self.env, stdin=subprocess.DEVNULL,
                                      stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.processes.append(self.dunst)
        for _ in range(200):
            if self.dunstctl("is-paused").returncode == 0:
                return
            time.sleep(0.05)
        fail("dunst did not come up on the bus")

    def stop_dunst(self):
        self.dunst.terminate()
        self.dunst.wait(timeout=10)

    def dunstctl(self, *args):
        return subprocess.run(["dunstctl"] + list(args), env=self.env, capture_output=True,
                              stdin=subprocess.DEVNULL, timeout=20)

    def received(self):
        """Every notification dunst has had, oldest first: shown ones are closed into its
        history first."""
        self.dunstctl("close-all")
        time.sleep(0.2)
        history = self.dunstctl("history")
        if history.returncode != 0:
            fail("dunstctl history: %s" % history.stderr.decode())
        entries = json.loads(history.stdout)["data"][0]
        notes = [{key: value["data"] for key, value in entry.items()} for entry in entries]
        return sorted(notes, key=lambda n: n["id"])

    def close(self):
        for process in reversed(self.processes):
            if process.poll() is None:
                process.send_signal(signal.SIGCONT)
                process.terminate()
                try:
                    process.wait(timeout=10)
                except subprocess.TimeoutExpired:
                    process.kill()
                    process.wait()


def unattended(prog, schedule, env, stopped=None):
    """Runs the schedule as a timer does (no display) and returns (status, stderr, seconds).
    `stopped`, when given, is a process held stopped for the length of the run."""
    env = {k: v for k, v in env.items() if k != "DISPLAY"}
    if stopped is not None:
        stopped.send_signal(signal.SIGSTOP)
    began = time.time()
    try:
        result = run([os.path.join(prog, "bakrun"), schedule], env=env, timeout=RUN_BOUND_S)
    except subprocess.TimeoutExpired:
        fail("the run did not end within %d s" % RUN_BOUND_S)
    finally:
        if stopped is not None:
            stopped.send_signal(signal.SIGCONT)
    return result.returncode, result.stderr.decode("utf-8", "replace"), time.time() - began


def pending(prog):
    path = os.path.join(prog, "bakrun.ini")
    return open(path, encoding="utf-8").read() if os.path.exists(path) else ""


def main():
    program_dir = sys.argv[1]
    missing = [tool for tool in TOOLS if shutil.which(tool) is None]
    if missing:
        fail("missing %s: run scripts/install-deps.sh" % ", ".join(missing))
    with tempfile.TemporaryDirectory(prefix="bakrun-e2e-") as work:
        desktop = Desktop(work)
        try:
            check(program_dir, work, desktop)
        finally:
            desktop.close()
    print("PASS")


def check(program_dir, work, desktop):
    prog = os.path.join(work, "prog")
    copy_program_dir(program_dir, prog)
    write_settings(prog, {"kSlotArchiverDirectory": dos(prog) + "\\"})
    data = os.path.join(work, "data")
    good = os.path.join(data, "good")
    os.makedirs(good)
    with open(os.path.join(good, "notes.txt"), "w") as out:
        out.write("kept\n")
    gone = os.path.join(data, "gone")
    hostile = os.path.join(data, "<i>tea & cake")  # missing too
    failing = os.path.join(work, "failing.cfg")
    with open(failing, "wb") as out:
        out.write(("\r\n".join(dos(d) for d in (good, gone, hostile)) + "\r\n").encode())
    passing = os.path.join(work, "passing.cfg")
    with open(passing, "wb") as out:
        out.write((dos(good) + "\r\n").encode())

    # A failed run: one notification, naming the two directories and not the good one.
    status, stderr, _ = unattended(prog, failing, desktop.env)
    print("failed run:", status, stderr)
    if status != 1:
        fail("the failed run ended with %d" % status)
    if "The desktop was not told" in stderr:
        fail("the desktop was not told: " + stderr)
    notes = desktop.received()
    print("dunst received:", json.dumps(notes, indent=1))
    if len(notes) != 1:
        fail("dunst received %d notifications, not 1" % len(notes))
    note = notes[0]
    if note["appname"] != "Bakrun 2.30" or not SUMMARY.match(note["summary"]):
        fail("the notification's sender or summary: %r, %r" % (note["appname"], note["summary"]))
    escaped = dos(hostile).replace("&", "&amp;").replace("<", "&lt;").replace(">", "&gt;")
    body = (dos(gone) + ": the directory does not exist\n" + escaped +
            ": the directory does not exist\nSee Help &gt; Backup log.")
    if note["body"] != body:
        fail("the notification's body is %r, not %r" % (note["body"], body))
    if note["timeout"] != 0:  # dunst keeps a critical notification until it is dismissed
        fail("the notification was not sent as critical (timeout %r)" % note["timeout"])
    record = pending(prog)
    if "[unattended]" not in record or "\\\\gone\\n" not in record or "\\\\good" in record:
        fail("bakrun.ini does not record the failed directories: %r" % record)

    # A good run: nothing.
    status, stderr, _ = unattended(prog, passing, desktop.env)
    if status != 0 or stderr:
        fail("the good run ended with %d: %r" % (status, stderr))
    if len(desktop.received()) != 1:
        fail("the good run notified the desktop")

    # Servers and buses that cannot be told: the run's own outcome stands, in bounded time.
    cases = [
        ("a notification server that never answers", desktop.dunst, desktop.env,
         "no notification server answered: no answer in time"),
        ("a session bus that never answers", desktop.bus, desktop.env,
         "no answer from the session bus within 5 s"),
    ]
    for name, stopped, env, says in cases:
        status, stderr, seconds = unattended(prog, failing, env, stopped)
        print("%s: %d in %.1f s: %s" % (name, status, seconds, stderr))
        if status != 1 or "The desktop was not told of the failed run: " + says not in stderr:
            fail(name + ": the run ended with %d and said %r" % (status, stderr))
    desktop.stop_dunst()
    no_bus = dict(desktop.env, DBUS_SESSION_BUS_ADDRESS="unix:path=" + os.path.join(work, "no-bus"))
    for name, env, says in [("a bus without a notification server", desktop.env,
                             "no notification server answered: "),
                            ("no session bus", no_bus, "no session bus: ")]:
        status, stderr, seconds = unattended(prog, failing, env)
        print("%s: %d in %.1f s: %s" % (name, status, seconds, stderr))
        if status != 1 or "The desktop was not told of the failed run: " + says not in stderr:
            fail(name + ": the run ended with %d and said %r" % (status, stderr))


if __name__ == "__main__":
    main()
