"""The installed bakrun launcher: the first start makes the user's own program directory
from the installed one, an upgrade replaces every program file that changed and keeps
the user's files, hostile links in the user's directory are replaced and never written
through, a directory others may write to is refused, and a running copy is not
upgraded under itself.

The installed programs are stand-ins: "bakrun" is a script that prints where it runs
and its arguments, so the launcher is tested alone; install_test.py runs the real one."""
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

    def release(self, version, only=None):
        """Writes the program files of a release (or only some of them)."""
        for name in (only or self.names):
            path = os.path.join(self.dir, name)
            if name == "bakrun":
                body = '#!/bin/sh\necho "release %s in $(dirname "$(readlink -f "$0")")"\n' \
                       'for a in "$@"; do echo "arg <$a>"; done\n' % version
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


def check_copy_of(installed, own):
    for name in installed.names:
        path = os.path.join(own, name)
        if os.path.islink(path) or not os.path.isfile(path):
            fail("%s is not a regular file" % path)
        if open(path, "rb").read() != open(os.path.join(installed.dir, name), "rb").read():
            fail("%s differs from the installed file" % path)
        if stat.S_IMODE(os.stat(path).st_mode) != stat.S_IMODE(os.stat(os.path.join(installed.dir, name)).st_mode):
            fail("%s has another mode than the installed file" % path)


def first_start(work, installed):
    home = os.path.join(work, "ann")
    os.makedirs(home)
    out, _ = installed.start(home, ["/home/ann/weekly one.cfg", "--", "--help"])
    own = own_dir(home)
    if out != "release 1 in %s\narg </home/ann/weekly one.cfg>\narg <-->\narg <--help>\n" % own:
        fail("the first start did not run the user's copy with the arguments unchanged: %r" % out)
    if stat.S_IMODE(os.stat(own).st_mode) != 0o700:
        fail("the user's program directory is not the user's alone")
    check_copy_of(installed, own)

    # XDG_DATA_HOME decides where, when it is absolute; a relative one is ignored.
    data = os.path.join(work, "xdg data")
    out, _ = installed.start(home, env_extra={"XDG_DATA_HOME": data})
    if out.splitlines()[0] != "release 1 in %s" % os.path.join(data, "bakrun"):
        fail("XDG_DATA_HOME was not followed: %r" % out)
    out, _ = installed.start(home, env_extra={"XDG_DATA_HOME": "relative/data"})
    if out.splitlines()[0] != "release 1 in %s" % own:
        fail("a relative XDG_DATA_HOME was not ignored: %r" % out)
    return home


def upgrade_keeps_user_files(work, installed, home):
    own = own_dir(home)
    for name, body in USER_FILES.items():
        with open(os.path.join(own, name), "wb") as out:
            out.write(body)
    # A start with nothing new rewrites nothing.
    inode = os.stat(os.path.join(own, "bakrun")).st_ino
    installed.start(home)
    if os.stat(os.path.join(own, "bakrun")).st_ino != inode:
        fail("a start without an upgrade replaced the program")

    # Several files change at once, one of them only in its contents, not its size.
    installed.release("2", only=[n for n in installed.names if n != installed.names[-1]])
    out, _ = installed.start(home)
    if not out.startswith("release 2 in %s\n" % own):
        fail("the upgrade did not run the new release: %r" % out)
    check_copy_of(installed, own)
    for name, body in USER_FILES.items():
        if open(os.path.join(own, name), "rb").read() != body:
            fail("the upgrade changed the user's %s" % name)
    leftovers = [n for n in os.listdir(own) if n.startswith(".bakrun-new")]
    if leftovers:
        fail("temporary files left: %s" % leftovers)

    # A program file the user deleted comes back.
    os.remove(os.path.join(own, installed.names[0]))
    installed.start(home)
    check_copy_of(installed, own)


def hostile_links(work, installed, home):
    own = own_dir(home)
    victim = os.path.join(work, "victim")
    with open(victim, "w") as out:
        out.write("not yours\n")
    os.chmod(victim, 0o644)
    for name in installed.names:
        os.remove(os.path.join(own, name))
        os.symlink(victim, os.path.join(own, name))
    os.remove(os.path.join(own, ".bakrun-installed"))
    os.symlink(victim, os.path.join(own, ".bakrun-installed"))
    installed.release("3")
    out, _ = installed.start(home)
    if not out.startswith("release 3"):
        fail("the upgrade over links did not run the new release: %r" % out)
    if open(victim).read() != "not yours\n" or stat.S_IMODE(os.stat(victim).st_mode) != 0o644:
        fail("the launcher wrote through a link in the user's directory")
    check_copy_of(installed, own)

    # A directory in place of a program file stops the start with a message.
    os.remove(os.path.join(own, "bakrun.hlp"))
    os.mkdir(os.path.join(own, "bakrun.hlp"))
    os.mkdir(os.path.join(own, "bakrun.hlp", "inside"))
    installed.release("4")
    _, err = installed.start(home, expect=1)
    if "bakrun.hlp" not in err:
        fail("a directory in place of a program file was not reported: %r" % err)
    shutil.rmtree(os.path.join(own, "bakrun.hlp"))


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


def running_copy_is_not_upgraded(work, installed, home):
    own = own_dir(home)
    installed.start(home)  # up to date with release 4
    with open(os.path.join(own, "bakrun")) as program:
        fcntl.flock(program, fcntl.LOCK_EX | fcntl.LOCK_NB)  # as a running Bakrun holds it
        installed.release("5")
        out, _ = installed.start(home)
        if not out.startswith("release 4"):
            fail("the program was replaced while a copy ran: %r" % out)
    out, _ = installed.start(home)
    if not out.startswith("release 5"):
        fail("the upgrade did not follow once the copy had ended: %r" % out)


def main():
    launcher, names = sys.argv[1], sys.argv[2].split()
    if "bakrun" not in names:
        fail("the program list %r holds no bakrun" % names)
    with tempfile.TemporaryDirectory() as work:
        installed = Installed(work, launcher, names)
        home = first_start(work, installed)
        upgrade_keeps_user_files(work, installed, home)
        hostile_links(work, installed, home)
        unsafe_directories(work, installed, home)
        running_copy_is_not_upgraded(work, installed, home)
    print("PASS")


if __name__ == "__main__":
    main()
