#!/usr/bin/env python3
"""What an assistive tool reads of Bakrun: the real program on Xvfb under openbox, its
accessibility bridge on a private D-Bus session bus, read through AT-SPI with pyatspi.

    access_test.py PROGRAM_DIRECTORY

Each window is dumped as a screen reader walks it: every control it offers, by role and
name, down to the lists, boxes and buttons (their items are not listed). The dumps of
the main window, the picker for a directory and for a file, and the contents viewer must
be the ones written here: every control named for what it is, and no hidden, covered or
pixel-wide control (the directory label under the grey panel, the catalogue and track
lists and the check box below the window's edge, the one-pixel label, the picker's
second "Files" label under the directory list, the controls of the other picker mode).
The viewer's value labels read as their field, with the value as their description.
Exit status 0 when all holds, 77 (skipped) without an X server.
"""
import os
import sys
import tempfile
import time
import zipfile
import zlib

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from desktop_session import DesktopSession, NoDisplay, skip  # noqa: E402
from window_place_test import program_directory_of_links  # noqa: E402

# Roles whose children are items or parts of the control, not controls of their own.
CONTROLS = {"list", "combo box", "text", "push button", "label", "check box", "radio button",
            "spin button", "scroll bar", "page tab list", "table", "tree", "slider"}

MAIN_WINDOW = """\
filler 'Bakrun 2.30'
  menu bar: File, Options, Help
  panel ''
    panel ''
      label 'Backup Schedule For'
      label '{schedule}'
      combo box 'Backup Schedule For'
      push button 'add'
      push button 'run one'
      push button 'remove'
      push button 'load'
      push button 'save'
      push button 'save as'
      push button 'run schedule'
      push button 'exit'
      label 'Current backups'
      list 'Current backups'
      push button 'copy'
      push button 'delete'
      push button 'move'
      check box 'Terminate after backup'
      push button 'cancel'
"""

DIRECTORY_PICKER = """\
filler 'Bakrun 2.30'
  panel ''
    panel ''
      combo box 'Drives'
      label 'Directories'
      label 'Enter directory path:'
      list 'Directories'
      push button 'Cancel'
      push button 'MkDir'
      push button 'Ok'
      combo box 'History'
"""

FILE_PICKER = """\
filler 'Bakrun 2.30'
  panel ''
    panel ''
      text 'File name'
      combo box 'Drives'
      label 'Directories'
      label 'Files:'
      list 'Directories'
      list 'Files'
      push button 'Cancel'
      push button 'Ok'
"""

VIEWER = """\
filler ''
  panel ''
    label 'Files in ZIP:'
    list 'Files in ZIP:'
    push button 'cancel'
    label 'ItemCompressed:'
    label 'Compressed size'
    label 'ItemCRC:'
    label 'CRC'
    label 'ItemDate:'
    label 'Date'
    label 'ItemFileComment:'
    label 'File comment'
    label 'ItemFileName:'
    label 'File name'
    label 'ItemMethod:'
    label 'Method'
    label 'ItemTime:'
    label 'Time'
    label 'ItemUncompressed:'
    label 'Uncompressed size'
"""

# What the hidden controls of the windows are called: none may be offered at any depth.
HIDDEN_NAMES = {"Label2", "Label5", "Combo1", "List2", "Check1", "Panel2", "command1",
                "Current directory", "Bakrun is running scheduled backups.", "ItemCompressed",
                "ItemCRC", "ItemFileName"}

REPORT = b"Quarterly report\n"
failures = []


def check(condition, what, detail=""):
    print(("ok   " if condition else "FAIL ") + what)
    if not condition:
        if detail:
            print(detail)
        failures.append(what)


