"""The installed bakrun launcher: the user's own program directory holds the user's files
and a link to each installed program file, never a copy; an upgrade reaches it at once;
a directory an earlier launcher filled with copies is turned into links with the user's
files kept; planted links are replaced, never written through; a directory others may
write to is refused; a copy an earlier launcher made is left alone while it runs; a
timer's unit instance names the schedule as the user typed it; and once the installed
files are gone nothing in the user's directory runs.

The installed programs are stand-ins: "bakrun" is a script that prints the release, the
name it was started by and its arguments, so the launcher is tested alone;
install_test.py runs the real one."""
import fcntl
import os
import shutil
import stat
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "e2e"))
from e2e_support import fail, run  # noqa: E402

USER_FILES = {  # what a user's program directory holds besides the program
    "bakrun.fil": b".main\r\n1\r\n", "sch.cfg": b"C:\\home\\ann\\docs\r\n",
    "bakrun.cat": b"C:\\home\\ann\\docs\r\n", "bakrun.log": b"2026-12-30 ok\r\n",
    "docs.zip": b"PK\x05\x06" + b"\0" * 18, "weekly.cfg": b"C:\\etc\r\n", "drives.cfg": b"D: /media/usb\n",
    "bakrun.ini": b"[versions]\nkeep=2\n", "BAKRUN.bat": b"PKZIP.EXE -ex docs.zip\r\n",
}


class Installed:
    """A prefix with bin/bakrun (the launcher under test) and lib/bakrun/."""

    def __init__(self, root, launcher, names):
        self.prefix = os.path.join(root, "usr")
        self.dir = os.path.join(self.prefix, "lib", "bakrun")
        self.names = names
        os.makedirs(os.path.join(self.prefix, "bin"))
        os.makedirs(self.dir)
        shutil.copy(launcher, os.path.join(self.prefix, "bin", "bakrun"))
        self.release("1")

    def release(self, version):
        """Writes the program files of a release."""
        for name in self.names:
            path = os.path.join(self.dir, name)
            if name == "bakrun":
                body = '#!/bin/sh\necho "release %s as $0"\nfor a in "$@"; do echo "arg <$a>"; done\n' % version
                mode = 0o755
            else:
                body = "%s of release %s\n" % (name, version)
                mode = 0o755 if name.upper().endswith(".EXE") or "." not in name else 0o644
            with open(path, "w") as out:
                out.write(body)
            os.chmod(path, mode)

    def start(self, home, args=(), env_extra=None, expect=0):
        env = {"PATH": os.environ["PATH"], "HOME": home}
        env.update(env_extra or {})
        result = run([os.path.join(self.prefix, "bin", "bakrun")] + list(args), env=env, timeout=30)
        if result.returncode != expect:
            fail("launcher exited %d, expected %d: %s" % (result.returncode, expect, result.stderr.decode()))
        return result.stdout.decode(), result.stderr.decode()


def own_dir(home):
    return os.path.join(home, ".local", "share", "bakrun")


def check_links_to(installed, own):
    """Every program file is a link to the installed one; nothing else is a link or runs."""
    for name in installed.names:
        path = os.path.join(own, name)
        if not os.path.islink(path) or os.readlink(path) != os.path.join(installed.dir, name):
            fail("%s is not a link to the installed file" % path)
    for name in os.listdir(own):
        path = os.path.join(own, name)
        if name in installed.names:
            continue
        if os.path.islink(path) or stat.S_IMODE(os.lstat(path).st_mode) & 0o111:
            fail("%s in the user's directory is a link or a program" % path)


def first_start(work, installed):
    home = os.path.join(work, "ann")
    os.makedirs(home)
    out, _ = installed.start(home, ["/home/ann/weekly one.cfg", "--", "--help"])
    own = own_dir(home)
    if out != "release 1 as %s/bakrun\narg </home/ann/weekly one.cfg>\narg <-->\narg <--help>\n" % own:
        fail("the first start did not run the program through the user's directory: %r" % out)
    if stat.S_IMODE(os.stat(own).st_mode) != 0o700:
        fail("the user's program directory is not the user's alone")
    check_links_to(installed, own)

    # XDG_DATA_HOME decides where, when it is absolute; a relative one is ignored.
    data = os.path.join(work, "xdg data")
    out, _ = installed.start(home, env_extra={"XDG_DATA_HOME": data})
    if out.splitlines()[0] != "release 1 as %s/bakrun" % os.path.join(data, "bakrun"):
        fail("XDG_DATA_HOME was not followed: %r" % out)
    out, _ = installed.start(home, env_extra={"XDG_DATA_HOME": "relative/data"})
    if out.splitlines()[0] != "release 1 as %s/bakrun" % own:
        fail("a relative XDG_DATA_HOME was not ignored: %r" % out)
    return home


