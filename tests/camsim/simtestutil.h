// Shared helpers of the simulator's unit tests.
#pragma once

#include "camerasimulator.h"
#include "cameraframes.h"

#include <cstring>
#include <string>
#include <vector>

// Turns packets of the protocol library into plain byte vectors and hands them to the simulator by
// direct call. A request helper fills a packet with the library's build function, stamps HOST_MAC
// into its source address and copies the bytes out through Bytes; Handle passes such a frame to a
// simulator and returns what it collected. The other helpers fill text fields, compare MAC
// addresses and name the fields in which two camera records differ.
const unsigned char HOST_MAC[6] = {0x52, 0x54, 0x00, 0x12, 0x34, 0x56};

inline std::vector<unsigned char> Bytes(const CScanPacket& packet)
{
    return std::vector<unsigned char>(packet.GetData(), packet.GetData() + packet.GetLength());
}

inline std::vector<unsigned char> DiscoveryRequest()
{
    CDiscoveryPacket packet;
    BuildDiscoveryRequest(packet);
    std::memcpy(packet.GetSourceAddress(), HOST_MAC, 6);
    return Bytes(packet);
}

inline std::vector<unsigned char> AccessPointScanRequest()
{
    CDiscoveryPacket packet;
    BuildAccessPointScanRequest(packet);
    std::memcpy(packet.GetSourceAddress(), HOST_MAC, 6);
    return Bytes(packet);
}

inline std::vector<unsigned char> SetNetworkRequest(const CameraRecord& record)
{
    CNetworkPacket packet;
    BuildSetNetworkRequest(packet, record);
    std::memcpy(packet.GetSourceAddress(), HOST_MAC, 6);
    return Bytes(packet);
}

inline std::vector<unsigned char> SetWirelessRequest(const unsigned char* pMac, unsigned char type,
                                                     unsigned char encryption, const char* pszSsid, const char* pKey)
{
    CWlanPacket packet;
    BuildSetWirelessRequest(packet, pMac, type, encryption, pszSsid, pKey);
    std::memcpy(packet.GetSourceAddress(), HOST_MAC, 6);
    return Bytes(packet);
}

// A new FrameResult for each call keeps the replies to one frame apart from those to an earlier
// one.
inline FrameResult Handle(CCameraSimulator& simulator, const std::vector<unsigned char>& frame)
{
    FrameResult result;
    simulator.HandleFrame(static_cast<int>(frame.size()), frame.data(), &result);
    return result;
}

// The whole field is zeroed first, so no old bytes remain behind a shorter text. The text must be
// shorter than nCapacity, so that at least one of those zeros stays as its terminator.
inline void PutText(char* pDest, size_t nCapacity, const std::string& text)
{
    std::memset(pDest, 0, nCapacity);
    std::memcpy(pDest, text.data(), text.size());
}

inline bool SameMac(const unsigned char* a, const unsigned char* b) { return std::memcmp(a, b, 6) == 0; }

// Field by field: the records have padding, so whole-record memcmp would
// compare indeterminate bytes.
inline std::string RecordDifference(const CameraRecord& a, const CameraRecord& b)
{
    // Stays empty when the compared fields agree. Each differing field adds a space and its name,
    // so a different address and first port give " ip port1".
    std::string diff;
    auto bytes = [&](const char* pszName, const void* x, const void* y, size_t n) {
        if (std::memcmp(x, y, n) != 0)
            diff += std::string(" ") + pszName;
    };
    auto text = [&](const char* pszName, const char* x, const char* y) {
        // Comparison ends at the first zero, so leftovers behind a terminator do not count, and
        // the size limit stops it in a field with no terminator.
        if (std::strncmp(x, y, TEXT_FIELD_SIZE) != 0)
            diff += std::string(" ") + pszName;
    };
    bytes("mac", a.mac, b.mac, 6);
    bytes("ip", a.ip, b.ip, 4);
    bytes("netMask", a.netMask, b.netMask, 4);
    bytes("gateway", a.gateway, b.gateway, 4);
    bytes("dns1", a.dns1, b.dns1, 4);
    bytes("dns2", a.dns2, b.dns2, 4);
    bytes("dns3", a.dns3, b.dns3, 4);
    if (a.port1 != b.port1)
        diff += " port1";
    if (a.port2 != b.port2)
        diff += " port2";
    if (a.wifiCapability != b.wifiCapability)
        diff += " wifiCapability";
    text("cameraName", a.cameraName, b.cameraName);
    text("userName", a.userName, b.userName);
    text("password", a.password, b.password);
    if (a.currentStatus != b.currentStatus)
        diff += " currentStatus";
    // interfaceType and addressMode are not compared, so records that differ just there count as
    // equal.
    return diff;
}
