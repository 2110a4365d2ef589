#!/usr/bin/env python3
"""Makes the zip that Windows players download, one folder named for the version: the game, a
README.txt, the game's licence and the font's at its top, where a player sees what to
double-click, and the simulator in its `tools` folder.

    make_zip.py OUT.zip VERSION DATE_EPOCH GAME.exe SIM.exe README.txt LICENSE FONT_LICENSE

The same inputs give the same bytes: the entries come in a fixed order, each dated
DATE_EPOCH (the last commit's time, in UTC) with fixed attributes. The text files get
Windows' CRLF line ends, so that every editor on Windows shows them as written.
"""

import sys
import time
import zipfile


def crlf(data):
    return data.replace(b"\r\n", b"\n").replace(b"\n", b"\r\n")


def main(argv):
    if len(argv) != 9:
        print(__doc__, file=sys.stderr)
        return 2
    out, version, epoch, game, sim, readme, licence, font_licence = argv[1:]
    # A zip entry's date has two-second steps and starts in 1980.
    date = time.gmtime(max(int(epoch), 315532800))[:6]
    folder = "vorlimba-%s/" % version

    def read(path):
        with open(path, "rb") as f:
            return f.read()

    entries = [
        ("vorlimba.exe", read(game)),
        ("README.txt", crlf(read(readme).replace(b"@VERSION@", version.encode()))),
        ("LICENSE.txt", crlf(read(licence))),
        ("FONT-LICENSE.txt", crlf(read(font_licence))),
        ("tools/vorlimba-sim.exe", read(sim)),
    ]
    with zipfile.ZipFile(out, "w") as z:
        for name, data in entries:
            info = zipfile.ZipInfo(folder + name, date_time=date)
            info.compress_type = zipfile.ZIP_DEFLATED
            info.create_system = 0  # MS-DOS: attributes as Windows reads them
            info.external_attr = 0x20  # the archive bit, nothing else
            z.writestr(info, data, compresslevel=9)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
