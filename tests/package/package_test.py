#!/usr/bin/env python3
"""The game as a desktop program: its menu entry, its metainfo, its Debian package.

    package_test.py desktop-entry DESKTOP
        the menu entry is valid and launches the game with its icon, in the games menu
    package_test.py metainfo METAINFO DESKTOP VERSION SCREENSHOT
        the metainfo is valid, names the entry, this version and the screenshot's real size
    package_test.py build CPACK_CONFIG SCRATCH
        cpack makes exactly one .deb, unpacked with dpkg -x into SCRATCH/root
    package_test.py contents SCRATCH VERSION DESKTOP METAINFO ICON_DIR SIZES...
        the package's fields, and exactly the files an installed game needs
    package_test.py runs SCRATCH WINDOW_TEST
        the packaged game opens its window on a private X server and a close request ends
        it with status 0

Uses desktop-file-validate, appstreamcli, cpack, dpkg-deb, ImageMagick's convert and, for
`runs`, Xvfb, xdotool and xprop (the X session helpers of tests/xsession.py). Every wait
is bounded.
"""

import configparser
import filecmp
import glob
import os
import re
import shutil
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ET

APP_ID = "io.github.vorlimba.Vorlimba"


class Failure(Exception):
    pass


def check(condition, message):
    if not condition:
        raise Failure(message)


def run(args, timeout=60, **kwargs):
    try:
        return subprocess.run(args, capture_output=True, text=True, timeout=timeout, **kwargs)
    except FileNotFoundError:
        raise Failure("%s is not installed (scripts/setup installs it)" % args[0])
    except subprocess.TimeoutExpired:
        raise Failure("%s did not finish within %d s" % (" ".join(args), timeout))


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


