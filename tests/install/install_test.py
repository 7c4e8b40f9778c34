"""cmake --install into a temporary prefix, checked file by file: the stripped program
directory under lib/bakrun, the launcher, the desktop entry, the icons, the AppStream
metainfo, the man pages and the systemd user units, each through its validator where
that is installed (a missing one is named and skipped). Then the installed launcher
runs a real schedule unattended from the user's own program directory of links, on a
home mounted noexec (as root, in a mount namespace of its own), and once the installed
files are removed nothing in that directory runs."""
import gzip
import os
import shutil
import stat
import struct
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "e2e"))
from e2e_support import dos, environment, fail, run, write_settings  # noqa: E402

PROGRAMS = ["PKZIP.EXE", "bakrun", "dossession", "notify-desktop", "winhelp.exe"]
DATA = ["bakrun.hlp", "bakrun.pif"]
APP_ID = "io.github.bakrun.bakrun"
ICON_SIZES = [16, 22, 24, 32, 48, 64, 128, 256]


def expected_files(with_pkunzip):
    programs = PROGRAMS + (["PKUNZIP.EXE"] if with_pkunzip else [])
    files = {"bin/bakrun": 0o755}
    files.update({"lib/bakrun/" + p: 0o755 for p in programs})
    files.update({"lib/bakrun/" + d: 0o644 for d in DATA})
    files["share/applications/%s.desktop" % APP_ID] = 0o644
    files["share/metainfo/%s.metainfo.xml" % APP_ID] = 0o644
    files.update({"share/icons/hicolor/%dx%d/apps/bakrun.png" % (s, s): 0o644 for s in ICON_SIZES})
    pages = ["bakrun", "PKZIP.EXE"] + (["PKUNZIP.EXE"] if with_pkunzip else [])
    files.update({"share/man/man1/%s.1.gz" % p: 0o644 for p in pages})
    files["share/doc/bakrun/copyright"] = 0o644
    files["lib/systemd/user/bakrun@.service"] = 0o644
    files["lib/systemd/user/bakrun@.timer"] = 0o644
    return files, programs, pages


def run_tool(tool, args, env=None):
    """Runs a validator; None when it is not installed."""
    if shutil.which(tool) is None:
        print("note: %s is not installed; its check is skipped" % tool)
        return None
    return run([tool] + args, env=env, timeout=60)


def check_tree(prefix, files):
    found = {}
    for root, _, names in os.walk(prefix):
        for name in names:
            path = os.path.join(root, name)
            found[os.path.relpath(path, prefix)] = stat.S_IMODE(os.lstat(path).st_mode)
    if sorted(found) != sorted(files):
        fail("installed files differ: missing %s, extra %s" % (
            sorted(set(files) - set(found)), sorted(set(found) - set(files))))
    for path, mode in files.items():
        if found[path] != mode:
            fail("%s has mode %o, not %o" % (path, found[path], mode))


def check_programs(prefix, build_dir, programs):
    for name in programs:
        path = os.path.join(prefix, "lib/bakrun", name)
        with open(path, "rb") as f:
            if f.read(4) != b"\x7fELF":
                fail("%s is not a program" % path)
        sections = run(["readelf", "-S", "-W", path], text=True).stdout
        if ".symtab" in sections or ".debug_info" in sections:
            fail("%s is not stripped" % path)
    for name in DATA:
        installed = open(os.path.join(prefix, "lib/bakrun", name), "rb").read()
        if installed != open(os.path.join(build_dir, "bakrun", name), "rb").read():
            fail("%s differs from the build's program directory" % name)


def check_icons(prefix):
    for size in ICON_SIZES:
        with open(os.path.join(prefix, "share/icons/hicolor/%dx%d/apps/bakrun.png" % (size, size)), "rb") as f:
            head = f.read(24)
        if head[:8] != b"\x89PNG\r\n\x1a\n" or struct.unpack(">II", head[16:24]) != (size, size):
            fail("the %d pixel icon is not a %dx%d PNG" % (size, size, size))


