// Frames the simulator sends besides the cameras' replies when asked to:
// malformed frames that a receiver must survive without listing anything
// new, and unrelated traffic that a receiver must wade through.
#pragma once

#include "replyframes.h"

#include <cstdint>
#include <vector>

// Sources of the extra frames: locally administered, outside the 02:4b
// prefix of generated cameras.
extern const unsigned char STRAY_SOURCE[6];
extern const unsigned char FLOOD_SOURCE[6];
const unsigned char FLOOD_ETHERTYPE_0 = 0x88;  // local experimental EtherType 0x88B5
const unsigned char FLOOD_ETHERTYPE_1 = 0xB5;
const int FLOOD_FRAME_SIZE = 60;

enum BurstKind { BURST_DISCOVERY, BURST_ACCESS_POINTS };

// The malformed frames of one burst. pFirstReply is the burst's first valid
// reply (null when it has none); frames that a lenient receiver could still
// accept carry only what that reply already carries, so a receiver lists
// exactly the valid cameras and access points, in the same order:
//  - a 14-byte frame (header up to the frame type) and a 17-byte one (no opcode);
//  - an access-point list whose count (200) names more entries than the frame
//    holds: in an access-point burst it carries the first entry of
//    pFirstReply, then 42 bytes of a cut entry; otherwise only the cut entry;
//  - 155-byte camera-like frames from STRAY_SOURCE with opcodes no phase accepts;
//  - the same with a wrong frame type (0x23 0x2B and 0x2A 0x23) and opcode 0x12;
//  - two 1514-byte frames: pFirstReply padded with 0xEE, and a stray frame with
//    opcode 0x72.
std::vector<Frame> BuildMalformedFrames(BurstKind kind, const Frame* pFirstReply, const unsigned char* pDest);

// 60 bytes of EtherType 0x88B5 to pDest, numbered by nSequence.
Frame BuildFloodFrame(const unsigned char* pDest, uint32_t nSequence);

// Interleaves nFlood flood frames evenly among frames (all at the end when
// there are none).
std::vector<Frame> InterleaveFlood(const std::vector<Frame>& frames, int nFlood, const unsigned char* pDest);
