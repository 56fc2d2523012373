#!/usr/bin/env python3
"""Writes the fuzzers' seed corpus from the protocol's own examples: requests,
full and short discovery replies, access-point lists (empty, two entries, a
count larger than the frame), and a scanner input sequence of them."""
import os
import struct
import sys


def header(dst, src, opcode):
    return bytes(dst) + bytes(src) + b"\x23\x2a\x90\x23\x2a" + bytes([opcode])


def discovery_reply(status, length=155):
    f = bytearray(header([0xFF] * 6, [0, 0x11, 0x22, 0x33, 0x44, status], (status << 4) | 2))
    f += bytes([192, 168, 1, 10 + status, 255, 255, 255, 0, 192, 168, 1, 1, 8, 8, 8, 8, 8, 8, 4, 4, 1, 1, 1, 1])
    f += struct.pack("<HH", 80, 554) + b"\x01" + bytes(10)
    f += b"Camera".ljust(33, b"\0") + b"user".ljust(33, b"\0") + b"p" * 32
    assert len(f) == 155
    return bytes(f[:length]) if length <= 155 else bytes(f) + bytes(length - 155)


def ap_list(count, entries):
    f = bytearray(header([0xFF] * 6, [0, 0x11, 0x22, 0x33, 0x44, 0x55], 0x15)) + bytes([count])
    for i in range(entries):
        f += bytes([0xA0, 0, 0, 0, 0, i, 1, i % 4, 200, 6]) + (b"net%d" % i).ljust(33, b"\0")
    return bytes(f)


def request(opcode, length=155):
    return header([0xFF] * 6, [0] * 6, opcode) + bytes(length - 18)


def main(out):
    parsers = os.path.join(out, "parsers")
    filter_seeds = os.path.join(out, "scanfilter")
    os.makedirs(parsers, exist_ok=True)
    os.makedirs(filter_seeds, exist_ok=True)
    frames = {
        "discover": request(0x01),
        "scan_ap": request(0x05),
        "set_wlan": request(0x25, 117),
        "set_reply": request(0x04),
        "reply_full": discovery_reply(5),
        "reply_60": discovery_reply(1, 60),
        "reply_200": discovery_reply(6, 200),
        "ap_empty": ap_list(0, 0),
        "ap_two": ap_list(2, 2),
        "ap_lying": ap_list(200, 2),
        "short13": request(0x01)[:13],
    }
    for name, data in frames.items():
        with open(os.path.join(parsers, name), "wb") as f:
            f.write(data)
    seq = [discovery_reply(1), discovery_reply(1), discovery_reply(2), ap_list(3, 3), ap_list(2, 2), ap_list(9, 1)]
    blob = bytes([1]) + b"".join(struct.pack("<H", len(x)) + x for x in seq)
    with open(os.path.join(filter_seeds, "discovery_sequence"), "wb") as f:
        f.write(blob)
    with open(os.path.join(filter_seeds, "config_sequence"), "wb") as f:
        f.write(bytes([2]) + b"".join(struct.pack("<H", len(x)) + x for x in [request(0x04), request(0x33)]))


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else "fuzz/seeds")
