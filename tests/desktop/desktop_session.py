"""A private desktop for the tests: Xvfb, openbox on it, and on request a D-Bus session
bus with the assistive-technology bus; every process it starts ends with it.

    with DesktopSession(tmp, accessibility=True) as desktop:
        program = desktop.start(["bakrun"], cwd=...)
        window = desktop.wait_for_new_window(before)
        frame = desktop.frame_of(window)

A machine without Xvfb, or where it cannot start, is no failure of the program: the
session raises NoDisplay and the test ends with SKIP (exit status 77) and a note.
"""
import dataclasses
import os
import re
import shutil
import signal
import subprocess
import sys
import time

SKIP = 77
SCREEN = (1024, 768)


class NoDisplay(Exception):
    pass


@dataclasses.dataclass(frozen=True)
class Frame:
    """A window as the window manager shows it: its frame's place and size, and the
    frame's extents around the client area (left, right, top, bottom)."""
    x: int
    y: int
    width: int
    height: int
    extents: tuple

    def centre_offset(self, screen=SCREEN):
        """How far the frame's centre lies from the screen's, in pixels (x, y)."""
        return (self.x + self.width / 2 - screen[0] / 2, self.y + self.height / 2 - screen[1] / 2)

    def __str__(self):
        return f"{self.width}x{self.height}+{self.x}+{self.y}"


def skip(note):
    print(f"SKIP: {note}")
    sys.exit(SKIP)


