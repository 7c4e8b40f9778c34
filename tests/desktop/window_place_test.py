#!/usr/bin/env python3
"""Where the window manager shows Bakrun's windows: openbox on Xvfb, the real programs.

    window_place_test.py PROGRAM_DIRECTORY MESSAGE_BOX_PROBE

Each window's frame, as the window manager placed it, must stand in the middle of the
screen: the main window, the message box of a refused second start (no window of its
own program is open), a message box of the main window (Help > Backup log with no log
yet), the picker and the box it asks a new directory's name in, the help viewer (Help >
Index), and message boxes shown alone. A box also makes
room for its title: the title bar of a narrow box shows the whole program title, pixel
for pixel as a wide box shows it. Exit status 0 when all holds, 77 (skipped) without an
X server.
"""
import collections
import os
import signal
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from desktop_session import DesktopSession, NoDisplay, skip  # noqa: E402

# Halves are rounded down, and the window manager may add an odd frame pixel.
TOLERANCE = 2
failures = []


def check(condition, what):
    print(("ok   " if condition else "FAIL ") + what)
    if not condition:
        failures.append(what)


def check_centred(desktop, window, what):
    frame = desktop.frame_of(window)
    dx, dy = frame.centre_offset()
    check(abs(dx) <= TOLERANCE and abs(dy) <= TOLERANCE,
          f"{what} is centred: frame {frame}, centre off by {dx:+.1f}, {dy:+.1f} px")
    return frame


def program_directory_of_links(programs, directory):
    """A program directory as an installed Bakrun gives each user: links to the programs,
    the user's own settings file, with the archiver directory set so that no picker asks."""
    os.makedirs(directory)
    for name in os.listdir(programs):
        os.symlink(os.path.join(programs, name), os.path.join(directory, name))
    dos = "C:" + directory.replace("/", "\\") + "\\"
    slots = [""] * 21
    slots[16] = dos
    with open(os.path.join(directory, "bakrun.fil"), "w", newline="") as settings:
        settings.write(".main\r\n" + "".join(value + "\r\n" for value in slots))


# --- the title bar in pixels ----------------------------------------------------------

def read_ppm(path):
    with open(path, "rb") as picture:
        data = picture.read()
    fields, position = [], 0
    while len(fields) < 4:  # magic, width, height, maximum
        while data[position:position + 1].isspace():
            position += 1
        end = position
        while not data[end:end + 1].isspace():
            end += 1
        fields.append(data[position:end])
        position = end
    position += 1
    assert fields[0] == b"P6" and fields[3] == b"255", "not an 8-bit PPM picture"
    return int(fields[1]), int(fields[2]), data[position:]


def title_ink(picture, frame):
    """The title bar's ink (text, icon and buttons) as rows of booleans: each row's most
    common colour is the bar's, anything far from it is ink."""
    width, _, pixels = picture
    rows = []
    for y in range(frame.y + 2, frame.y + frame.extents[2] - 2):
        start = (y * width + frame.x + 1) * 3
        row = [tuple(pixels[i:i + 3]) for i in range(start, start + (frame.width - 2) * 3, 3)]
        background = collections.Counter(row).most_common(1)[0][0]
        rows.append([sum(abs(a - b) for a, b in zip(p, background)) > 96 for p in row])
    return rows


def title_template(ink):
    """The columns of the ink group nearest the bar's middle: the centred title."""
    columns = [any(row[x] for row in ink) for x in range(len(ink[0]))]
    groups, start, gap = [], None, 0
    for x, inked in enumerate(columns + [False] * 4):
        if inked:
            start = x if start is None else start
            gap = 0
        elif start is not None:
            gap += 1
            if gap > 3:
                groups.append((start, x - gap + 1))
                start, gap = None, 0
    middle = len(columns) / 2
    first, last = min(groups, key=lambda g: abs((g[0] + g[1]) / 2 - middle))
    return [row[first:last] for row in ink]


def shows_template(ink, template):
    """Whether the template's ink stands somewhere in the bar, pixel for pixel (a few
    pixels of difference allowed for antialiasing)."""
    width = len(template[0])
    wanted = sum(map(sum, template))
    for offset in range(len(ink[0]) - width + 1):
        hit = extra = 0
        for row, mask in zip(ink, template):
            for a, b in zip(row[offset:offset + width], mask):
                hit += a and b
                extra += a and not b
        if wanted and hit / (wanted + extra) >= 0.9:
            return True
    return False