def check_desktop_and_metainfo(prefix):
    desktop = os.path.join(prefix, "share/applications/%s.desktop" % APP_ID)
    text = open(desktop).read()
    # StartupWMClass is the class of the window on X11 (the application name bakrun
    # sets); the window names the desktop id on Wayland (setDesktopFileName).
    for line in ("Exec=bakrun", "Icon=bakrun", "Type=Application", "StartupWMClass=bakrun"):
        if line + "\n" not in text:
            fail("the desktop entry lacks %s" % line)
    result = run_tool("desktop-file-validate", [desktop])
    if result is not None and (result.returncode != 0 or result.stdout.strip()):
        fail("desktop-file-validate: %s" % result.stdout.decode())
    metainfo = os.path.join(prefix, "share/metainfo/%s.metainfo.xml" % APP_ID)
    if "<launchable type=\"desktop-id\">%s.desktop</launchable>" % APP_ID not in open(metainfo).read():
        fail("the metainfo does not name the desktop entry")
    result = run_tool("appstreamcli", ["validate", "--no-net", metainfo])
    if result is not None and result.returncode != 0:
        fail("appstreamcli validate: %s" % result.stdout.decode())


def check_man_pages(prefix, pages):
    for page in pages:
        path = os.path.join(prefix, "share/man/man1/%s.1.gz" % page)
        with gzip.open(path, "rt") as f:
            text = f.read()
        if not text.startswith(".TH") or ".SH SYNOPSIS" not in text or ".SH DESCRIPTION" not in text:
            fail("%s is not a man page" % path)
        env = dict(os.environ, LC_ALL="C.UTF-8", MANWIDTH="80")
        result = run_tool("man", ["--warnings", "-E", "UTF-8", "-l", "-Tutf8", "-Z", path], env=env)
        if result is not None and (result.returncode != 0 or result.stderr):
            fail("man %s: %s" % (page, result.stderr.decode()))


def check_units(prefix):
    service = open(os.path.join(prefix, "lib/systemd/user/bakrun@.service")).read()
    if "ExecStart=%s\n" % os.path.join(prefix, "bin/bakrun") not in service or \
            "Environment=BAKRUN_UNIT_INSTANCE=%i\n" not in service:
        fail("the service does not hand its instance to the installed launcher: %s" % service)
    if "RestartForceExitStatus=75\n" not in service:
        fail("the service does not try a refused run again")
    timer = open(os.path.join(prefix, "lib/systemd/user/bakrun@.timer")).read()
    if "Persistent=true\n" not in timer:
        fail("the timer does not catch up on missed runs")
    units = [os.path.join(prefix, "lib/systemd/user", u) for u in ("bakrun@.service", "bakrun@.timer")]
    result = run_tool("systemd-analyze", ["verify"] + units,
                      env=dict(os.environ, MANPATH=os.path.join(prefix, "share/man")))
    if result is not None and result.returncode != 0:
        fail("systemd-analyze verify: %s %s" % (result.stdout.decode(), result.stderr.decode()))