class DesktopSession:
    def __init__(self, directory, accessibility=False):
        self.directory = directory
        self.accessibility = accessibility
        self.processes = []  # ours, in the order started; ended in reverse
        self.env = {}

    # --- the session -------------------------------------------------------------------

    def __enter__(self):
        try:
            self._start()
        except BaseException:
            self.close()
            raise
        return self

    def __exit__(self, *exc):
        self.close()

    def _log(self, name):
        return open(os.path.join(self.directory, name + ".log"), "wb")

    def _start(self):
        if not shutil.which("Xvfb"):
            raise NoDisplay("Xvfb is not installed (scripts/install-deps.sh installs it)")
        home = os.path.join(self.directory, "home")
        runtime = os.path.join(self.directory, "runtime")
        os.makedirs(home, exist_ok=True)
        os.makedirs(runtime, mode=0o700, exist_ok=True)
        env = {k: v for k, v in os.environ.items()
               if k not in ("DISPLAY", "WAYLAND_DISPLAY", "DBUS_SESSION_BUS_ADDRESS",
                            "AT_SPI_BUS_ADDRESS", "QT_QPA_PLATFORM", "XDG_CONFIG_HOME")}
        env.update(HOME=home, XDG_RUNTIME_DIR=runtime, QT_QPA_PLATFORM="xcb",
                   LANG="C.UTF-8", LC_ALL="C.UTF-8")
        self.env = env

        # Xvfb picks a free display and writes its number once it accepts clients.
        read_end, write_end = os.pipe()
        xvfb = self._spawn("xvfb", ["Xvfb", "-displayfd", str(write_end), "-nolisten", "tcp",
                                    "-screen", "0", f"{SCREEN[0]}x{SCREEN[1]}x24"],
                           pass_fds=(write_end,))
        os.close(write_end)
        number = self._read_line(read_end, xvfb, 15)
        os.close(read_end)
        if not number:
            raise NoDisplay("Xvfb did not start: " + self._tail("xvfb"))
        env["DISPLAY"] = ":" + number

        if self.accessibility:
            self._start_buses()
        wm = self._spawn("openbox", ["openbox", "--sm-disable"])
        self._wait(lambda: "window id" in self.x(["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"]),
                   10, "openbox did not take the screen: " + self._tail("openbox"), wm)

    def _start_buses(self):
        read_end, write_end = os.pipe()
        bus = self._spawn("dbus", ["dbus-daemon", "--session", "--nofork", "--nopidfile",
                                   "--print-address=" + str(write_end)], pass_fds=(write_end,))
        os.close(write_end)
        address = self._read_line(read_end, bus, 10)
        os.close(read_end)
        if not address:
            raise RuntimeError("dbus-daemon did not start: " + self._tail("dbus"))
        self.env["DBUS_SESSION_BUS_ADDRESS"] = address
        # The launcher starts the accessibility bus and its registry, and answers
        # org.a11y.Bus on the session bus, where Qt and pyatspi look for it.
        launcher = "/usr/libexec/at-spi-bus-launcher"
        if not os.path.exists(launcher):
            raise RuntimeError("at-spi2-core is not installed (scripts/install-deps.sh)")
        self._spawn("at-spi", [launcher, "--launch-immediately"])
        self.env["QT_LINUX_ACCESSIBILITY_ALWAYS_ON"] = "1"

    def close(self):
        for process in reversed(self.processes):
            self.end(process)
        self.processes.clear()

    def end(self, process, grace=5):
        if process.poll() is not None:
            return process.returncode
        process.send_signal(signal.SIGTERM)
        try:
            return process.wait(grace)
        except subprocess.TimeoutExpired:
            process.kill()
            return process.wait()

    def _spawn(self, name, argv, **kwargs):
        process = subprocess.Popen(argv, env=self.env or None, stdin=subprocess.DEVNULL,
                                   stdout=self._log(name), stderr=subprocess.STDOUT, **kwargs)
        self.processes.append(process)
        return process

    def _tail(self, name):
        try:
            with open(os.path.join(self.directory, name + ".log"), errors="replace") as log:
                return log.read()[-2000:] or "(nothing said)"
        except OSError:
            return "(no log)"

    def _read_line(self, fd, process, timeout):
        data = b""
        end = time.monotonic() + timeout
        os.set_blocking(fd, False)
        while time.monotonic() < end and b"\n" not in data:
            try:
                chunk = os.read(fd, 256)
            except BlockingIOError:
                chunk = None
            if chunk:
                data += chunk
            elif chunk == b"" or process.poll() is not None:
                break
            else:
                time.sleep(0.02)
        return data.decode().strip()

    def _wait(self, ready, timeout, failure, process=None):
        end = time.monotonic() + timeout
        while time.monotonic() < end:
            if ready():
                return
            if process is not None and process.poll() is not None:
                break
            time.sleep(0.05)
        raise AssertionError(failure)

    # --- programs and windows ----------------------------------------------------------

    def start(self, argv, name="program", cwd=None, stdin=subprocess.DEVNULL,
              stdout=None):
        """Starts a program on the desktop; it ends with the session at the latest."""
        process = subprocess.Popen(argv, env=self.env, cwd=cwd, stdin=stdin,
                                   stdout=stdout if stdout is not None else self._log(name),
                                   stderr=self._log(name + ".err"))
        self.processes.append(process)
        return process

    def x(self, argv):
        return subprocess.run(argv, env=self.env, capture_output=True, text=True,
                              timeout=10).stdout

    def windows(self):
        """The windows the window manager manages now (ids)."""
        out = self.x(["xprop", "-root", "_NET_CLIENT_LIST"])
        return set(int(w, 16) for w in re.findall(r"0x[0-9a-f]+", out))

    def wait_for_new_window(self, before, timeout=15, process=None, title=None):
        """A window that was not there before (with this title, when one is given)."""
        found = []

        def appeared():
            found[:] = [w for w in sorted(self.windows() - before)
                        if title is None or self.title_of(w) == title]
            return bool(found)
        self._wait(appeared, timeout, f"no new window {title or ''} appeared", process)
        return found[0]

    def wait_until_gone(self, window, timeout=10):
        self._wait(lambda: window not in self.windows(), timeout, f"window {window:#x} stayed")

    def title_of(self, window):
        out = self.x(["xprop", "-id", hex(window), "_NET_WM_NAME"])
        match = re.search(r'= "(.*)"', out)
        return match.group(1) if match else ""

    def pid_of(self, window):
        out = self.x(["xprop", "-id", hex(window), "_NET_WM_PID"])
        match = re.search(r"= (\d+)", out)
        return int(match.group(1)) if match else None

    def _frame_now(self, window):
        extents = self.x(["xprop", "-id", hex(window), "_NET_FRAME_EXTENTS"])
        numbers = re.findall(r"\d+", extents.split("=", 1)[1]) if "=" in extents else []
        info = self.x(["xwininfo", "-id", hex(window)])
        if len(numbers) != 4 or "IsViewable" not in info:
            return None
        left, right, top, bottom = map(int, numbers)

        def field(name):
            return int(re.search(name + r":\s+(-?\d+)", info).group(1))
        return Frame(field("Absolute upper-left X") - left, field("Absolute upper-left Y") - top,
                     field("Width") + left + right, field("Height") + top + bottom,
                     (left, right, top, bottom))

    def frame_of(self, window, timeout=10):
        """The window's frame once the window manager has framed it and it has stood
        still for a moment (a program may move its window once it sees the frame)."""
        end = time.monotonic() + timeout
        last, still_since = None, None
        while time.monotonic() < end:
            frame = self._frame_now(window)
            if frame is not None and frame == last:
                if time.monotonic() - still_since >= 0.4:
                    return frame
            else:
                last, still_since = frame, time.monotonic()
            time.sleep(0.05)
        raise AssertionError(f"window {window:#x} was not framed and still (last {last})")

    def activate(self, window):
        self.x(["xdotool", "windowactivate", "--sync", str(window)])

    def click(self, x, y, count=1):
        """Clicks the left button at a place of the screen."""
        subprocess.run(["xdotool", "mousemove", str(x), str(y), "click", "--repeat", str(count),
                        "--delay", "60", "1"], env=self.env, check=True, timeout=10)

    def keys(self, *keys):
        """Presses keys (xdotool names) on the window that has the focus."""
        subprocess.run(["xdotool", "key", "--delay", "80", *keys], env=self.env, check=True,
                       timeout=10)
