#include "replyframes.h"

#include <cstring>

namespace {

void PutText(Frame* pFrame, int nOffset, const char* pText, int nWidth)
{
    for (int i = 0; i < nWidth && pText[i] != '\0'; ++i)
        (*pFrame)[static_cast<size_t>(nOffset + i)] = static_cast<unsigned char>(pText[i]);
}

void PutPort(Frame* pFrame, int nOffset, int32_t port)
{
    (*pFrame)[static_cast<size_t>(nOffset)] = static_cast<unsigned char>(port & 0xFF);
    (*pFrame)[static_cast<size_t>(nOffset + 1)] = static_cast<unsigned char>((port >> 8) & 0xFF);
}

}  // namespace

void WriteHeader(Frame* pFrame, const unsigned char* pDest, const unsigned char* pSource, unsigned char opcode)
{
    unsigned char* p = pFrame->data();
    std::memcpy(p, pDest, 6);
    std::memcpy(p + 6, pSource, 6);
    p[12] = FRAME_TYPE_0;
    p[13] = FRAME_TYPE_1;
    p[14] = 0x90;
    p[15] = 0x23;
    p[16] = 0x2A;
    p[OPCODE_OFFSET] = opcode;
}

Frame BuildDiscoveryReply(const SimCamera& camera, const unsigned char* pDest, const unsigned char* pIp)
{
    const CameraRecord& r = camera.record;
    Frame frame(DISCOVERY_REPLY_SIZE, 0);
    WriteHeader(&frame, pDest, r.mac, static_cast<unsigned char>((r.currentStatus << 4) | 0x02));
    const unsigned char* addresses[] = {pIp != nullptr ? pIp : r.ip, r.netMask, r.gateway, r.dns1, r.dns2, r.dns3};
    for (int i = 0; i < 6; ++i)
        std::memcpy(&frame[static_cast<size_t>(18 + 4 * i)], addresses[i], 4);
    PutPort(&frame, 42, r.port1);
    PutPort(&frame, 44, r.port2);
    frame[46] = r.wifiCapability;
    // Bytes 47-56 are reserved and stay zero.
    PutText(&frame, 57, r.cameraName, 32);
    PutText(&frame, 90, r.userName, 32);
    PutText(&frame, 123, r.password, 32);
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