def scaled(pixels, width, factor):
    """RGBA pixels enlarged by a whole factor, each pixel becoming a factor x factor square."""
    rows = []
    for y in range(len(pixels) // (width * 4)):
        row = b"".join(pixels[at:at + 4] * factor
                       for at in range(y * width * 4, (y + 1) * width * 4, 4))
        rows.append(row * factor)
    return b"".join(rows)


def first_difference(a, b, width):
    """The (x, y) of the first pixel where two RGBA pictures of one width differ, or None."""
    if a == b:
        return None
    at = next(i for i in range(min(len(a), len(b))) if a[i] != b[i]) // 4
    return "(%d, %d)" % (at % width, at // width)


def metainfo(path, desktop, version, screenshot):
    result = run(["appstreamcli", "validate", "--no-net", "--explain", path])
    check(result.returncode == 0, "appstreamcli validate failed:\n%s%s"
          % (result.stdout, result.stderr))
    check(not re.search(r"^[EW]: ", result.stdout, re.M),
          "appstreamcli reports errors or warnings:\n%s" % result.stdout)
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


def contents(scratch, version, desktop, metainfo_path, icon_dir, *sizes):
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

    # Exactly the files a desktop program needs, owned by root.
    icons = ["usr/share/icons/hicolor/%sx%s/apps/%s.png" % (s, s, APP_ID) for s in sizes]
    wanted = {"usr/bin/vorlimba", "usr/share/doc/vorlimba/copyright",
              "usr/share/applications/%s.desktop" % APP_ID,
              "usr/share/metainfo/%s.metainfo.xml" % APP_ID} | set(icons)
    listing = run(["dpkg-deb", "--contents", deb]).stdout.splitlines()
    found = set()
    for line in listing:
        parts = line.split(None, 5)
        check(parts[1] == "root/root", "not owned by root: %s" % line)
        if parts[0].startswith("-"):
            found.add(parts[5].removeprefix("./"))
    check(found == wanted, "the package holds %s; missing %s"
          % (sorted(found - wanted) and "also %s" % sorted(found - wanted) or "nothing more",
             sorted(wanted - found) or "nothing"))

    game = os.path.join(root, "usr/bin/vorlimba")
    with open(game, "rb") as f:
        check(f.read(4) == b"\x7fELF", "usr/bin/vorlimba is not a program")
    check(os.access(game, os.X_OK), "usr/bin/vorlimba is not executable")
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

    # Each icon is the 32 x 32 one, every pixel a whole square of the size's factor.
    small_w, small_h, small = rgba_pixels(os.path.join(icon_dir, "vorlimba-32.png"))
    check((small_w, small_h) == (32, 32), "vorlimba-32.png is %dx%d" % (small_w, small_h))
    for size, icon in zip(sizes, icons):
        size = int(size)
        width, height, pixels = rgba_pixels(os.path.join(root, icon))
        check((width, height) == (size, size), "%s is %dx%d" % (icon, width, height))
        factor = size // 32
        differs = first_difference(pixels, scaled(small, 32, factor), size)
        check(differs is None, "%s is not the 32 x 32 icon scaled %d times: %s differs"
              % (icon, factor, differs))

    # What a software centre's indexer sees: metainfo, entry and icons together.
    result = run(["appstreamcli", "validate-tree", "--no-net", root])
    check(result.returncode == 0 and not re.search(r"^[EW]: ", result.stdout, re.M),
          "appstreamcli validate-tree finds faults:\n%s%s" % (result.stdout, result.stderr))
    print("%s: fields, Depends %s, %d files, icons %s" % (os.path.basename(deb),
          fields["Depends"], len(found), " ".join(sizes)))


def runs(scratch):
    sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
    import xsession as wt
    try:
        run_packaged_game(scratch, wt)
    except wt.Failure as failure:
        raise Failure(str(failure))


def run_packaged_game(scratch, wt):
    the_deb(scratch)
    root = os.path.join(scratch, "root")
    wt.need_tools("xdotool", "xprop")
    entry = read_entry(os.path.join(root, "usr/share/applications", APP_ID + ".desktop"))
    game = os.path.join(root, "usr/bin", entry["Exec"].split()[0])
    check(os.access(game, os.X_OK), "the entry's Exec=%s is not in the package's usr/bin"
          % entry["Exec"])

    with tempfile.TemporaryDirectory(prefix="vorlimba-package-") as private:
        xvfb = wt.Xvfb(os.path.join(os.getcwd(), "xvfb-package.log"))
        proc = None
        try:
            env = wt.base_env(private)
            env["DISPLAY"] = xvfb.display
            output_path = os.path.join(private, "output")
            with open(output_path, "wb") as output:
                proc = subprocess.Popen([game], env=env, cwd=private, stdin=subprocess.DEVNULL,
                                        stdout=output, stderr=subprocess.STDOUT)

            def said():
                with open(output_path, errors="replace") as f:
                    return f.read()

            def find_window():
                check(proc.poll() is None, "the packaged game exited with status %s before "
                      "its window appeared; it said:\n%s" % (proc.returncode, said()))
                code, out = wt.run_tool(env, "xdotool", "search", "--onlyvisible", "--name",
                                        "^Vorlimba$")
                return out.split() if code == 0 else None

            windows = wt.wait_until('the packaged game\'s window "Vorlimba"', 15, find_window)
            check(len(windows) == 1, "expected one window, found %s" % windows)
            window = int(windows[0])

            # Docks match the running window to its menu entry by the window's class.
            _, props = wt.run_tool(env, "xprop", "-id", str(window), "WM_CLASS")
            classes = re.findall(r'"([^"]*)"', props)
            check(entry["StartupWMClass"] in classes,
                  "WM_CLASS %s does not hold the entry's StartupWMClass=%s"
                  % (classes, entry["StartupWMClass"]))

            wt.send_close_request(xvfb.display, window)
            try:
                status = proc.wait(timeout=5)
            except subprocess.TimeoutExpired:
                raise Failure("the packaged game did not end within 5 s of the close request")
            check(status == 0, "the packaged game ended with status %s; it said:\n%s"
                  % (status, said()))
            print("the packaged %s opened its window (class %s) and closed with status 0"
                  % (entry["Exec"], " ".join(classes)))
        finally:
            if proc is not None and proc.poll() is None:
                proc.kill()
                proc.wait()
            xvfb.stop()


def main(argv):
    modes = {"desktop-entry": desktop_entry, "metainfo": metainfo,
             "build": build, "contents": contents, "runs": runs}
    if len(argv) < 3 or argv[1] not in modes:
        print(__doc__, file=sys.stderr)
        return 2
    try:
        modes[argv[1]](*argv[2:])
    except Failure as failure:
        print("FAILED: %s" % failure, file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
