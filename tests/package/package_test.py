#!/usr/bin/env python3
"""The game as a desktop program: its menu entry, its metainfo, its Debian package.

    package_test.py desktop-entry DESKTOP
        the menu entry is valid and launches the game with its icon, in the games menu
    package_test.py metainfo METAINFO DESKTOP VERSION SCREENSHOT
        the metainfo is valid, names the entry, this version and the screenshot's real size
    package_test.py manual-pages README PAGE PROGRAM [PAGE PROGRAM]...
        each page renders without a groff warning and documents (in its OPTIONS) every option
        that its program's --help names, and no other; the README mentions each of them too,
        or links to the page that lists them
    package_test.py changelog CHANGELOG VERSION
        CHANGELOG.md has one section a version, newest first, and the newest is VERSION
    package_test.py build CPACK_CONFIG SCRATCH
        cpack makes exactly one .deb, unpacked with dpkg -x into SCRATCH/root
    package_test.py contents SCRATCH SOURCE_DIR VERSION DESKTOP METAINFO ICON_DIR SIZES...
        the package's fields, and exactly the files an installed game needs: the programs in
        /usr/games, the manual pages and the changelog as they are in the source tree, every
        file stamped with the last commit's time
    package_test.py lintian SCRATCH
        Debian's lintian --pedantic finds no error and no warning in the package, and no
        program built without Debian's hardening flags or left with its .comment section
    package_test.py reproducible SCRATCH SOURCE_DIR CMAKE_ARGS...
        the project configured with CMAKE_ARGS and built again in another directory, later,
        packs into the very same bytes
    package_test.py runs SCRATCH
        the menu entry's command, found where a Debian user's PATH looks, is the packaged
        game; it opens its window on a private X server and a close request ends it with
        status 0

Uses desktop-file-validate, appstreamcli, groff, cpack, dpkg-deb, dpkg-parsechangelog, lintian,
ImageMagick's convert and, for `runs`, Xvfb, xdotool and xprop (the game's window as
tests/game_window.py runs it). Every wait is bounded.
"""

import configparser
import filecmp
import glob
import gzip
import io
import json
import os
import re
import shutil
import subprocess
import sys
import tarfile
import tempfile
import time
import xml.etree.ElementTree as ET

APP_ID = "io.github.vorlimba.vorlimba"
# Where the package puts each program, and its manual page's source in the tree.
PROGRAMS = {"vorlimba": "docs/man/vorlimba.6", "vorlimba-sim": "docs/man/vorlimba-sim.1"}
CHANGELOG = "packaging/changelog"
# The directories of a Debian user's PATH (/etc/profile, login.defs), in order.
DEBIAN_PATH = ("usr/local/bin", "usr/bin", "bin", "usr/local/games", "usr/games")


sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
import xsession  # noqa: E402
from game_window import GameWindow  # noqa: E402
from xsession import Failure, check, run_modes  # noqa: E402
from xsession import run_command as run  # noqa: E402


def read_entry(path):
    parser = configparser.RawConfigParser(delimiters=("=",), interpolation=None)
    parser.optionxform = str  # keys are case-sensitive
    with open(path, encoding="utf-8") as f:
        parser.read_file(f)
    check(parser.has_section("Desktop Entry"), "%s has no [Desktop Entry] group" % path)
    return dict(parser.items("Desktop Entry"))


def desktop_entry(desktop):
    result = run(["desktop-file-validate", desktop])
    output = (result.stdout + result.stderr).strip()
    check(result.returncode == 0 and not output,
          "desktop-file-validate found faults:\n%s" % output)
    check(os.path.basename(desktop) == APP_ID + ".desktop",
          "the entry's file name is not the application id %s" % APP_ID)
    entry = read_entry(desktop)
    expected = {"Type": "Application", "Name": "Vorlimba", "Exec": "vorlimba",
                "Icon": APP_ID, "Terminal": "false", "StartupWMClass": "vorlimba"}
    for key, value in expected.items():
        check(entry.get(key) == value, "%s=%r, expected %r" % (key, entry.get(key), value))
    categories = entry.get("Categories", "").split(";")
    check("Game" in categories and "ArcadeGame" in categories,
          "Categories=%s lacks Game or ArcadeGame" % entry.get("Categories"))
    for key in ("Comment", "Keywords"):
        check(entry.get(key, "").strip(";"), "the entry has no %s" % key)
    print("%s: valid; Exec, Icon, Categories, Comment and Keywords as a menu needs them"
          % os.path.basename(desktop))