def upgrade_reaches_the_user(installed, home):
    own = own_dir(home)
    for name, body in USER_FILES.items():
        with open(os.path.join(own, name), "wb") as out:
            out.write(body)
    links = {n: os.lstat(os.path.join(own, n)).st_ino for n in installed.names}
    installed.release("2")
    out, _ = installed.start(home)
    if not out.startswith("release 2 as %s/bakrun\n" % own):
        fail("the upgrade did not reach the user: %r" % out)
    if {n: os.lstat(os.path.join(own, n)).st_ino for n in installed.names} != links:
        fail("a start after an upgrade remade the links")
    check_links_to(installed, own)
    for name, body in USER_FILES.items():
        if open(os.path.join(own, name), "rb").read() != body:
            fail("the start changed the user's %s" % name)

    # A link the user deleted comes back.
    os.remove(os.path.join(own, installed.names[0]))
    installed.start(home)
    check_links_to(installed, own)


def copies_become_links(work, installed):
    """A directory as the earlier launcher left it: copies of the program files, their
    record, and the user's files."""
    home = os.path.join(work, "carl")
    own = own_dir(home)
    os.makedirs(own, mode=0o700)
    for name in installed.names:
        shutil.copy2(os.path.join(installed.dir, name), os.path.join(own, name))
    with open(os.path.join(own, ".bakrun-installed"), "w") as out:
        out.write("123 45 bakrun\n")
    for name, body in USER_FILES.items():
        with open(os.path.join(own, name), "wb") as out:
            out.write(body)
    out, _ = installed.start(home)
    if not out.startswith("release 2 as %s/bakrun\n" % own):
        fail("the migrated directory did not run the installed program: %r" % out)
    check_links_to(installed, own)
    if os.path.lexists(os.path.join(own, ".bakrun-installed")):
        fail("the earlier launcher's record was left")
    for name, body in USER_FILES.items():
        if open(os.path.join(own, name), "rb").read() != body:
            fail("the migration changed the user's %s" % name)
    if sorted(os.listdir(own)) != sorted(set(installed.names) | set(USER_FILES)):
        fail("the migrated directory holds %s" % sorted(os.listdir(own)))


def hostile_links(work, installed, home):
    own = own_dir(home)
    victim = os.path.join(work, "victim")
    with open(victim, "w") as out:
        out.write("not yours\n")
    os.chmod(victim, 0o644)
    for name in installed.names:
        os.remove(os.path.join(own, name))
        os.symlink(victim, os.path.join(own, name))
    out, _ = installed.start(home)
    if not out.startswith("release 2"):
        fail("the start over planted links did not run the installed program: %r" % out)
    if open(victim).read() != "not yours\n" or stat.S_IMODE(os.stat(victim).st_mode) != 0o644:
        fail("the launcher wrote through a link in the user's directory")
    check_links_to(installed, own)

    # A directory in place of a program file stops the start with a message.
    os.remove(os.path.join(own, "bakrun.hlp"))
    os.mkdir(os.path.join(own, "bakrun.hlp"))
    os.mkdir(os.path.join(own, "bakrun.hlp", "inside"))
    _, err = installed.start(home, expect=1)
    if "bakrun.hlp" not in err:
        fail("a directory in place of a program file was not reported: %r" % err)
    shutil.rmtree(os.path.join(own, "bakrun.hlp"))
    if [n for n in os.listdir(own) if n.startswith(".bakrun-new")]:
        fail("temporary names left in the user's directory")


def unsafe_directories(work, installed, home):
    own = own_dir(home)
    os.chmod(own, 0o770)
    _, err = installed.start(home, expect=1)
    if "others may write" not in err:
        fail("a group-writable directory was used: %r" % err)
    os.chmod(own, 0o700)
    if os.getuid() == 0:  # only root can give a directory to someone else
        other = os.path.join(work, "other")
        os.makedirs(os.path.join(other, ".local", "share", "bakrun"))
        os.chown(os.path.join(other, ".local", "share", "bakrun"), 65534, 65534)
        _, err = installed.start(other, expect=1)
        if "belongs to another user" not in err:
            fail("another user's directory was used: %r" % err)
    else:
        print("note: not root, the other owner's directory is not tried")


