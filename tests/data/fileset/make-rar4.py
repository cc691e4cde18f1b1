#!/usr/bin/env python3
"""Writes a RAR 4 archive whose members are stored (not compressed), following the format's
published description: marker block, archive header, one file header plus data per member, end of
archive block. Debian has no RAR writer, so the tests make their archives with this.

usage: make-rar4.py OUT.rar [--encrypted] NAME=FILE ...
  NAME   the member's name in the archive ('/' separated; written with '\\' as RAR does)
  FILE   the file whose bytes the member holds
  --encrypted  marks every member as encrypted (the data stays plain: readers must refuse it)
"""
import struct
import sys
import zlib


def block(head_type, flags, body, add_size=None):
    # HEAD_CRC covers everything from HEAD_TYPE to the end of the header.
    size = 7 + len(body)
    head = struct.pack('<BHH', head_type, flags, size) + body
    crc = zlib.crc32(head) & 0xFFFF
    return struct.pack('<H', crc) + head


def file_header(name, data, encrypted):
    flags = 0x8000  # LONG_BLOCK: ADD_SIZE (PACK_SIZE) follows
    if encrypted:
        flags |= 0x0004
    raw_name = name.replace('/', '\\').encode('latin-1')
    dos_time = (44 << 25) | (12 << 21) | (14 << 16) | (12 << 11)  # 2024-12-14 12:00
    body = struct.pack('<IIBIIBBHI',
                       len(data),               # PACK_SIZE
                       len(data),               # UNP_SIZE
                       0,                       # HOST_OS: MS-DOS
                       zlib.crc32(data) & 0xFFFFFFFF,
                       dos_time,
                       20,                      # UNP_VER: 2.0
                       0x30,                    # METHOD: store
                       len(raw_name),
                       0x20)                    # ATTR: archive
    return block(0x74, flags, body + raw_name) + data


def main(argv):
    if len(argv) < 2:
        sys.exit(__doc__)
    out = argv[0]
    encrypted = '--encrypted' in argv
    members = [a for a in argv[1:] if a != '--encrypted']
    archive = b'Rar!\x1a\x07\x00'
    archive += block(0x73, 0, struct.pack('<HI', 0, 0))
    for member in members:
        name, path = member.split('=', 1)
        with open(path, 'rb') as f:
            archive += file_header(name, f.read(), encrypted)
    archive += block(0x7B, 0x4000, b'')
    with open(out, 'wb') as f:
        f.write(archive)


if __name__ == '__main__':
    main(sys.argv[1:])
