#!/usr/bin/env python3
"""A release, and taking a source install away again.

    release_test.py release SOURCE_DIR VERSION SCRATCH
        scripts/release, run twice into two folders (each building in a scratch folder of its
        own), gives the same files, byte for byte: the Debian package, the Windows zip, the
        page's zip and the source archive, each named for VERSION and holding it, and a
        SHA256SUMS that sha256sum -c accepts
    release_test.py uninstall BUILD_DIR SOURCE_DIR SCRATCH
        an install of the build tree into a prefix of its own, then cmake/uninstall.cmake on its
        manifest, leaves no file behind; the build tree's own install_manifest.txt is kept

Uses git, sha256sum and dpkg-deb, and what scripts/release needs. Every wait is bounded.
"""

import filecmp
import os
import shutil
import sys
import tarfile
import zipfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from xsession import check, run_modes  # noqa: E402
from xsession import run_command as run  # noqa: E402


def release(source_dir, version, scratch):
    shutil.rmtree(scratch, ignore_errors=True)
    os.makedirs(scratch)
    # At most four jobs, so that the other tests keep a share of the machine; each run builds
    # in a temporary folder of its own.
    jobs = str(min(4, os.cpu_count() or 1))
    outs = []
    for name in ("first", "second"):
        out = os.path.join(scratch, name)
        env = dict(os.environ, TMPDIR=os.path.join(scratch, name + "-work"))
        os.makedirs(env["TMPDIR"])
        # At a lower priority: the builds give way to the timing-sensitive window and browser
        # tests that run beside them.
        result = run(["nice", "-n", "10", os.path.join(source_dir, "scripts", "release"),
                      "--out", out, "--jobs", jobs], timeout=1500, env=env)
        check(result.returncode == 0, "scripts/release failed (status %d):\n%s%s"
              % (result.returncode, result.stdout, result.stderr))
        check(not os.listdir(env["TMPDIR"]), "scripts/release left %s behind in its scratch "
              "folder" % os.listdir(env["TMPDIR"]))
        outs.append(out)

    arch = run(["dpkg", "--print-architecture"]).stdout.strip()
    files = ["SHA256SUMS", "vorlimba-%s-web.zip" % version,
             "vorlimba-%s-windows-x86_64.zip" % version, "vorlimba-%s.tar.gz" % version,
             "vorlimba_%s_%s.deb" % (version, arch)]
    first, second = outs
    check(sorted(os.listdir(first)) == files, "the release holds %s, not %s"
          % (sorted(os.listdir(first)), files))
    differ = [f for f in files
              if not filecmp.cmp(os.path.join(first, f), os.path.join(second, f), shallow=False)]
    check(not differ, "built again, the release has other bytes in %s" % ", ".join(differ))

    result = run(["sha256sum", "-c", "SHA256SUMS"], cwd=first)
    check(result.returncode == 0, "sha256sum -c SHA256SUMS fails:\n%s%s"
          % (result.stdout, result.stderr))
    with open(os.path.join(first, "SHA256SUMS")) as f:
        summed = sorted(line.split(None, 1)[1].strip() for line in f)
    check(summed == files[1:], "SHA256SUMS sums %s" % summed)

    # Each file holds this version.
    deb = os.path.join(first, files[4])
    check(run(["dpkg-deb", "-f", deb, "Version"]).stdout.strip() == version,
          "the package is not version %s" % version)
    with zipfile.ZipFile(os.path.join(first, files[1])) as z:
        folder = "vorlimba-%s-web/" % version
        names = z.namelist()
        for name in ("index.html", "vorlimba.js", "vorlimba.wasm", "service_worker.js",
                     "manifest.webmanifest"):
            check(folder + name in names, "the page's zip lacks %s%s" % (folder, name))
        index = z.read(folder + "index.html").decode()
        check('content="Vorlimba %s"' % version in index,
              "the page's index.html does not name version %s" % version)
    with zipfile.ZipFile(os.path.join(first, files[2])) as z:
        # The game at the folder's top, the simulator in its tools folder.
        for name in ("vorlimba.exe", "README.txt", "tools/vorlimba-sim.exe"):
            check("vorlimba-%s/%s" % (version, name) in z.namelist(),
                  "the Windows zip lacks vorlimba-%s/%s" % (version, name))
    # The source archive is the commit's tree, in a folder named for the version.
    commit = run(["git", "-C", source_dir, "rev-parse", "HEAD"]).stdout.strip()
    listed = run(["git", "-C", source_dir, "ls-tree", "-r", "--name-only", commit]).stdout.split()
    with tarfile.open(os.path.join(first, files[3])) as archive:
        members = sorted(m.name for m in archive.getmembers() if m.isfile() or m.issym())
    check(members == sorted("vorlimba-%s/%s" % (version, p) for p in listed),
          "the source archive does not hold exactly the commit's files")
    print("scripts/release twice: the same bytes in %s; sha256sum -c accepts SHA256SUMS"
          % ", ".join("%s (%d KB)" % (f, os.path.getsize(os.path.join(first, f)) // 1024)
                      for f in files[1:]))


def uninstall(build_dir, source_dir, scratch):
    shutil.rmtree(scratch, ignore_errors=True)
    prefix = os.path.join(scratch, "prefix")
    manifest = os.path.join(build_dir, "install_manifest.txt")
    kept = os.path.join(scratch, "install_manifest.txt.kept")
    os.makedirs(scratch)
    had_manifest = os.path.exists(manifest)
    if had_manifest:
        shutil.copy2(manifest, kept)
    try:
        result = run(["cmake", "--install", build_dir, "--prefix", prefix])
        check(result.returncode == 0, "cmake --install failed:\n%s%s"
              % (result.stdout, result.stderr))
        installed = [os.path.join(d, f) for d, _, fs in os.walk(prefix) for f in fs]
        check(len(installed) > 5, "the install put only %s in place" % installed)
        ours = os.path.join(scratch, "install_manifest.txt")
        shutil.copy2(manifest, ours)
        # A file of someone else's beside the game's stays.
        other = os.path.join(prefix, "bin", "someone-elses")
        with open(other, "w") as f:
            f.write("not the game's\n")
        result = run(["cmake", "-DMANIFEST=" + ours, "-P",
                      os.path.join(source_dir, "cmake", "uninstall.cmake")])
        check(result.returncode == 0, "uninstall.cmake failed:\n%s%s"
              % (result.stdout, result.stderr))
        left = [os.path.relpath(os.path.join(d, f), prefix)
                for d, _, fs in os.walk(prefix) for f in fs]
        check(left == ["bin/someone-elses"], "after the uninstall, %s remain" % left)
        check(not os.path.exists(os.path.join(prefix, "share", "doc", "vorlimba")),
              "share/doc/vorlimba/ is left behind")
        result = run(["cmake", "-DMANIFEST=" + ours, "-P",
                      os.path.join(source_dir, "cmake", "uninstall.cmake")])
        check(result.returncode == 0, "a second uninstall fails:\n%s" % result.stderr)
        print("installed %d files into %s and removed every one of them"
              % (len(installed), prefix))
    finally:
        if had_manifest:
            shutil.copy2(kept, manifest)
        elif os.path.exists(manifest):
            os.remove(manifest)


def main(argv):
    modes = {"release": release, "uninstall": uninstall}
    return run_modes(__doc__, {name: (mode, None) for name, mode in modes.items()}, argv)


if __name__ == "__main__":
    sys.exit(main(sys.argv))
