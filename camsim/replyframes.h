// The frames a camera sends: discovery reply, access-point list and set
// reply, byte for byte as the cameras lay them out.
#pragma once

#include "simsegment.h"

#include <vector>

typedef std::vector<unsigned char> Frame;

// The discovery reply has the set-network request's layout and length
// (cameraframes.h).
const int DISCOVERY_REPLY_SIZE = SCAN_PACKET_SIZE;
// The set reply's content is not interpreted by the system: a minimum-size
// Ethernet frame with the header and a zero payload.
const int SET_REPLY_SIZE = 60;

// Bytes 0-17 (WriteFrameHeader): destination, source, frame type, protocol
// tag, opcode.
void WriteHeader(Frame* pFrame, const unsigned char* pDest, const unsigned char* pSource, unsigned char opcode);

// 155 bytes, opcode status << 4 | 2, source the camera's MAC address. pIp
// replaces the camera's address when not null (the changed-address reply).
Frame BuildDiscoveryReply(const SimCamera& camera, const unsigned char* pDest, const unsigned char* pIp = nullptr);
// 19 + 43 x count bytes, opcode 0x15, the camera's entries in its own order.
Frame BuildAccessPointList(const SimSegment& segment, const SimCamera& camera, const unsigned char* pDest);
Frame BuildSetReply(const SimCamera& camera, const unsigned char* pDest);
