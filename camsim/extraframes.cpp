/*
 * Builds the extra traffic that is mixed in with the cameras' replies: deliberately broken frames
 * and numbered filler frames. Nearly all the broken ones start as the same made-up camera,
 * rendered by the ordinary discovery reply builder and then cut, padded or given another opcode or
 * frame type. InterleaveFlood spreads filler through a finished list without changing the order of
 * the frames already in it. Nothing here sends a frame or keeps state between calls.
 */
#include "extraframes.h"

#include <cstring>

const unsigned char STRAY_SOURCE[6] = {0x0E, 0x4B, 0x46, 0x00, 0x00, 0x01};
const unsigned char FLOOD_SOURCE[6] = {0x0E, 0x4B, 0x46, 0x00, 0x00, 0x02};

namespace {

const unsigned char UNKNOWN_OPCODES[] = {0x00, 0x02, 0x06, 0x0F, 0x14, 0x16, 0x24, 0x63, 0x72, 0x82, 0xF2, 0xFF};

// A plausible camera that must never be listed.
Frame StrayCameraFrame(const unsigned char* pDest, unsigned char opcode)
{
    SimCamera stray = EmptySimCamera();
    std::memcpy(stray.record.mac, STRAY_SOURCE, 6);
    const unsigned char ip[4] = {192, 0, 2, 66};
    const unsigned char mask[4] = {255, 255, 255, 0};
    std::memcpy(stray.record.ip, ip, 4);
    std::memcpy(stray.record.netMask, mask, 4);
    stray.record.port1 = 80;
    std::strcpy(stray.record.cameraName, "stray");
    stray.record.currentStatus = 1;
    Frame frame = BuildDiscoveryReply(stray, pDest);
    // The builder derives the opcode from currentStatus, here 1 << 4 | 2 = 0x12, so the wanted
    // opcode has to be written over it afterwards.
    frame[OPCODE_OFFSET] = opcode;
    return frame;
}

// Works on its own copy, so one full frame can be cut to several lengths.
Frame Truncated(Frame frame, size_t nLength)
{
    frame.resize(nLength);
    return frame;
}

Frame ApCountOverrun(BurstKind kind, const Frame* pFirstReply, const unsigned char* pDest)
{
    Frame frame(AP_ENTRIES_OFFSET, 0);
    WriteHeader(&frame, pDest, STRAY_SOURCE, OP_AP_LIST);
    frame[AP_COUNT_OFFSET] = 200;
    bool bHasEntry = kind == BURST_ACCESS_POINTS && pFirstReply != nullptr &&
                     pFirstReply->size() >= static_cast<size_t>(AP_ENTRIES_OFFSET + AP_ENTRY_SIZE) &&
                     (*pFirstReply)[AP_COUNT_OFFSET] > 0;
    if (bHasEntry)
        frame.insert(frame.end(), pFirstReply->begin() + AP_ENTRIES_OFFSET,
                     pFirstReply->begin() + AP_ENTRIES_OFFSET + AP_ENTRY_SIZE);
    // The last entry is one byte short: the frame ends at 19 + 43 + 42 = 104 bytes with a real
    // entry before it, at 61 without.
    frame.insert(frame.end(), AP_ENTRY_SIZE - 1, 0xAB);
    return frame;
}

}  // namespace

std::vector<Frame> BuildMalformedFrames(BurstKind kind, const Frame* pFirstReply, const unsigned char* pDest)
{
    std::vector<Frame> frames;
    Frame header = StrayCameraFrame(pDest, 0x12);
    frames.push_back(Truncated(header, MIN_PROTOCOL_FRAME));
    frames.push_back(Truncated(header, OPCODE_OFFSET));
    frames.push_back(ApCountOverrun(kind, pFirstReply, pDest));
    for (unsigned char opcode : UNKNOWN_OPCODES)
        frames.push_back(StrayCameraFrame(pDest, opcode));

    Frame wrongType = StrayCameraFrame(pDest, 0x12);
    wrongType[13] = 0x2B;
    frames.push_back(wrongType);
    wrongType[12] = FRAME_TYPE_1;
    wrongType[13] = FRAME_TYPE_0;
    frames.push_back(wrongType);

    if (pFirstReply != nullptr) {
        Frame padded = *pFirstReply;
        // Even a list of 34 access points has only 1481 bytes, so this pads the reply and does not
        // cut it.
        padded.resize(MAX_ETHERNET_FRAME, 0xEE);
        frames.push_back(padded);
    }
    Frame oversized = StrayCameraFrame(pDest, 0x72);
    oversized.resize(MAX_ETHERNET_FRAME, 0xEE);
    frames.push_back(oversized);
    return frames;
}

Frame BuildFloodFrame(const unsigned char* pDest, uint32_t nSequence)
{
    Frame frame(FLOOD_FRAME_SIZE, 0);
    std::memcpy(frame.data(), pDest, 6);
    std::memcpy(frame.data() + 6, FLOOD_SOURCE, 6);
    frame[12] = FLOOD_ETHERTYPE_0;
    frame[13] = FLOOD_ETHERTYPE_1;
    // The number is stored high byte first: 258 becomes 00 00 01 02 in bytes 14 to 17.
    for (int i = 0; i < 4; ++i)
        frame[static_cast<size_t>(14 + i)] = static_cast<unsigned char>(nSequence >> (24 - 8 * i));
    return frame;
}

std::vector<Frame> InterleaveFlood(const std::vector<Frame>& frames, int nFlood, const unsigned char* pDest)
{
    std::vector<Frame> mixed;
    mixed.reserve(frames.size() + static_cast<size_t>(nFlood));
    uint32_t nSent = 0;
    const uint64_t nTotal = frames.size();
    for (uint64_t j = 0; j < nTotal; ++j) {
        mixed.push_back(frames[j]);
        // Filler frames due after frame j. With 4 frames and nFlood 10 the totals are 2, 5, 7 and
        // 10, so the rounding never loses one.
        uint64_t nDue = (j + 1) * static_cast<uint64_t>(nFlood) / nTotal;
        while (nSent < nDue)
            mixed.push_back(BuildFloodFrame(pDest, nSent++));
    }
    while (nSent < static_cast<uint32_t>(nFlood))
        mixed.push_back(BuildFloodFrame(pDest, nSent++));
    return mixed;
}
