#!/usr/bin/env python3
"""Writes each telegram of the M-Bus fixtures (hex text) as raw bytes into a seed folder."""
import pathlib
import sys

source, target = pathlib.Path(sys.argv[1]), pathlib.Path(sys.argv[2])
target.mkdir(parents=True, exist_ok=True)
for hex_file in sorted(source.glob("*/*.hex")):
    data = bytes.fromhex(" ".join(hex_file.read_text().split()))
    (target / f"{hex_file.parent.name}-{hex_file.stem}").write_bytes(data)
