"""--help and --version on every program of the program directory, as a table: both answer
at once on standard output with exit status 0, write nothing on standard error and leave
no file behind; errors go to standard error. For bakrun only the two exact words are
options: every other command line is a schedule's path."""
import os
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "e2e"))
from e2e_support import copy_program_dir, fail, run, start, write_settings  # noqa: E402

PROGRAMS = [
    {"file": "bakrun", "usage": "Usage: bakrun [SCHEDULE]"},
    {"file": "PKZIP.EXE", "usage": "Usage: PKZIP [options] zipfile"},
    {"file": "PKUNZIP.EXE", "usage": "Usage: PKUNZIP", "optional": True},
    {"file": "dossession", "usage": "Usage: dossession [--style=1|2] [--quiet] [--pause-timeout=SECONDS] PIF"},
    {"file": "winhelp.exe", "usage": "Usage: winhelp.exe FILE"},
    {"file": "notify-desktop", "usage": "Usage: notify-desktop APP ICON SUMMARY BODY"},
]

# Wrong command lines: the message on standard error, nothing on standard output.
ERRORS = [
    {"file": "PKZIP.EXE", "args": ["--helpme"], "status": 16, "says": "Invalid option"},
    {"file": "dossession", "args": ["--version", "x.pif"], "status": 2, "says": "unexpected argument"},
    {"file": "winhelp.exe", "args": ["C:\\no\\such\\bakrun.hlp"], "status": 1, "says": "cannot be shown"},
    {"file": "notify-desktop", "args": ["Bakrun", "bakrun", "only a summary"], "status": 2,
     "says": "Usage: notify-desktop"},
]


def run_program(prog, name, args, timeout=30):
    return run([os.path.join(prog, name)] + args, cwd=prog, timeout=timeout)


def main():
    program_dir = sys.argv[1]
    with tempfile.TemporaryDirectory() as work:
        prog = os.path.join(work, "prog")
        copy_program_dir(program_dir, prog)
        before = sorted(os.listdir(prog))
        for program in PROGRAMS:
            name = program["file"]
            if not os.path.exists(os.path.join(prog, name)):
                if program.get("optional"):
                    print("note: %s is not built yet; skipped" % name)
                    continue
                fail("%s is missing from the program directory" % name)
            for option, expected in (("--help", program["usage"]), ("--version", name + " (Bakrun) 2.30\n")):
                result = run_program(prog, name, [option])
                out = result.stdout.decode()
                if result.returncode != 0:
                    fail("%s %s exited %d" % (name, option, result.returncode))
                if not out.startswith(expected):
                    fail("%s %s printed %r" % (name, option, out[:80]))
                if result.stderr:
                    fail("%s %s wrote on standard error: %r" % (name, option, result.stderr))
            if sorted(os.listdir(prog)) != before:
                fail("%s --help or --version left files: %s" % (name, sorted(set(os.listdir(prog)) - set(before))))

        for case in ERRORS:
            result = run_program(prog, case["file"], case["args"])
            if result.returncode != case["status"] or case["says"] not in result.stderr.decode() or result.stdout:
                fail("%s %s: status %d, out %r, err %r" % (case["file"], case["args"], result.returncode,
                                                         result.stdout, result.stderr))

        # For bakrun, anything but the two words alone is the schedule's path. The
        # settings name an archiver, so only the unreadable schedule is reported. Each
        # run closes five seconds after its end, so they run side by side, each in a
        # program directory of its own (one copy runs per directory).
        cases = [(["--", "--help"], "--help"), (["--help", "now"], "--help now"),
                 (["-h"], "-h"), (["--", "--version"], "--version")]
        runs = []
        for number, (args, path) in enumerate(cases):
            own = os.path.join(work, "prog%d" % number)
            copy_program_dir(program_dir, own)
            write_settings(own, {"kSlotArchiverDirectory": "C:" + own.replace("/", "\\") + "\\"})
            runs.append((args, path, start([os.path.join(own, "bakrun")] + args, cwd=own,
                                           stdout=subprocess.PIPE)))
        for args, path, process in runs:
            out, err = process.communicate(timeout=60)
            err = err.decode()
            if process.returncode != 1 or out.startswith(b"Usage") or path not in err:
                fail("bakrun %s was not taken as the schedule %r: %d %r" % (args, path, process.returncode, err))
    print("PASS")


if __name__ == "__main__":
    main()