def running_old_copy_is_left_alone(work, installed):
    home = os.path.join(work, "dora")
    own = own_dir(home)
    os.makedirs(own, mode=0o700)
    with open(os.path.join(own, "bakrun"), "w") as out:
        out.write('#!/bin/sh\necho "old copy as $0"\n')
    os.chmod(os.path.join(own, "bakrun"), 0o755)
    with open(os.path.join(own, "bakrun")) as program:
        fcntl.flock(program, fcntl.LOCK_EX | fcntl.LOCK_NB)  # as a running copy holds it
        out, _ = installed.start(home)
        if out != "old copy as %s/bakrun\n" % own or os.path.islink(os.path.join(own, "bakrun")):
            fail("the copy was replaced while it ran: %r" % out)
    out, _ = installed.start(home)
    if not out.startswith("release 2 as"):
        fail("the links did not follow once the copy had ended: %r" % out)
    check_links_to(installed, own)


# A timer's run: bakrun@.service hands the launcher its instance (%i), escaped as
# systemd escapes unit names. Files that exist are made first: "files" in the user's
# program directory, "paths" under the work directory (named here from its root).
TIMER_CASES = [
    {"instance": "weekly.cfg", "files": ["weekly.cfg"], "schedule": "weekly.cfg"},
    {"instance": "my-weekly.cfg", "files": ["my-weekly.cfg"], "paths": ["my/weekly.cfg"],
     "schedule": "my-weekly.cfg"},
    # Not there (yet): named as typed, so the message names the file the user meant.
    {"instance": "new-weekly.cfg", "schedule": "new-weekly.cfg"},
    # A space, as systemctl escapes it.
    {"instance": "my\\x20weekly.cfg", "files": ["my weekly.cfg"], "schedule": "my weekly.cfg"},
    # systemd-escape --path of a path with a dash in it.
    {"instance": "{work}-sched-my\\x2dweekly.cfg", "paths": ["sched/my-weekly.cfg"],
     "schedule": "{root}/sched/my-weekly.cfg"},
    # A name whose dashes a path could also explain: the program directory's file wins.
    {"instance": "{work}-sched-w.cfg", "files": ["{work}-sched-w.cfg"], "paths": ["sched/w.cfg"],
     "schedule": "{work}-sched-w.cfg"},
    {"instance": "--help", "schedule": "--help"},
]


def timer_instances(work, installed):
    home = os.path.join(work, "erin")
    os.makedirs(home)
    own = own_dir(home)
    installed.start(home)
    root = os.path.join(work, "timer")
    escaped_root = run(["systemd-escape", "--path", root], text=True).stdout.strip()
    for case in TIMER_CASES:
        shutil.rmtree(root, ignore_errors=True)
        fill = lambda text: text.format(work=escaped_root, root=root)  # noqa: E731
        for name in case.get("files", []):
            with open(os.path.join(own, fill(name)), "w") as out:
                out.write("C:\\etc\r\n")
        for path in case.get("paths", []):
            os.makedirs(os.path.dirname(os.path.join(root, path)), exist_ok=True)
            with open(os.path.join(root, path), "w") as out:
                out.write("C:\\etc\r\n")
        out, _ = installed.start(home, env_extra={"BAKRUN_UNIT_INSTANCE": fill(case["instance"])})
        expected = "release 2 as %s/bakrun\narg <-->\narg <%s>\n" % (own, fill(case["schedule"]))
        if out != expected:
            fail("the unit instance %r ran %r, not %r" % (case["instance"], out, expected))
        for name in case.get("files", []):
            os.remove(os.path.join(own, fill(name)))
    _, err = installed.start(home, ["extra"], env_extra={"BAKRUN_UNIT_INSTANCE": "weekly.cfg"}, expect=1)
    if "from the unit alone" not in err:
        fail("a timer's run with arguments was not refused: %r" % err)


def nothing_runs_once_removed(installed, home):
    own = own_dir(home)
    shutil.rmtree(installed.dir)
    for name in os.listdir(own):
        path = os.path.join(own, name)
        if os.path.exists(path) and (os.path.islink(path) or os.access(path, os.X_OK)):
            fail("%s still leads to a program after the removal" % path)
    try:
        run([os.path.join(own, "bakrun")], env={"PATH": os.environ["PATH"]}, timeout=30)
    except FileNotFoundError:
        return
    fail("the user's bakrun still ran after the removal")


def main():
    launcher, names = sys.argv[1], sys.argv[2].split()
    if "bakrun" not in names:
        fail("the program list %r holds no bakrun" % names)
    with tempfile.TemporaryDirectory() as work:
        installed = Installed(work, launcher, names)
        home = first_start(work, installed)
        upgrade_reaches_the_user(installed, home)
        copies_become_links(work, installed)
        hostile_links(work, installed, home)
        unsafe_directories(work, installed, home)
        running_old_copy_is_left_alone(work, installed)
        timer_instances(work, installed)
        nothing_runs_once_removed(installed, home)
    print("PASS")


if __name__ == "__main__":
    main()
