"""The Debian package as the README builds it (cpack -G DEB), checked as a distribution
checks one: lintian reports no error and no warning; the version carries a Debian
revision, the commit count of the tree, so a package built from a later commit upgrades
an earlier one (and the revision-less 2.30 packages of before); the maintainer is the
one who packs (DEBFULLNAME, DEBEMAIL); the changelog names the package's version; and
every man page has the sections a man page has, in their order."""
import gzip
import os
import re
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "e2e"))
from e2e_support import fail, run  # noqa: E402

MAINTAINER = ("Ann Packer", "ann.packer@example.org")
SECTIONS = ["NAME", "SYNOPSIS", "DESCRIPTION", "OPTIONS", "EXIT STATUS", "FILES", "SEE ALSO"]


def field(deb, name):
    return run(["dpkg-deb", "-f", deb, name], text=True).stdout.strip()


def main():
    build_dir, source_dir = sys.argv[1], sys.argv[2]
    for tool in ("cpack", "lintian", "dpkg-deb"):
        if shutil.which(tool) is None:
            fail("%s is not installed (scripts/install-deps.sh installs it)" % tool)
    with tempfile.TemporaryDirectory() as work:
        env = dict(os.environ, DEBFULLNAME=MAINTAINER[0], DEBEMAIL=MAINTAINER[1])
        result = run(["cpack", "-G", "DEB", "-B", work, "--config",
                      os.path.join(build_dir, "CPackConfig.cmake")], env=env, timeout=240)
        if result.returncode != 0:
            fail("cpack failed: %s %s" % (result.stdout.decode()[-2000:], result.stderr.decode()))
        debs = [n for n in os.listdir(work) if n.endswith(".deb")]
        if len(debs) != 1:
            fail("cpack made %s" % debs)
        deb = os.path.join(work, debs[0])

        lintian = run(["lintian", "--tag-display-limit", "0", deb], text=True, timeout=240)
        tags = [line for line in lintian.stdout.splitlines() if re.match(r"[EW]: ", line)]
        if tags or lintian.returncode != 0:
            fail("lintian: %s %s" % (lintian.stdout, lintian.stderr))

        commits = run(["git", "-C", source_dir, "rev-list", "--count", "HEAD"], text=True).stdout.strip()
        version = field(deb, "Version")
        if version != "2.30-" + commits:
            fail("the package's version is %r, not 2.30-%s" % (version, commits))
        if not debs[0].startswith("bakrun_%s_" % version):
            fail("the package file is named %s" % debs[0])
        if run(["dpkg", "--compare-versions", version, "gt", "2.30"]).returncode != 0:
            fail("%s does not upgrade the packages of version 2.30" % version)
        if field(deb, "Maintainer") != "%s <%s>" % MAINTAINER:
            fail("the maintainer is %r" % field(deb, "Maintainer"))
        if field(deb, "Recommends") != "rclone":
            fail("the package does not recommend rclone, which the off-site copy runs")

        tree = os.path.join(work, "tree")
        run(["dpkg-deb", "-x", deb, tree], timeout=60)
        with gzip.open(os.path.join(tree, "usr/share/doc/bakrun/changelog.Debian.gz"), "rt") as f:
            changelog = f.read()
        if not changelog.startswith("bakrun (%s) " % version) or "-- %s <%s>  " % MAINTAINER not in changelog:
            fail("the changelog does not name this package: %r" % changelog)
        pages = os.path.join(tree, "usr/share/man/man1")
        for page in sorted(os.listdir(pages)):
            with gzip.open(os.path.join(pages, page), "rt") as f:
                found = [s.strip('"') for s in re.findall(r"^\.SH (.*)$", f.read(), re.M)]
            if found != SECTIONS:
                fail("%s has the sections %s" % (page, found))
    print("PASS")


if __name__ == "__main__":
    main()
