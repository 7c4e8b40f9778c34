"""What the off-site copy's end-to-end tests share: a real SFTP server (`rclone serve
sftp` on 127.0.0.1, a free port, the password in its environment, never on a command
line), optionally over a small tmpfs of its own; an rclone.conf for it made with
`rclone obscure`; a program directory set up for unattended runs with bakrun.ini; and
the program's run log read back."""
import os
import signal
import socket
import subprocess
import time

from e2e_support import copy_program_dir, dos, fail, run, write_settings


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def obscured(password):
    """rclone's obscured form of the password, given on standard input."""
    done = subprocess.run(["rclone", "obscure", "-"], input=password.encode() + b"\n",
                          capture_output=True, check=True)
    return done.stdout.decode().strip()


class SftpServer:
    """rclone serve sftp over `root` for the user "bakrun" and `password`. With
    `tmpfs_bytes` the root is a tmpfs of that size in a mount namespace of the server's
    own (made by unshare, as root or in a user namespace), gone with the server."""

    USER = "bakrun"

    def __init__(self, root, work, password, tmpfs_bytes=None):
        self.root = root
        self.work = work
        self.password = password
        self.tmpfs_bytes = tmpfs_bytes
        self.port = free_port()
        self.process = None
        os.makedirs(root, exist_ok=True)

    def start(self):
        env = dict(os.environ)
        env.update({"RCLONE_USER": self.USER, "RCLONE_PASS": self.password,
                    "XDG_CACHE_HOME": os.path.join(self.work, "server-cache"),
                    "RCLONE_CONFIG": os.path.join(self.work, "server-rclone.conf")})
        serve = ["rclone", "serve", "sftp", self.root, "--addr", "127.0.0.1:%d" % self.port]
        if self.tmpfs_bytes:
            namespace = ["unshare", "-m"] if os.getuid() == 0 else ["unshare", "-rm"]
            argv = namespace + ["sh", "-c", 'mount -t tmpfs -o size="$1" tmpfs "$2" && shift 2 && exec "$@"',
                                "sh", str(self.tmpfs_bytes), self.root] + serve
        else:
            argv = serve
        self.process = subprocess.Popen(argv, env=env, stdin=subprocess.DEVNULL,
                                        stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        deadline = time.time() + 30
        while time.time() < deadline:
            if self.process.poll() is not None:
                return False
            try:
                with socket.create_connection(("127.0.0.1", self.port), timeout=1):
                    return True
            except OSError:
                time.sleep(0.05)
        fail("the SFTP server did not listen within 30 s")

    def error_output(self):
        return self.process.stderr.read().decode("utf-8", "replace") if self.process else ""

    def kill(self):
        if self.process and self.process.poll() is None:
            self.process.send_signal(signal.SIGCONT)
            self.process.kill()
        if self.process:
            self.process.wait()

    def pause(self):
        self.process.send_signal(signal.SIGSTOP)

    def config(self, remote="backup", password=None):
        """The lines of an rclone.conf that reaches this server as `remote`."""
        return ("[%s]\ntype = sftp\nhost = 127.0.0.1\nport = %d\nuser = %s\npass = %s\n"
                % (remote, self.port, self.USER, obscured(password or self.password)))


def prepare(program_dir, work, data, keep, destination):
    """A program directory of its own, archiving `data` unattended, with bakrun.ini."""
    prog = os.path.join(work, "prog")
    copy_program_dir(program_dir, prog)
    write_settings(prog, {"kSlotArchiverDirectory": dos(prog) + "\\"})
    write_ini(prog, keep, destination)
    schedule = os.path.join(work, "nightly.cfg")
    with open(schedule, "wb") as out:
        out.write((dos(data) + "\r\n").encode())
    return prog, schedule


def write_ini(prog, keep, destination):
    """bakrun.ini as QSettings writes it: a backslash in a value is doubled."""
    with open(os.path.join(prog, "bakrun.ini"), "w", encoding="utf-8") as out:
        out.write("[offsite]\ndestination=%s\n\n[versions]\nkeep=%d\n" % (destination.replace("\\", "\\\\"), keep))


def backup(prog, schedule, env=None, timeout=300):
    """One unattended run: (exit status, standard error, seconds taken)."""
    started = time.time()
    done = run([os.path.join(prog, "bakrun"), schedule], env=env, timeout=timeout)
    return done.returncode, done.stderr.decode("utf-8", "replace"), time.time() - started


def log_lines(prog):
    path = os.path.join(prog, "bakrun.log")
    if not os.path.exists(path):
        return []
    return open(path, "rb").read().decode("utf-8", "replace").split("\r\n")[:-1]


def log_fields(line):
    return line.split(" | ", 3)


def read(path):
    with open(path, "rb") as f:
        return f.read()


def tree(root):
    """{relative path: bytes} of every file below root."""
    files = {}
    for directory, _, names in os.walk(root):
        for name in names:
            path = os.path.join(directory, name)
            files[os.path.relpath(path, root)] = read(path)
    return files


def change(data, run_number, extra=b""):
    with open(os.path.join(data, "report.txt"), "wb") as out:
        out.write(b"report of run %d\r\n" % run_number + extra)


def expect_same_set(prog, destination_root, name):
    """The destination holds the archive and exactly the program directory's versions
    of it, byte for byte, and nothing half-sent."""
    local = {name: read(os.path.join(prog, name))}
    versions = os.path.join(prog, "versions")
    if os.path.isdir(versions):
        for version in os.listdir(versions):
            local[os.path.join("versions", version)] = read(os.path.join(versions, version))
    there = tree(destination_root)
    if sorted(there) != sorted(local):
        fail("the destination holds %s, the program directory %s" % (sorted(there), sorted(local)))
    for rel, data in local.items():
        if there[rel] != data:
            fail("%s differs at the destination" % rel)