class Reader:
    """The program's accessible tree, as pyatspi reads it."""

    def __init__(self, desktop, pyatspi):
        self.desktop = desktop
        self.atspi = pyatspi
        self.app = None

    def wait_for_program(self, name, timeout=20):
        end = time.monotonic() + timeout
        while time.monotonic() < end:
            registry = self.atspi.Registry.getDesktop(0)
            for i in range(registry.childCount):
                app = registry.getChildAtIndex(i)
                if app is not None and app.name == name and app.childCount > 0:
                    self.app = app
                    return
            time.sleep(0.1)
        raise AssertionError(f"{name} never showed on the accessibility bus")

    def showing(self, node):
        return node.getState().contains(self.atspi.STATE_SHOWING)

    def windows(self):
        found = []
        for i in range(self.app.childCount):
            window = self.app.getChildAtIndex(i)
            if window is not None and self.showing(window):
                found.append(window)
        return found

    def dump(self, node, depth=0):
        line = "  " * depth + f"{node.getRoleName()} '{node.name}'"
        if not self.showing(node):
            line += " (not showing)"
        role = node.getRoleName()
        if role == "menu bar":
            menus = [node.getChildAtIndex(i).name for i in range(node.childCount)]
            return "  " * depth + "menu bar: " + ", ".join(menus) + "\n"
        text = line + "\n"
        if role not in CONTROLS:
            for i in range(node.childCount):
                child = node.getChildAtIndex(i)
                if child is not None:
                    text += self.dump(child, depth + 1)
        return text

    def names(self, node, depth=0):
        """Every name at every depth below a window, its menus aside."""
        found = [node.name]
        if depth < 30 and node.getRoleName() != "menu bar":
            for i in range(node.childCount):
                child = node.getChildAtIndex(i)
                if child is not None:
                    found += self.names(child, depth + 1)
        return found

    def find(self, node, role, name):
        if node.getRoleName() == role and node.name == name:
            return node
        for i in range(node.childCount):
            child = node.getChildAtIndex(i)
            found = child is not None and self.find(child, role, name)
            if found:
                return found
        return None

    def settled_window(self, accept, timeout=10):
        """The shown window that `accept` takes, once its dump has stood still."""
        end = time.monotonic() + timeout
        last = None
        while time.monotonic() < end:
            for window in self.windows():
                if accept(window):
                    text = self.dump(window)
                    if text == last:
                        return window, text
                    last = text
                    break
            time.sleep(0.2)
        raise AssertionError("no window settled: last read\n" + (last or "(none)"))

    def wait_for(self, condition, what, timeout=10):
        """Waits until the condition holds; fails naming `what`, if given, when it never
        does, and else says whether it held."""
        end = time.monotonic() + timeout
        while time.monotonic() < end:
            if condition():
                return True
            time.sleep(0.1)
        if what:
            raise AssertionError(what)
        return False

    def click(self, node, count=1):
        """Clicks a control or item where the tool says it is on the screen."""
        box = node.queryComponent().getExtents(self.atspi.DESKTOP_COORDS)
        self.desktop.click(box.x + 4, box.y + box.height // 2, count)


def check_window(reader, window, text, expected, what):
    check(text == expected, f"{what}: every control named for what it is, none unseen",
          "  expected:\n" + expected + "  read:\n" + text)
    offered = HIDDEN_NAMES.intersection(reader.names(window)[1:])
    check(not offered, f"{what}: no hidden control offered {sorted(offered) or ''}")


def is_main(window):
    return any(window.getChildAtIndex(i).getRoleName() == "menu bar"
               for i in range(window.childCount))


def run(desktop, reader, programs, temp):
    directory = os.path.join(temp, "prog")
    program_directory_of_links(programs, directory)
    with zipfile.ZipFile(os.path.join(directory, "work.zip"), "w") as archive:
        archive.writestr("report.txt", REPORT)
    dos = "C:" + directory.replace("/", "\\")

    bakrun = desktop.start([os.path.join(directory, "bakrun")], "bakrun", cwd=directory)
    main = desktop.wait_for_new_window(set(), process=bakrun)
    reader.wait_for_program("bakrun")
    window, text = reader.settled_window(is_main)
    check_window(reader, window, text, MAIN_WINDOW.format(schedule=dos + "\\sch.cfg"),
                 "the main window")
    main_access = window

    for keys, expected, what in (("alt+d", DIRECTORY_PICKER, "the picker for a directory (add)"),
                                 ("alt+l", FILE_PICKER, "the picker for a file (load)")):
        desktop.activate(main)
        before = desktop.windows()
        desktop.keys(keys)
        picker = desktop.wait_for_new_window(before)
        window, text = reader.settled_window(lambda w: not is_main(w))
        check_window(reader, window, text, expected, what)
        desktop.keys("alt+c")
        desktop.wait_until_gone(picker)

    # The archive opens in the viewer on a double click, as a user opens it.
    backups = reader.find(main_access, "list", "Current backups")
    reader.wait_for(lambda: backups.childCount > 0, "the archive is not listed")
    before = desktop.windows()
    reader.click(backups.getChildAtIndex(0), count=2)
    desktop.wait_for_new_window(before)
    window, _ = reader.settled_window(lambda w: reader.find(w, "list", "Files in ZIP:"))
    entries = reader.find(window, "list", "Files in ZIP:")
    reader.wait_for(lambda: entries.childCount > 0, "the viewer lists no entry")
    reader.click(entries.getChildAtIndex(0))

    def details_shown():
        label = reader.find(window, "label", "File name")
        return label is not None and label.description == "report.txt"
    # Not shown in time: the dump and the values below say what is read instead.
    reader.wait_for(details_shown, None)
    window, text = reader.settled_window(lambda w: reader.find(w, "list", "Files in ZIP:"))
    check_window(reader, window, text, VIEWER, "the contents viewer")
    for field, value in (("File name", "report.txt"),
                         ("Uncompressed size", f"{len(REPORT)} bytes"),
                         ("CRC", f"{zlib.crc32(REPORT):08X}")):
        label = reader.find(window, "label", field)
        shown = label.description if label else None
        check(shown == value, f"the viewer's {field!r} reads its value {value!r} ({shown!r})")
    check(desktop.end(bakrun) == 0, "Bakrun ends on SIGTERM with status 0")


def main():
    if len(sys.argv) != 2:
        print(__doc__)
        return 2
    programs = os.path.abspath(sys.argv[1])
    with tempfile.TemporaryDirectory(prefix="bakrun-access-") as temp:
        try:
            with DesktopSession(temp, accessibility=True) as desktop:
                # pyatspi finds the bus through the session's environment.
                os.environ.update(desktop.env)
                import pyatspi
                run(desktop, Reader(desktop, pyatspi), programs, temp)
        except NoDisplay as why:
            skip(str(why))
    print("FAILED: " + "; ".join(failures) if failures else "every control read right")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