def png_size(path):
    result = run(["convert", path, "-format", "%w %h", "info:"])
    check(result.returncode == 0, "convert cannot read %s:\n%s" % (path, result.stderr))
    width, height = result.stdout.split()
    return int(width), int(height)


def rgba_pixels(path):
    """The picture's pixels as one RGBA byte string, with its size."""
    width, height = png_size(path)
    result = subprocess.run(["convert", path, "-depth", "8", "rgba:-"], capture_output=True,
                            timeout=60)
    check(result.returncode == 0, "convert cannot read %s" % path)
    check(len(result.stdout) == width * height * 4, "%s: unexpected pixel data" % path)
    return width, height, result.stdout


def first_difference(a, b, width):
    """The (x, y) of the first pixel where two RGBA pictures of one width differ, or None."""
    if a == b:
        return None
    at = next(i for i in range(min(len(a), len(b))) if a[i] != b[i]) // 4
    return "(%d, %d)" % (at % width, at // width)


def metainfo(path, desktop, version, screenshot):
    result = run(["appstreamcli", "validate", "--pedantic", "--no-net", "--explain", path])
    check(result.returncode == 0, "appstreamcli validate failed:\n%s%s"
          % (result.stdout, result.stderr))
    check(not re.search(r"^[EWIP]: ", result.stdout, re.M),
          "appstreamcli --pedantic has something to say:\n%s" % result.stdout)
    root = ET.parse(path).getroot()
    check(root.tag == "component" and root.get("type") == "desktop-application",
          "the root is not a desktop-application component")
    check(root.findtext("id") == APP_ID, "id is %r, not %r" % (root.findtext("id"), APP_ID))
    check(os.path.basename(path) == APP_ID + ".metainfo.xml",
          "the metainfo's file name is not the application id")
    launchable = root.find("launchable[@type='desktop-id']")
    check(launchable is not None and launchable.text == os.path.basename(desktop),
          "the launchable does not name %s" % os.path.basename(desktop))
    check(root.findtext("name") == read_entry(desktop)["Name"],
          "the metainfo and the menu entry give different names")
    check(root.findtext("metadata_license") == "CC0-1.0", "metadata_license is not CC0-1.0")
    licences = set(re.split(r"\s+AND\s+", root.findtext("project_license", "")))
    check(licences == {"MIT", "IPA"}, "project_license does not name the code's MIT and the "
          "font's IPA licence: %r" % root.findtext("project_license"))
    check(root.find("content_rating[@type='oars-1.1']") is not None, "no OARS content rating")
    supported = {c.text for c in root.findall("supports/control")}
    check("gamepad" in supported, "the metainfo does not say gamepads play: %s" % supported)
    release = root.find("releases/release")
    check(release is not None and release.get("version") == version,
          "the newest release is not %s" % version)

    # The keys a player needs, in the description.
    description = " ".join("".join(e.itertext()) for e in root.find("description"))
    for phrase in ("Return starts", "Left and Right move", "Space fires"):
        check(phrase in description, "the description does not say %r" % phrase)

    image = root.find("screenshots/screenshot[@type='default']/image[@type='source']")
    check(image is not None, "no default screenshot")
    check(image.text.endswith("/docs/" + os.path.basename(screenshot)),
          "the screenshot's address %s is not that of %s" % (image.text, screenshot))
    declared = (int(image.get("width")), int(image.get("height")))
    check(declared == png_size(screenshot), "the screenshot is declared %dx%d, but %s is %dx%d"
          % (declared + (screenshot,) + png_size(screenshot)))
    print("%s: valid; id, entry, licences, rating, release %s, keys and screenshot agree"
          % (os.path.basename(path), version))


def help_options(text):
    """The options of the option lines of a --help: "  -h, --help     print this ..."."""
    options = []
    for line in text.splitlines():
        m = re.match(r"  (-\S+(?:, -\S+)*)(?: [A-Z]+)?(?:  |$)", line)
        if m:
            options += m.group(1).split(", ")
    return options


def manual_pages(readme, *pairs):
    check(pairs and len(pairs) % 2 == 0, "manual-pages takes pairs of a page and its program")
    with open(readme, encoding="utf-8") as f:
        readme_text = f.read()
    for page, program in zip(pairs[::2], pairs[1::2]):
        # -ww: every warning groff has; -z: only the checking, no output.
        result = run(["groff", "-man", "-Tutf8", "-ww", "-z", page])
        check(result.returncode == 0 and not result.stderr,
              "groff warns about %s:\n%s" % (page, result.stderr))
        # No display: a program that opened its window on --help fails here at once.
        env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")}
        result = run([program, "--help"], env=env)
        check(result.returncode == 0, "%s --help ended with status %d:\n%s%s"
              % (program, result.returncode, result.stdout, result.stderr))
        options = help_options(result.stdout)
        check("--help" in options, "%s --help lists no options:\n%s" % (program, result.stdout))
        with open(page, encoding="utf-8") as f:
            text = f.read().replace("\\-", "-")
        section = re.search(r"^\.SH OPTIONS\n(.*?)^\.SH ", text, re.S | re.M)
        check(section, "%s has no OPTIONS section" % os.path.basename(page))
        # Each option is the tag of a paragraph of its own: .TP, then .B, .BI or .BR (an alias
        # in its option's tag: "--help, -h").
        tags = re.findall(r"^\.TP\n\.B[IR]? +(.*)$", section.group(1), re.M)
        tagged = [o for tag in tags for o in re.findall(r"(?<![\w-])--?[a-z][\w-]*", tag)]
        missing = [o for o in options if o not in tagged]
        check(not missing, "%s does not document %s, which %s --help names"
              % (os.path.basename(page), ", ".join(missing), os.path.basename(program)))
        extra = [o for o in tagged if o not in options]
        check(not extra, "%s documents %s, which %s does not have"
              % (os.path.basename(page), ", ".join(extra), os.path.basename(program)))
        word = lambda o: r"(?<![\w-])%s(?![\w-])" % re.escape(o)
        unmentioned = [o for o in options if not re.search(word(o), readme_text)]
        linked = "](docs/man/%s)" % os.path.basename(page) in readme_text
        check(not unmentioned or linked, "the README neither mentions %s of %s nor links to "
              "docs/man/%s" % (", ".join(unmentioned), os.path.basename(program),
                               os.path.basename(page)))
        print("%s: renders cleanly; documents %s, %s"
              % (os.path.basename(page), " ".join(options),
                 unmentioned and "and the README links to it" or "as the README does"))


def changelog(path, version):
    with open(path, encoding="utf-8") as f:
        text = f.read()
    headings = re.findall(r"^## (.*)$", text, re.M)
    check(headings, "%s has no section" % path)
    sections = []
    for heading in headings:
        m = re.fullmatch(r"(\d+)\.(\d+)\.(\d+) \((\d{4}-\d{2}-\d{2})\)", heading)
        check(m, "the heading %r is not 'VERSION (YYYY-MM-DD)'" % heading)
        sections.append((tuple(int(n) for n in m.groups()[:3]), m.group(4)))
    check(sections == sorted(sections, reverse=True) and len(set(s[0] for s in sections))
          == len(sections), "the sections are not one a version, newest first: %s" % headings)
    newest = ".".join(str(n) for n in sections[0][0])
    check(newest == version, "the newest section is %s, but the version is %s"
          % (newest, version))
    print("%s: %d section(s), the newest %s of %s" % (os.path.basename(path), len(sections),
                                                     version, sections[0][1]))


def build(cpack_config, scratch):
    shutil.rmtree(scratch, ignore_errors=True)
    os.makedirs(scratch)
    out = os.path.join(scratch, "out")
    result = run(["cpack", "-G", "DEB", "--config", cpack_config, "-B", out], timeout=240)
    check(result.returncode == 0, "cpack failed:\n%s%s" % (result.stdout, result.stderr))
    debs = glob.glob(os.path.join(out, "*.deb"))
    check(len(debs) == 1, "expected one .deb in %s, found %s" % (out, debs))
    root = os.path.join(scratch, "root")
    result = run(["dpkg-deb", "-x", debs[0], root])
    check(result.returncode == 0, "dpkg-deb -x failed:\n%s" % result.stderr)
    print("built and unpacked %s" % os.path.basename(debs[0]))


def the_deb(scratch):
    debs = glob.glob(os.path.join(scratch, "out", "*.deb"))
    check(len(debs) == 1, "no package in %s (package.build makes it)" % scratch)
    return debs[0]


def package_files(deb):
    """The members of the package's data archive, by path without the leading ./"""
    result = subprocess.run(["dpkg-deb", "--fsys-tarfile", deb], capture_output=True,
                            timeout=60)
    check(result.returncode == 0, "dpkg-deb --fsys-tarfile failed:\n%s"
          % result.stderr.decode(errors="replace"))
    with tarfile.open(fileobj=io.BytesIO(result.stdout)) as archive:
        return {member.name.removeprefix("./"): member for member in archive.getmembers()}


def expected_epoch(source_dir, changelog):
    """The time the package's files must carry: the builder's SOURCE_DATE_EPOCH, else the last
    commit's, else (outside a git checkout) the changelog's newest entry's."""
    if "SOURCE_DATE_EPOCH" in os.environ:
        return int(os.environ["SOURCE_DATE_EPOCH"]), "SOURCE_DATE_EPOCH"
    try:
        result = run(["git", "-C", source_dir, "log", "-1", "--format=%ct"])
        if result.returncode == 0 and result.stdout.strip().isdigit():
            return int(result.stdout), "the last commit's time"
    except Failure:
        pass  # no git: the changelog's time
    return int(changelog_field(changelog, "Timestamp")), "the changelog's time"


def changelog_field(changelog, name):
    result = run(["dpkg-parsechangelog", "-l", changelog, "-S", name])
    check(result.returncode == 0, "dpkg-parsechangelog cannot read %s:\n%s"
          % (changelog, result.stderr))
    return result.stdout.strip()


def check_compressed(root, path, source):
    """A compressed document as Debian wants it: gzip at its best, with neither the file's
    name nor a time in it (the same bytes from every build), holding the source unchanged."""
    with open(os.path.join(root, path), "rb") as f:
        data = f.read()
    check(data[:2] == b"\x1f\x8b", "%s is not gzip-compressed" % path)
    check(data[3] == 0, "%s keeps a file name or comment in its gzip header" % path)
    check(data[4:8] == b"\0\0\0\0", "%s keeps a time in its gzip header" % path)
    check(data[8] == 2, "%s is not compressed with gzip -9" % path)
    with open(source, "rb") as f:
        check(gzip.decompress(data) == f.read(), "%s does not hold %s" % (path, source))


def contents(scratch, source_dir, version, desktop, metainfo_path, icon_dir, *sizes):
    deb = the_deb(scratch)
    root = os.path.join(scratch, "root")
    arch = run(["dpkg", "--print-architecture"]).stdout.strip()
    check(os.path.basename(deb) == "vorlimba_%s_%s.deb" % (version, arch),
          "the package file is named %s" % os.path.basename(deb))

    fields = {}
    for name in ("Package", "Version", "Architecture", "Section", "Maintainer", "Depends",
                 "Description"):
        fields[name] = run(["dpkg-deb", "-f", deb, name]).stdout.strip()
    expected = {"Package": "vorlimba", "Version": version, "Architecture": arch,
                "Section": "games"}
    for name, value in expected.items():
        check(fields[name] == value, "%s: %r, expected %r" % (name, fields[name], value))
    check(re.fullmatch(r"[^<>]+ <[^<>@\s]+@[^<>@\s]+>", fields["Maintainer"]),
          "Maintainer is not 'Name <address>': %r" % fields["Maintainer"])
    summary, _, long_text = fields["Description"].partition("\n")
    check(summary.strip() and long_text.strip(), "the description lacks a summary or a text")
    # The run-time libraries, found by dpkg-shlibdeps in the binary itself.
    depends = {d.split()[0] for d in fields["Depends"].split(", ")}
    for library in ("libsdl2-2.0-0", "libc6", "libstdc++6"):
        check(library in depends, "Depends lacks %s: %s" % (library, fields["Depends"]))

    # Exactly the files a desktop program needs, owned by root, all stamped with one time.
    icons = ["usr/share/icons/hicolor/%sx%s/apps/%s.png" % (s, s, APP_ID) for s in sizes]
    manual_pages = {"usr/share/man/man%s/%s.gz" % (page[-1], os.path.basename(page)): page
                    for page in PROGRAMS.values()}
    changelog = os.path.join(source_dir, CHANGELOG)
    wanted = ({"usr/games/%s" % program for program in PROGRAMS}
              | {"usr/share/doc/vorlimba/copyright", "usr/share/doc/vorlimba/changelog.gz",
                 "usr/share/applications/%s.desktop" % APP_ID,
                 "usr/share/metainfo/%s.metainfo.xml" % APP_ID}
              | set(icons) | set(manual_pages))
    members = package_files(deb)
    epoch, epoch_source = expected_epoch(source_dir, changelog)
    for path, member in sorted(members.items()):
        check((member.uid, member.gid, member.uname, member.gname) == (0, 0, "root", "root"),
              "%s is owned by %s/%s (%d/%d), not root" % (path, member.uname, member.gname,
                                                          member.uid, member.gid))
        check(member.mtime == epoch, "%s is stamped %d, not %d (%s)"
              % (path, member.mtime, epoch, epoch_source))
    found = {path for path, member in members.items() if member.isfile()}
    check(found == wanted, "the package holds %s; missing %s"
          % (sorted(found - wanted) and "also %s" % sorted(found - wanted) or "nothing more",
             sorted(wanted - found) or "nothing"))

    # The programs where Debian keeps games, as a game's programs must be.
    for program in PROGRAMS:
        path = "usr/games/" + program
        with open(os.path.join(root, path), "rb") as f:
            check(f.read(4) == b"\x7fELF", "%s is not a program" % path)
        check(members[path].mode == 0o755, "%s has mode %o, not 755" % (path,
                                                                    members[path].mode))
    # The packaged simulator, stripped as it is, runs the game: three frames, three lines.
    result = run([os.path.join(root, "usr/games/vorlimba-sim"), "--iterations", "3",
                  "--trace", "-"])
    check(result.returncode == 0, "the packaged vorlimba-sim failed (status %d):\n%s"
          % (result.returncode, result.stderr))
    frames = [json.loads(line)["i"] for line in result.stdout.splitlines()]
    check(frames == [0, 1, 2], "the packaged vorlimba-sim traced the iterations %s" % frames)

    # The manual pages and the changelog are the tree's own, and name this version.
    for path, page in manual_pages.items():
        check_compressed(root, path, os.path.join(source_dir, page))
        with open(os.path.join(source_dir, page), encoding="utf-8") as f:
            title = next((line for line in f if line.startswith(".TH ")), "")
        check('"Vorlimba %s"' % version in title,
              "%s's title line does not name Vorlimba %s: %s" % (page, version, title.strip()))
    check_compressed(root, "usr/share/doc/vorlimba/changelog.gz", changelog)
    check(changelog_field(changelog, "Source") == "vorlimba"
          and changelog_field(changelog, "Version") == version,
          "the changelog's newest entry is not vorlimba %s" % version)
    released = time.strftime("%Y-%m-%d", time.gmtime(int(changelog_field(changelog,
                                                                          "Timestamp"))))
    metainfo_release = ET.parse(metainfo_path).getroot().find("releases/release").get("date")
    check(released == metainfo_release, "the changelog dates %s %s, the metainfo %s"
          % (version, released, metainfo_release))
    check(filecmp.cmp(desktop, os.path.join(root, "usr/share/applications",
                                            os.path.basename(desktop)), shallow=False),
          "the installed menu entry is not packaging/%s" % os.path.basename(desktop))
    check(filecmp.cmp(metainfo_path, os.path.join(root, "usr/share/metainfo",
                                                  os.path.basename(metainfo_path)),
                      shallow=False), "the installed metainfo is not the configured one")
    with open(os.path.join(root, "usr/share/doc/vorlimba/copyright"), encoding="utf-8") as f:
        copyright_text = f.read()
    for stanza in ("License: Expat\n Permission is hereby granted",
                   "License: IPA-1\n IPAフォントライセンスv1.0"):
        check(stanza in copyright_text, "the copyright file lacks %r" % stanza.split("\n")[0])

    # Each icon is the one drawn at its own size, opaque: none is another size scaled.
    for size, icon in zip(sizes, icons):
        size = int(size)
        width, height, pixels = rgba_pixels(os.path.join(root, icon))
        check((width, height) == (size, size), "%s is %dx%d" % (icon, width, height))
        _, _, drawn = rgba_pixels(os.path.join(icon_dir, "vorlimba-%d.png" % size))
        differs = first_difference(pixels, drawn, size)
        check(differs is None, "%s is not vorlimba-%d.png: %s differs" % (icon, size, differs))
        check(all(pixels[at] == 255 for at in range(3, len(pixels), 4)),
              "%s is not opaque" % icon)

    # What a software centre's indexer sees: metainfo, entry and icons together.
    result = run(["appstreamcli", "validate-tree", "--no-net", root])
    check(result.returncode == 0 and not re.search(r"^[EW]: ", result.stdout, re.M),
          "appstreamcli validate-tree finds faults:\n%s%s" % (result.stdout, result.stderr))
    print("%s: fields, Depends %s, %d files stamped %d (%s), icons %s, manual pages and "
          "changelog %s" % (os.path.basename(deb), fields["Depends"], len(found), epoch,
                            epoch_source, " ".join(sizes), version))


def lintian(scratch):
    deb = the_deb(scratch)
    # Every tag, pedantic and informational ones included (-I: lintian hides those otherwise).
    result = run(["lintian", "--pedantic", "-I", "--tag-display-limit", "0", deb], timeout=240)
    # lintian's own notes (such as one on running as root) are not about the package.
    tags = [line for line in result.stdout.splitlines() if re.match(r"[A-Z]: ", line)]
    # No error or warning; and the programs are built with Debian's hardening flags and
    # stripped of their .comment sections, whose tags are only informational.
    faults = [line for line in tags if line.startswith(("E: ", "W: ")) or
              re.match(r"[A-Z]: \S+: (hardening-|binary-has-unneeded-section)", line)]
    check(not faults and result.returncode == 0, "lintian finds faults (status %d):\n%s%s"
          % (result.returncode, result.stdout, result.stderr))
    print("lintian --pedantic: no errors, warnings, hardening or section tags in %s%s"
          % (os.path.basename(deb), tags and "; also:\n" + "\n".join(tags) or ""))


def reproducible(scratch, source_dir, *cmake_args):
    """Builds the project a second time, in another directory and later, and packs it."""
    first = the_deb(scratch)
    build_dir = os.path.join(scratch, "rebuild")
    shutil.rmtree(build_dir, ignore_errors=True)
    steps = [["cmake", "-S", source_dir, "-B", build_dir, "-DVORLIMBA_TESTS=OFF",
              "-DVORLIMBA_BENCHMARKS=OFF", *cmake_args],
             ["cmake", "--build", build_dir, "-j2"],
             ["cpack", "-G", "DEB", "--config", os.path.join(build_dir, "CPackConfig.cmake"),
              "-B", os.path.join(build_dir, "out")]]
    for step in steps:
        result = run(step, timeout=240)
        check(result.returncode == 0, "%s failed:\n%s%s" % (" ".join(step), result.stdout,
                                                             result.stderr))
    debs = glob.glob(os.path.join(build_dir, "out", "*.deb"))
    check(len(debs) == 1, "the second build made %s" % debs)
    second = debs[0]
    if filecmp.cmp(first, second, shallow=False):
        print("%s built again in %s: the same %d bytes"
              % (os.path.basename(first), build_dir, os.path.getsize(first)))
        return
    # Say what differs: the files' bytes, or how the archive stamps them.
    differences = []
    a, b = package_files(first), package_files(second)
    for path in sorted(set(a) | set(b)):
        if path not in a or path not in b:
            differences.append("%s: only in the %s package" % (path, path in a and "first"
                                                                or "second"))
            continue
        for field in ("size", "mtime", "mode", "uid", "gid", "uname", "gname", "linkname"):
            if getattr(a[path], field) != getattr(b[path], field):
                differences.append("%s: %s %r, then %r" % (path, field, getattr(a[path], field),
                                                          getattr(b[path], field)))
    if list(a) != list(b):
        differences.append("the files are in another order")
    unpacked = []
    for deb, name in ((first, "first"), (second, "second")):
        unpacked.append(os.path.join(build_dir, name))
        run(["dpkg-deb", "-R", deb, unpacked[-1]])
    for directory, _, files in os.walk(unpacked[0]):
        for name in files:
            path = os.path.relpath(os.path.join(directory, name), unpacked[0])
            other = os.path.join(unpacked[1], path)
            if os.path.isfile(other) and not filecmp.cmp(os.path.join(directory, name), other,
                                                         shallow=False):
                differences.append("%s: other bytes" % path)
    raise Failure("building again gives another package:\n  %s"
                  % "\n  ".join(differences or ["the archives differ, their files do not"]))


def runs(scratch):
    the_deb(scratch)
    root = os.path.join(scratch, "root")
    xsession.need_tools("xdotool", "xprop")
    entry = read_entry(os.path.join(root, "usr/share/applications", APP_ID + ".desktop"))
    # The menu runs Exec through the session's PATH, which on Debian ends in /usr/games.
    game = shutil.which(entry["Exec"].split()[0],
                        path=os.pathsep.join(os.path.join(root, d) for d in DEBIAN_PATH))
    check(game == os.path.join(root, "usr/games/vorlimba"),
          "the entry's Exec=%s finds %s on a Debian user's PATH, not the packaged "
          "usr/games/vorlimba" % (entry["Exec"], game))

    with tempfile.TemporaryDirectory(prefix="vorlimba-package-") as private:
        xvfb = xsession.Xvfb(os.path.join(os.getcwd(), "xvfb-package.log"))
        window = None
        try:
            window = GameWindow(xvfb, game, private, "the packaged game", cwd=private)
            # Docks match the running window to its menu entry by the window's class.
            props = window.tool("xprop", "-id", str(window.window), "WM_CLASS").decode()
            classes = re.findall(r'"([^"]*)"', props)
            check(entry["StartupWMClass"] in classes,
                  "WM_CLASS %s does not hold the entry's StartupWMClass=%s"
                  % (classes, entry["StartupWMClass"]))
            window.close()
            print("the packaged %s opened its window (class %s) and closed with status 0"
                  % (entry["Exec"], " ".join(classes)))
        finally:
            if window is not None:
                window.stop()
            xvfb.stop()


def main(argv):
    modes = {"desktop-entry": desktop_entry, "metainfo": metainfo, "changelog": changelog,
             "manual-pages": manual_pages, "build": build,
             "contents": contents, "lintian": lintian, "reproducible": reproducible,
             "runs": runs}
    return run_modes(__doc__, {name: (mode, None) for name, mode in modes.items()}, argv)


if __name__ == "__main__":
    sys.exit(main(sys.argv))
