#!/usr/bin/env python3
"""Seeds for fuzz_export made of the records of a real page picture.

usage: scripts/fuzz-export-seeds.py PICTURE.emf OUTDIR [FILTERS]

Each seed is the input format fuzz_export reads: a first byte choosing the filter and
whether pages go into one file (values 0 .. 2 * FILTERS - 1), then records as a type byte
(record type - 2), a length byte (data bytes / 4) and the data. The records are the first
ones of the picture after its header, those the format can carry."""
import struct
import sys


def records(emf):
    at = struct.unpack_from('<I', emf, 4)[0]  # past the header
    while at + 8 <= len(emf):
        kind, size = struct.unpack_from('<II', emf, at)
        if size < 8 or at + size > len(emf) or kind == 14:
            return
        yield kind, emf[at + 8:at + size]
        at += size


def main():
    emf = open(sys.argv[1], 'rb').read()
    out = sys.argv[2]
    filters = int(sys.argv[3]) if len(sys.argv) > 3 else 12
    body = bytearray()
    count = 0
    for kind, data in records(emf):
        if not 2 <= kind <= 122 or len(data) % 4 or len(data) // 4 > 255:
            continue
        body += bytes([kind - 2, len(data) // 4]) + data
        count += 1
        if count >= 40:
            break
    for choice in range(2 * filters):
        with open(f'{out}/seed-{choice:02d}', 'wb') as f:
            f.write(bytes([choice]) + body)


if __name__ == '__main__':
    main()