def run_installed(work, prefix, home):
    """The installed launcher, as a new user: --version, then a real unattended run from
    the user's program directory, which holds links to the installed programs and no
    program of its own; once the installed files are gone, nothing there runs."""
    env = environment()
    env.pop("XDG_DATA_HOME", None)
    env["HOME"] = home
    launcher = os.path.join(prefix, "bin/bakrun")
    version = run([launcher, "--version"], env=env, timeout=30)
    if version.returncode != 0 or version.stdout != b"bakrun (Bakrun) 2.30\n":
        fail("installed bakrun --version: %d %r %r" % (version.returncode, version.stdout, version.stderr))
    own = os.path.join(home, ".local/share/bakrun")
    if os.readlink(os.path.join(own, "PKZIP.EXE")) != os.path.join(prefix, "lib/bakrun/PKZIP.EXE"):
        fail("the first start made no link to the installed archiver")

    data = os.path.join(work, "data", "letters")
    os.makedirs(data)
    with open(os.path.join(data, "letter.txt"), "w") as f:
        f.write("Dear Ann,\n" * 100)
    write_settings(own, {"kSlotArchiverDirectory": dos(own) + "\\"})
    schedule = os.path.join(work, "weekly.cfg")
    with open(schedule, "wb") as f:
        f.write((dos(data) + "\r\n").encode())
    result = run([launcher, schedule], env=env, timeout=120)
    if result.returncode != 0:
        fail("the unattended run ended with %d: %s" % (result.returncode, result.stderr.decode()))
    archive = os.path.join(own, "letters.zip")
    listing = run(["unzip", "-Z1", archive], text=True)
    if sorted(listing.stdout.split()) != ["bakrun.trk", "letter.txt"]:
        fail("the archive holds %r" % listing.stdout)
    if any(n.endswith(".zip") for n in os.listdir(os.path.join(prefix, "lib/bakrun"))):
        fail("the run wrote into the installed program directory")
    for name in os.listdir(own):
        path = os.path.join(own, name)
        if not os.path.islink(path) and stat.S_IMODE(os.stat(path).st_mode) & 0o111:
            fail("the user's directory holds a program: %s" % name)

    shutil.rmtree(os.path.join(prefix, "lib/bakrun"))
    for name in os.listdir(own):
        path = os.path.join(own, name)
        if os.path.exists(path) and os.access(path, os.X_OK):
            fail("%s still runs once the installed files are gone" % path)


def run_on_a_noexec_home(work, prefix):
    """In a mount namespace of its own (it ends with this process), the home is a file
    system mounted noexec, where no program of the user's could start."""
    home = os.path.join(work, "home", "ann")
    os.makedirs(home)
    mount = run(["mount", "-t", "tmpfs", "-o", "noexec,nosuid,mode=0755", "tmpfs", home])
    if mount.returncode != 0:
        fail("cannot mount a noexec home: %s" % mount.stderr.decode())
    probe = os.path.join(home, "probe")
    shutil.copy("/bin/true", probe)
    try:
        run([probe])
        fail("the home is not mounted noexec")
    except PermissionError:
        pass
    os.remove(probe)
    run_installed(work, prefix, home)


def main():
    if sys.argv[1] == "--noexec-home":
        run_on_a_noexec_home(sys.argv[2], sys.argv[3])
        print("PASS")
        return
    build_dir = sys.argv[1]
    with_pkunzip = os.path.exists(os.path.join(build_dir, "bakrun", "PKUNZIP.EXE"))
    with tempfile.TemporaryDirectory() as work:
        prefix = os.path.join(work, "prefix")
        result = run(["cmake", "--install", build_dir, "--prefix", prefix, "--strip"], timeout=120)
        if result.returncode != 0:
            fail("cmake --install failed: %s" % result.stderr.decode())
        files, programs, pages = expected_files(with_pkunzip)
        check_tree(prefix, files)
        check_programs(prefix, build_dir, programs)
        check_icons(prefix)
        check_desktop_and_metainfo(prefix)
        check_man_pages(prefix, pages)
        check_units(prefix)
        if os.getuid() == 0 and shutil.which("unshare"):
            result = run(["unshare", "--mount", "--propagation", "private", sys.executable,
                          os.path.abspath(__file__), "--noexec-home", work, prefix], timeout=180)
            sys.stdout.write(result.stdout.decode())
            if result.returncode != 0:
                fail("the run on a noexec home failed: %s" % result.stderr.decode())
        else:
            print("note: not root, the home is not mounted noexec")
            home = os.path.join(work, "home", "ann")
            os.makedirs(home)
            run_installed(work, prefix, home)
    print("PASS")


if __name__ == "__main__":
    main()
