#!/usr/bin/env python3
"""Writes one project of many converters, at least MIN_BYTES long, from saved projects.

usage: many_converters.py SEED_FOLDER TARGET_FILE MIN_BYTES

Takes the converter elements of every project in SEED_FOLDER that is smaller than 4 KiB and
repeats them in turn, in the layout the program saves (UTF-16 LE with a byte order mark, CRLF
line ends), until the file holds at least MIN_BYTES: a file that crosses several of the reader's
64 KiB blocks, many children of the root long. The fuzz target loads it and checks that it saves
to its own bytes, as it does with every seed.
"""
import pathlib
import sys

SMALL = 4096
CAPTION = '<project caption="Many converters \u00e4\u20ac">'


def converter_lines(path):
    lines = path.read_bytes().decode("utf-16").split("\r\n")
    # declaration, comment, project start tag, the converters, project end tag, "" after the last CRLF
    if len(lines) < 6 or not lines[2].startswith("<project ") or lines[-2:] != ["</project>", ""]:
        sys.exit(f"{path}: not a project as the program saves one")
    return lines[:2], lines[3:-2]


def main():
    folder, target, min_bytes = pathlib.Path(sys.argv[1]), pathlib.Path(sys.argv[2]), int(sys.argv[3])
    head, blocks = None, []
    for path in sorted(folder.glob("*.bpj")):
        if path.stat().st_size >= SMALL:
            continue
        head, lines = converter_lines(path)
        blocks.append(lines)
    if not blocks:
        sys.exit(f"{folder}: no project smaller than {SMALL} bytes to take converters from")
    lines = head + [CAPTION]
    size = 2 + 2 * len("\r\n".join(lines))
    while size < min_bytes:
        for block in blocks:
            lines += block
            size += 2 * len("\r\n".join(block) + "\r\n")
    lines += ["</project>", ""]
    target.parent.mkdir(parents=True, exist_ok=True)
    target.write_bytes(b"\xff\xfe" + "\r\n".join(lines).encode("utf-16-le"))


main()
