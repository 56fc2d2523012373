/*
 * Builds and reads ARP frames for IPv4 over Ethernet as plain bytes. Both public builders go
 * through BuildArp, which fills one fixed layout. ParseArp requires the same constant fields
 * before it copies the addresses out, so a change to the layout has to be made in both.
 */
#include "arpframes.h"

#include "hostaddress.h"

#include <cstring>

namespace {

std::vector<unsigned char> BuildArp(int op, const unsigned char destination[6], const unsigned char senderMac[6],
                                    uint32_t senderIp, const unsigned char targetMac[6], uint32_t targetIp)
{
    // The zero fill also supplies the padding: the fields end at byte 41, and bytes 42 to 59 are
    // not written again.
    std::vector<unsigned char> frame(ARP_PADDED_LENGTH, 0);
    unsigned char* p = frame.data();
    std::memcpy(p, destination, 6);
    std::memcpy(p + 6, senderMac, 6);
    p[12] = ARP_TYPE_0;
    p[13] = ARP_TYPE_1;
    p[14] = 0x00; p[15] = 0x01;  // Ethernet
    p[16] = 0x08; p[17] = 0x00;  // IPv4
    p[18] = 6;
    p[19] = 4;
    p[20] = 0x00;
    p[21] = static_cast<unsigned char>(op);
    std::memcpy(p + 22, senderMac, 6);
    AddressBytes(senderIp, p + 28);
    std::memcpy(p + 32, targetMac, 6);
    AddressBytes(targetIp, p + 38);
    return frame;
}

}  // namespace

bool IsArpFrame(int nLength, const unsigned char* pFrame)
{
    return nLength >= 14 && pFrame[12] == ARP_TYPE_0 && pFrame[13] == ARP_TYPE_1;
}

std::vector<unsigned char> BuildArpProbe(const unsigned char senderMac[6], uint32_t address)
{
    static const unsigned char broadcast[6] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    static const unsigned char unknown[6] = {0, 0, 0, 0, 0, 0};
    return BuildArp(1, broadcast, senderMac, 0, unknown, address);
}

std::vector<unsigned char> BuildArpReply(const unsigned char holderMac[6], uint32_t address,
                                         const unsigned char requesterMac[6], uint32_t requesterIp)
{
    // The requester's MAC is both the Ethernet destination and the ARP target, so the reply is not
    // broadcast.
    return BuildArp(2, requesterMac, holderMac, address, requesterMac, requesterIp);
}

bool ParseArp(int nLength, const unsigned char* pFrame, ArpMessage* pMessage)
{
    // The length test keeps the reads below, up to byte 41, inside the frame. On false, pMessage
    // is left untouched.
    if (nLength < ARP_FRAME_LENGTH || !IsArpFrame(nLength, pFrame))
        return false;
    // From here offsets count from the ARP body, 14 less than in BuildArp: p[7] is frame byte 21,
    // the operation's low byte.
    const unsigned char* p = pFrame + 14;
    if (p[0] != 0x00 || p[1] != 0x01 || p[2] != 0x08 || p[3] != 0x00 || p[4] != 6 || p[5] != 4 || p[6] != 0)
        return false;
    if (p[7] != 1 && p[7] != 2)
        return false;
    pMessage->op = p[7];
    std::memcpy(pMessage->senderMac, p + 8, 6);
    pMessage->senderIp = AddressValue(p + 14);
    std::memcpy(pMessage->targetMac, p + 18, 6);
    pMessage->targetIp = AddressValue(p + 24);
    return true;
}
