// Address resolution frames on the cameras' segment: the probe that asks who
// holds an IPv4 address without claiming one (sender address 0.0.0.0, as a
// host checking an address before taking it does), the answer a holder
// sends, and the reading of any such frame. Plain bytes in and out.
#pragma once

#include <cstdint>
#include <vector>

const unsigned char ARP_TYPE_0 = 0x08;
const unsigned char ARP_TYPE_1 = 0x06;
// Header (14) and the IPv4-over-Ethernet body (28); frames on the wire are
// padded to the 60-byte minimum.
const int ARP_FRAME_LENGTH = 42;
const int ARP_PADDED_LENGTH = 60;

struct ArpMessage {
    int op = 0;  // 1 request, 2 reply
    unsigned char senderMac[6] = {0, 0, 0, 0, 0, 0};
    uint32_t senderIp = 0;  // first byte highest
    unsigned char targetMac[6] = {0, 0, 0, 0, 0, 0};
    uint32_t targetIp = 0;
};

bool IsArpFrame(int nLength, const unsigned char* pFrame);
// The probe for one address, broadcast, padded: the sender address is
// 0.0.0.0 so that no host's cache learns anything from it.
std::vector<unsigned char> BuildArpProbe(const unsigned char senderMac[6], uint32_t address);
// A holder's reply to a request (the reply goes to the requester's MAC).
std::vector<unsigned char> BuildArpReply(const unsigned char holderMac[6], uint32_t address,
                                         const unsigned char requesterMac[6], uint32_t requesterIp);
// False unless the frame is an IPv4-over-Ethernet request or reply.
bool ParseArp(int nLength, const unsigned char* pFrame, ArpMessage* pMessage);
