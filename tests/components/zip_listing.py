#!/usr/bin/env python3
"""The central directory of ZIP archives as Python's zipfile reads it, one table per archive.

    zip_listing.py ARCHIVE...

For each archive, in the order given:
    archive <tab> listed <tab> <entry count> <tab> <path>
followed by one line per entry, in central-directory order:
    <name hex> <crc> <compressed size> <size> <method> <date> <time> <comment hex>
(tab-separated; date YYYY-MM-DD and time HH:MM:SS are the stored DOS fields), or
    archive <tab> refused <tab> 0 <tab> <path> <tab> <reason>
when zipfile cannot list it, as `python3 -m zipfile -l` would fail on it.

Names are the bytes zipfile lists: its decoded name, cut at a NUL as zipfile does, encoded
back with the codec it was decoded with (UTF-8 when flag bit 11 is set, else CP437).
Only the standard library is used.
"""

import sys
import zipfile


def entry_line(info):
    codec = "utf-8" if info.flag_bits & 0x800 else "cp437"
    name = info.filename.encode(codec)
    year, month, day, hour, minute, second = info.date_time
    return "\t".join(
        [
            name.hex(),
            str(info.CRC),
            str(info.compress_size),
            str(info.file_size),
            str(info.compress_type),
            f"{year:04d}-{month:02d}-{day:02d}",
            f"{hour:02d}:{minute:02d}:{second:02d}",
            info.comment.hex(),
        ]
    )


def main(paths):
    out = sys.stdout
    for path in paths:
        try:
            with zipfile.ZipFile(path) as archive:
                lines = [entry_line(info) for info in archive.infolist()]
        except Exception as error:  # whatever stops zipfile from listing the archive
            reason = " ".join(f"{type(error).__name__}: {error}".split())
            out.write(f"archive\trefused\t0\t{path}\t{reason}\n")
            continue
        out.write(f"archive\tlisted\t{len(lines)}\t{path}\n")
        for line in lines:
            out.write(line + "\n")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
