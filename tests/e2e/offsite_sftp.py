#!/usr/bin/env python3
"""The off-site copy to a real SFTP server (rclone serve sftp on 127.0.0.1, reached
through an rclone.conf in the program directory whose password rclone obscured):

- keep=2, four runs of a changing directory into a destination directory that does not
  exist yet: every run has an `ok` line of its own for the copy, and the program
  directory and the server hold exactly the archive and the two states before it, byte
  for byte (the versions are the archives the earlier runs made);
- the server killed before a run, killed during an upload, and hung (SIGSTOP) during an
  upload: the run ends non-zero within two minutes, a `failed` line and standard error
  name the destination, the local archive is whole, and the server never holds a half
  file under the archive's name;
- a wrong password: a failed line, and neither password (plain or obscured) is in the
  log or on standard error;
- a full destination (the server over a 1 MiB tmpfs): a failed line, no file under the
  archive's name there, the local archive whole."""
import os
import sys
import tempfile
import threading
import time
import zipfile

from e2e_support import dos, fail
from offsite_support import (SftpServer, backup, change, expect_same_set, log_fields, log_lines,
                             obscured, prepare, read, tree, write_ini)

PASSWORD = "c0rrect horse; battery"
DESTINATION = "backup:srv/bakrun/nightly"
BOUND_SECONDS = 120 + 10  # the copy's bound, and the unattended run's closing timer


def archive_is_whole(path):
    with zipfile.ZipFile(path) as z:
        return z.testzip() is None


def expect_failed_copy(prog, data, status, err, seconds, what):
    print(what, "->", status, "in %.1f s" % seconds, err)
    if status == 0:
        fail("%s: the run passed for good" % what)
    if seconds > BOUND_SECONDS:
        fail("%s: the run took %.0f s" % (what, seconds))
    last = log_fields(log_lines(prog)[-1])
    if last[1] != "failed" or last[2] != dos(data) or "off-site copy to " + DESTINATION not in last[3]:
        fail("%s: the last log line is %r" % (what, last))
    if "off-site copy to " + DESTINATION + " failed" not in err:
        fail("%s: standard error does not name the destination" % what)
    if not archive_is_whole(os.path.join(prog, "data.zip")):
        fail("%s: the local archive is broken" % what)


def kill_when_partial_appears(server, partial, action):
    """Acts on the server as soon as the upload's partial file is there."""
    def watch():
        deadline = time.time() + 120
        while time.time() < deadline:
            if os.path.exists(partial) and os.path.getsize(partial) > 0:
                action()
                return
            time.sleep(0.005)
    thread = threading.Thread(target=watch)
    thread.start()
    return thread


