/*
 * Lays out the frames a camera answers with. Each builder starts from a zeroed buffer and writes
 * the header with the camera's MAC address as source, then adds the body if there is one; bytes
 * nobody writes stay zero.
 */
#include "replyframes.h"

#include "cameraframes.h"

#include <cstring>

void WriteHeader(Frame* pFrame, const unsigned char* pDest, const unsigned char* pSource, unsigned char opcode)
{
    WriteFrameHeader(pFrame->data(), pDest, pSource, opcode);
}

Frame BuildDiscoveryReply(const SimCamera& camera, const unsigned char* pDest, const unsigned char* pIp)
{
    CameraRecord r = camera.record;
    if (pIp != nullptr)
        std::memcpy(r.ip, pIp, 4);
    Frame frame(DISCOVERY_REPLY_SIZE, 0);
    // Status 5, for example, gives opcode 0x52.
    WriteHeader(&frame, pDest, r.mac, static_cast<unsigned char>((r.currentStatus << 4) | 0x02));
    WriteNetworkLayout(frame.data(), r);
    return frame;
}

Frame BuildAccessPointList(const SimSegment& segment, const SimCamera& camera, const unsigned char* pDest)
{
    size_t nCount = camera.accessPoints.size();
    Frame frame(AP_ENTRIES_OFFSET, 0);
    WriteHeader(&frame, pDest, camera.record.mac, OP_AP_LIST);
    frame.resize(AP_ENTRIES_OFFSET + AP_ENTRY_SIZE * nCount, 0);
    frame[AP_COUNT_OFFSET] = static_cast<unsigned char>(nCount);
    for (size_t i = 0; i < nCount; ++i) {
        // The camera holds indices, so it must belong to this very segment. The record is copied
        // as it lies in memory, which has to match the entry's layout on the wire.
        const AccessPointRecord& ap = segment.accessPoints[static_cast<size_t>(camera.accessPoints[i])];
        std::memcpy(&frame[AP_ENTRIES_OFFSET + AP_ENTRY_SIZE * i], &ap, AP_ENTRY_SIZE);
    }
    return frame;
}

Frame BuildSetReply(const SimCamera& camera, const unsigned char* pDest)
{
    Frame frame(SET_REPLY_SIZE, 0);
    WriteHeader(&frame, pDest, camera.record.mac, OP_SET_REPLY);
    return frame;
}
