#!/usr/bin/env python3
"""The include check on a scratch tree, one include at a time: each case writes one file
with one include into a tree that holds the headers it names, and the check must pass or
fail as the layers say."""
import os
import subprocess
import sys
import tempfile

CHECK = os.path.join(os.path.dirname(os.path.abspath(__file__)), "include_edges.py")

# Headers the cases include; each exists in the scratch tree.
HEADERS = [
    "src/platform/dos_files.h", "src/forms/form.h", "src/forms/qt/window_look.h",
    "src/platform/qt/qt_host.h", "src/common/shared_values.h", "src/components/zip_info.h",
    "src/schedules/settings_file.h", "src/backup/run_log.h", "src/viewer/method_names.h",
    "src/app/main_window.h", "tools/pkzip/base/report.h", "tools/pkzip/scan/file_list.h",
    "tools/pkzip/archive/archive.h", "tools/pkzip/zip/command_line.h",
    "tools/pkzip/unzip/entry_path.h", "tools/session/batch_words.h",
]

CASES = [
    # (file, include line, must pass)
    ("src/backup/job.cpp", '#include "platform/dos_files.h"', True),
    ("src/backup/job.cpp", '#include "components/zip_info.h"', True),
    ("src/backup/job.cpp", '#include "backup/run_log.h"', True),
    ("src/backup/job.cpp", '#include "app/main_window.h"', False),
    ("src/backup/job.cpp", '#include "schedules/settings_file.h"', False),
    ("src/common/values.cpp", '#include "backup/run_log.h"', False),
    ("src/platform/files.cpp", '#include "forms/form.h"', False),
    ("src/forms/form.cpp", '#include "platform/dos_files.h"', True),
    ("src/backup/job.cpp", '#include "forms/qt/window_look.h"', False),
    ("src/app/options.cpp", '#include "platform/qt/qt_host.h"', False),
    ("src/app/main.cpp", '#include "forms/qt/window_look.h"', True),
    ("src/forms/qt/list_view.cpp", '#include "platform/qt/qt_host.h"', True),
    ("src/forms/qt/list_view.cpp", '#include "viewer/method_names.h"', False),
    ("src/platform/qt/qt_host.cpp", '#include "forms/form.h"', False),
    ("src/backup/job.cpp", "#include <QString>", False),
    ("src/schedules/list.cpp", "#include <unistd.h>", False),
    ("src/schedules/list.cpp", "#include <sys/stat.h>", False),
    ("src/schedules/list.cpp", "#include <string>", True),
    ("src/platform/files.cpp", "#include <sys/stat.h>", True),
    ("src/forms/qt/list_view.cpp", "#include <QWidget>", True),
    ("src/viewer/viewer.cpp", "#  include  \"app/main_window.h\"", False),
    ("src/backup/job.cpp", '#include "backup/no_such_header.h"', False),
    ("tools/pkzip/zip/add.cpp", '#include "pkzip/archive/archive.h"', True),
    ("tools/pkzip/zip/add.cpp", '#include "pkzip/zip/command_line.h"', True),
    ("tools/pkzip/zip/add.cpp", '#include "command_line.h"', True),
    ("tools/pkzip/zip/add.cpp", '#include "pkzip/unzip/entry_path.h"', False),
    ("tools/pkzip/archive/view.cpp", '#include "pkzip/zip/command_line.h"', False),
    ("tools/pkzip/base/report.cpp", '#include "pkzip/scan/file_list.h"', False),
    ("tools/pkzip/unzip/extract.cpp", '#include "pkzip/base/report.h"', True),
    ("tools/pkzip/zip/add.cpp", '#include "components/zip_info.h"', True),
    ("tools/pkzip/zip/add.cpp", '#include "common/version.h"', True),
    ("tools/pkzip/zip/add.cpp", '#include "viewer/method_names.h"', False),
    ("tools/pkzip/zip/add.cpp", '#include "app/main_window.h"', False),
    ("tools/session/run.cpp", '#include "session/batch_words.h"', True),
    ("tools/session/run.cpp", '#include "pkzip/base/report.h"', False),
    ("tools/session/run.cpp", '#include "../pkzip/base/report.h"', False),
]


def run_case(path, line):
    with tempfile.TemporaryDirectory(prefix="include-edges-") as root:
        for header in HEADERS:
            os.makedirs(os.path.dirname(os.path.join(root, header)), exist_ok=True)
            open(os.path.join(root, header), "w").close()
        os.makedirs(os.path.dirname(os.path.join(root, path)), exist_ok=True)
        with open(os.path.join(root, path), "w") as f:
            f.write(line + "\n")
        return subprocess.run([sys.executable, CHECK, root], capture_output=True, text=True)


def main():
    failures = 0
    for path, line, must_pass in CASES:
        result = run_case(path, line)
        passed = result.returncode == 0
        named = f"{path}:1:" in result.stdout
        if passed != must_pass or (not passed and not named) or result.returncode not in (0, 1):
            failures += 1
            want = "pass" if must_pass else "fail naming the file and line"
            print(f"{path}: {line}: should {want}; status {result.returncode}\n"
                  f"{result.stdout}{result.stderr}")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
