#!/usr/bin/env python3
"""The far end of the raw link's wire test.

Listens on one end of a private segment for command frames (EtherType 0x232A,
bytes 14-16 "KLT") from the program under test and answers them:

  0x70  ping: no answer (the program watches its own frame go out)
  0x71  burst: COUNT frames to TARGET, 155 bytes each (MODE 0), of varying
        length up to 1514 bytes (MODE 1), or 1514 bytes each (MODE 2)
  0x72  filter probe: five frames, to broadcast, to another station, to a
        multicast group, and twice to TARGET

Command layout: 17 opcode, 18-21 count (little-endian), 22 mode, 23-28
target, 29-32 tag. Every answer: 14-16 "KLR", 17 0x7E, 18-21 sequence number,
22-25 count, 26-31 the source address the command arrived with, 32-33 the
command's length, 34-37 the tag, then bytes that follow from the sequence
number.

usage: link-peer.py IFACE READY_FILE LOG_FILE
"""
import socket
import struct
import sys

ETH_P_ALL = 0x0003
FRAME_TYPE = b"\x23\x2a"
COMMAND = b"KLT"
ANSWER = b"KLR"
PACKET_OUTGOING = 4
HEADER = 38

BROADCAST = b"\xff" * 6
OTHER_STATION = bytes.fromhex("020000000099")
MULTICAST = bytes.fromhex("01005e000001")


def answer(dst, own, seq, count, seen_src, seen_len, tag, length):
    head = (dst + own + FRAME_TYPE + ANSWER + b"\x7e" + struct.pack("<II", seq, count) + seen_src
            + struct.pack("<H", seen_len) + tag)
    body = bytes((seq * 7 + i) & 0xFF for i in range(HEADER, length))
    return head + body


def burst_length(mode, seq):
    if mode == 0:
        return 155
    if mode == 1:
        return 60 + (seq * 97) % 1455
    return 1514


def main():
    iface, ready_file, log_file = sys.argv[1:4]
    sock = socket.socket(socket.AF_PACKET, socket.SOCK_RAW, socket.htons(ETH_P_ALL))
    sock.bind((iface, ETH_P_ALL))
    sock.setsockopt(socket.SOL_SOCKET, socket.SO_SNDBUF, 8 << 20)
    own = sock.getsockname()[4]
    log = open(log_file, "w", buffering=1)
    with open(ready_file, "w") as ready:
        ready.write(own.hex(":") + "\n")
    while True:
        frame, address = sock.recvfrom(65536)
        if address[2] == PACKET_OUTGOING or len(frame) < 33:
            continue
        if frame[12:14] != FRAME_TYPE or frame[14:17] != COMMAND:
            continue
        opcode = frame[17]
        count = struct.unpack("<I", frame[18:22])[0]
        mode = frame[22]
        target = frame[23:29]
        tag = frame[29:33]
        seen_src = frame[6:12]
        log.write("command 0x%02x count %d mode %d from %s length %d tag %s\n"
                  % (opcode, count, mode, seen_src.hex(":"), len(frame), tag.hex()))
        if opcode == 0x71:
            frames = [answer(target, own, seq, count, seen_src, len(frame), tag, burst_length(mode, seq))
                      for seq in range(count)]
        elif opcode == 0x72:
            destinations = [BROADCAST, OTHER_STATION, MULTICAST, target, target]
            frames = [answer(dst, own, seq, len(destinations), seen_src, len(frame), tag, 155)
                      for seq, dst in enumerate(destinations)]
        else:
            continue
        for out in frames:
            sock.send(out)
        log.write("sent %d\n" % len(frames))


if __name__ == "__main__":
    main()
