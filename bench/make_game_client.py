#!/usr/bin/env python3
"""A game-size client: the sample client's package with asset bundles of
random bytes added as stored entries (assets/bundles/bundle-NNN.bundle), as a
released game's client carries its art and sound. The bundles are stored, as
a packer told not to compress them (apktool's doNotCompress) stores them;
apktool lists each of them under doNotCompress when it unpacks the package.
Their sizes are no multiple of four, so that every one after the first lies
off the 4-byte boundary until the package is aligned. The bytes come from a
fixed seed: the same arguments give the same package.

usage: make_game_client.py SAMPLE_APK GAME_APK [MEGABYTES [BUNDLES]]
  MEGABYTES  the bundles' total size in MB (10^6 bytes), 400 by default
  BUNDLES    how many, 40 by default
"""
import random
import shutil
import sys
import zipfile


def main(sample, game, megabytes=400, bundles=40):
    total = int(megabytes) * 1000 * 1000
    count = int(bundles)
    shutil.copyfile(sample, game)
    noise = random.Random(22)
    with zipfile.ZipFile(game, "a", compression=zipfile.ZIP_STORED) as package:
        for index in range(count):
            size = total // count + 2 * index + 1
            info = zipfile.ZipInfo(f"assets/bundles/bundle-{index:03}.bundle", date_time=(2024, 1, 1, 0, 0, 0))
            info.compress_type = zipfile.ZIP_STORED
            info.external_attr = 0o644 << 16
            package.writestr(info, noise.randbytes(size))


if __name__ == "__main__":
    if not 3 <= len(sys.argv) <= 5:
        sys.exit(__doc__)
    main(*sys.argv[1:])