def main():
    program_dir = sys.argv[1]
    with tempfile.TemporaryDirectory(prefix="bakrun-e2e-") as work:
        data = os.path.join(work, "data")
        os.makedirs(data)
        served = os.path.join(work, "served")
        server = SftpServer(served, work, PASSWORD)
        prog, schedule = prepare(program_dir, work, data, 2, DESTINATION)
        config = os.path.join(prog, "rclone.conf")
        with open(config, "w") as out:
            out.write(server.config())
        destination = os.path.join(served, "srv", "bakrun", "nightly")
        try:
            server.start()
            made = []
            for number in range(1, 5):
                change(data, number)
                status, err, seconds = backup(prog, schedule)
                print("run", number, status, "%.1f s" % seconds, err)
                if status != 0 or err:
                    fail("run %d failed" % number)
                made.append(read(os.path.join(prog, "data.zip")))
                last = log_fields(log_lines(prog)[-1])
                if last[1] != "ok" or not last[3].startswith("off-site copy to " + DESTINATION + ": data.zip"):
                    fail("run %d: the copy's log line is %r" % (number, last))
                expect_same_set(prog, destination, "data.zip")
            versions = sorted(os.listdir(os.path.join(prog, "versions")))
            if len(versions) != 2:
                fail("the program directory keeps %s" % versions)
            kept = [read(os.path.join(prog, "versions", v)) for v in versions]
            if kept != made[1:3]:
                fail("the versions kept are not the archives of runs 2 and 3")
            if "checked by md5" not in log_lines(prog)[-1]:
                fail("the copy was not checked by a hash: %s" % log_lines(prog)[-1])

            # Killed before the run.
            server.kill()
            change(data, 5)
            status, err, seconds = backup(prog, schedule)
            expect_failed_copy(prog, data, status, err, seconds, "server gone")
            if read(os.path.join(destination, "data.zip")) != made[3]:
                fail("server gone: the destination's archive changed")

            # Killed during the upload: a large archive, the kill at the first bytes.
            with open(os.path.join(data, "large.bin"), "wb") as out:
                out.write(os.urandom(150 << 20))
            server = SftpServer(served, work, PASSWORD)
            server.port = int(open(config).read().split("port = ")[1].split()[0])
            server.start()
            before = read(os.path.join(destination, "data.zip"))
            watcher = kill_when_partial_appears(server, os.path.join(destination, "data.zip.partial"), server.kill)
            status, err, seconds = backup(prog, schedule)
            watcher.join()
            expect_failed_copy(prog, data, status, err, seconds, "server killed during the upload")
            if read(os.path.join(destination, "data.zip")) != before:
                fail("killed during the upload: the destination's data.zip is not the last whole one")

            # Hung during the upload: the copy must end by its time-outs.
            server = SftpServer(served, work, PASSWORD)
            server.port = int(open(config).read().split("port = ")[1].split()[0])
            server.start()
            os.remove(os.path.join(destination, "data.zip.partial"))
            watcher = kill_when_partial_appears(server, os.path.join(destination, "data.zip.partial"), server.pause)
            status, err, seconds = backup(prog, schedule)
            watcher.join()
            server.kill()
            expect_failed_copy(prog, data, status, err, seconds, "server hung during the upload")
            if read(os.path.join(destination, "data.zip")) != before:
                fail("hung during the upload: the destination's data.zip is not the last whole one")
            os.remove(os.path.join(data, "large.bin"))

            # A wrong password.
            server = SftpServer(served, work, PASSWORD)
            server.port = int(open(config).read().split("port = ")[1].split()[0])
            server.start()
            with open(config, "w") as out:
                out.write(server.config(password="wrong " + PASSWORD))
            change(data, 8)
            status, err, seconds = backup(prog, schedule)
            expect_failed_copy(prog, data, status, err, seconds, "wrong password")
            log = read(os.path.join(prog, "bakrun.log")).decode("utf-8", "replace")
            for secret in (PASSWORD, obscured(PASSWORD), "wrong " + PASSWORD):
                if secret in log or secret in err:
                    fail("a password is in the log or on standard error")
            server.kill()

            # A full destination: 1 MiB of tmpfs, an archive of 3 MiB.
            full = SftpServer(os.path.join(work, "small"), work, PASSWORD, tmpfs_bytes=1 << 20)
            if not full.start():
                print("SKIP full destination: no tmpfs could be mounted:", full.error_output())
            else:
                with open(config, "w") as out:
                    out.write(full.config())
                with open(os.path.join(data, "incompressible.bin"), "wb") as out:
                    out.write(os.urandom(3 << 20))
                status, err, seconds = backup(prog, schedule)
                expect_failed_copy(prog, data, status, err, seconds, "full destination")
                listing = __import__("subprocess").run(
                    ["rclone", "--config", config, "lsf", "-R", DESTINATION], capture_output=True)
                names = listing.stdout.decode().split()
                print("the full destination holds", names)
                if "data.zip" in names:
                    fail("full destination: a file stands under the archive's name")
                full.kill()
        finally:
            server.kill()
    print("PASS")


if __name__ == "__main__":
    main()
