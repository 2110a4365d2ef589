#!/usr/bin/env python3
"""Makes the zip of the browser page's site folder, for putting on any web host: every file of
SITE in one folder named for the version.

    make_site_zip.py OUT.zip VERSION DATE_EPOCH SITE

The same folder gives the same bytes: the entries come sorted by name, each dated DATE_EPOCH
(the commit's time, in UTC) and readable by everyone, whatever the files' own dates and modes.
A site holds no sub-folders and no links; one that does is refused, not half packed.
"""

import os
import sys
import time
import zipfile


def main(argv):
    if len(argv) != 5:
        print(__doc__, file=sys.stderr)
        return 2
    out, version, epoch, site = argv[1:]
    # A zip entry's date has two-second steps and starts in 1980.
    date = time.gmtime(max(int(epoch), 315532800))[:6]
    folder = "vorlimba-%s-web/" % version
    names = sorted(os.listdir(site))
    for name in names:
        path = os.path.join(site, name)
        if os.path.islink(path) or not os.path.isfile(path):
            print("make_site_zip.py: %s is not a plain file" % path, file=sys.stderr)
            return 1
    with zipfile.ZipFile(out, "w") as z:
        for name in names:
            with open(os.path.join(site, name), "rb") as f:
                data = f.read()
            info = zipfile.ZipInfo(folder + name, date_time=date)
            info.compress_type = zipfile.ZIP_DEFLATED
            info.create_system = 3  # Unix: the mode below
            info.external_attr = (0o100644 << 16)
            z.writestr(info, data, compresslevel=9)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