# --- the cases ------------------------------------------------------------------------

def real_program(desktop, programs, temp):
    directory = os.path.join(temp, "prog")
    program_directory_of_links(programs, directory)
    bakrun = desktop.start([os.path.join(directory, "bakrun")], "bakrun", cwd=directory)
    main = desktop.wait_for_new_window(set(), process=bakrun)
    check_centred(desktop, main, "the main window")

    before = desktop.windows()
    second = desktop.start([os.path.join(directory, "bakrun")], "second", cwd=directory)
    refusal = desktop.wait_for_new_window(before, process=second)
    check_centred(desktop, refusal, "the box of a refused second start")
    desktop.activate(refusal)
    desktop.keys("Return")
    check(second.wait(10) == 1, "the refused second start ends with status 1")

    desktop.activate(main)
    before = desktop.windows()
    desktop.keys("alt+h", "l")
    box = desktop.wait_for_new_window(before)
    check_centred(desktop, box, "the main window's box (Help > Backup log, no log yet)")
    desktop.keys("Return")
    desktop.wait_until_gone(box)

    # "a&dd" opens the picker for a directory; its "MkDir" asks for the new directory's
    # name in a box owned by the picker. The button stands at 76, 264 in the picker's
    # client area, 53 x 21 pixels (1140, 3960, 795, 315 twips).
    desktop.activate(main)
    before = desktop.windows()
    desktop.keys("alt+d")
    picker = desktop.wait_for_new_window(before)
    frame = check_centred(desktop, picker, "the picker")
    before = desktop.windows()
    desktop.click(frame.x + frame.extents[0] + 76 + 26, frame.y + frame.extents[2] + 264 + 10)
    box = desktop.wait_for_new_window(before)
    check_centred(desktop, box, "the picker's box (MkDir)")
    desktop.keys("Escape")
    desktop.wait_until_gone(box)
    desktop.keys("alt+c")
    desktop.wait_until_gone(picker)

    desktop.activate(main)
    before = desktop.windows()
    desktop.keys("alt+h", "i")
    # The launcher's own small window comes and goes first.
    viewer = desktop.wait_for_new_window(before, title="Bakrun Help")
    check_centred(desktop, viewer, "the help viewer")
    pid = desktop.pid_of(viewer)
    if pid:
        os.kill(pid, signal.SIGTERM)  # started by our bakrun for this test
    desktop.wait_until_gone(viewer)
    check(desktop.end(bakrun) == 0, "Bakrun ends on SIGTERM with status 0")


def lone_boxes(desktop, probe, temp):
    texts = ["You may only run one copy of Bakrun 2.30", "Zip What ?", "A backup is running."]
    shown = desktop.start([probe, *texts], "probe", stdin=subprocess.PIPE,
                          stdout=subprocess.PIPE)

    def ask(command):
        shown.stdin.write((command + "\n").encode())
        shown.stdin.flush()

    template = None
    for number, text in enumerate(texts):
        line = shown.stdout.readline().decode().split()
        if len(line) != 2 or line[0] != "box":
            check(False, f"the probe shows the box {text!r} (it said {line})")
            return
        box = int(line[1], 16)
        frame = check_centred(desktop, box, f"the lone box {text!r}")
        path = os.path.join(temp, f"box{number}.ppm")
        ask("grab " + path)
        if shown.stdout.readline().decode().strip() != "grabbed":
            check(False, "the probe grabs the screen")
            return
        ink = title_ink(read_ppm(path), frame)
        if template is None:
            template = title_template(ink)  # a wide box: its whole title
        else:
            check(shows_template(ink, template),
                  f"the box {text!r} ({frame.width} px wide) shows its whole title")
        ask("close")
        desktop.wait_until_gone(box)
    check(shown.wait(10) == 0, "the probe ends once every box is closed")


def main():
    if len(sys.argv) != 3:
        print(__doc__)
        return 2
    programs, probe = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    with tempfile.TemporaryDirectory(prefix="bakrun-place-") as temp:
        try:
            with DesktopSession(temp) as desktop:
                real_program(desktop, programs, temp)
                lone_boxes(desktop, probe, temp)
        except NoDisplay as why:
            skip(str(why))
    print("FAILED: " + "; ".join(failures) if failures else "all windows placed right")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
