#include "networkchange.h"

#include "recordtexts.h"
#include "settingsrules.h"
#include "statustable.h"

#include <cctype>
#include <cstring>

namespace {

std::string RecordText(const char* psz, size_t nCapacity)
{
    return std::string(psz, strnlen(psz, nCapacity));
}

}  // namespace

bool ParseAddressMode(const std::string& text, int* pMode)
{
    if (text == "static" || text == "manual")
        *pMode = ADDRESS_MANUAL;
    else if (text == "dhcp")
        *pMode = ADDRESS_DHCP;
    else if (text == "pppoe")
        *pMode = ADDRESS_PPPOE;
    else
        return false;
    return true;
}

const char* AddressModeWord(int mode)
{
    switch (mode) {
    case ADDRESS_MANUAL: return "static";
    case ADDRESS_DHCP: return "dhcp";
    case ADDRESS_PPPOE: return "pppoe";
    default: return "unchanged";
    }
}

std::string NotCameraMacReason(const unsigned char mac[6])
{
    switch (ClassifyMac(mac)) {
    case MAC_GROUP:
        return FormatMacColons(mac) + " is a group address (broadcast or multicast), no camera's";
    case MAC_ZERO:
        return FormatMacColons(mac) + " is all zeros, no camera's";
    default:
        return std::string();
    }
}

std::string TakeAddress(const char* pszField, const std::string& text, unsigned char out[4])
{
    return ParseAddressText(pszField, text.c_str(), out);
}

std::string TakeNetMask(const std::string& text, unsigned char out[4])
{
    std::string error = ParseAddressText(FIELD_NET_MASK, text.c_str(), out);
    return error.empty() ? CheckNetMask(FIELD_NET_MASK, out) : error;
}

std::string TakePort(const std::string& text, int32_t* pPort)
{
    return ParsePortText(FIELD_PORT1, text.c_str(), 1, pPort);
}

std::string TakeText(const char* pszField, const std::string& text, int nMaxChars, std::string* pOut)
{
    if (text.find('\0') != std::string::npos)
        return std::string(pszField) + ": must not contain a zero byte.";
    std::string error = CheckTextLength(pszField, text.c_str(), nMaxChars);
    if (error.empty())
        *pOut = text;
    return error;
}

bool ChangesAnything(const NetworkChange& c)
{
    return c.hasIp || c.hasMask || c.hasGateway || c.hasDns[0] || c.hasDns[1] || c.hasDns[2] || c.interfaceType != 0 ||
           c.addressMode != 0 || c.hasName || c.hasPort || c.hasPort2 || c.hasUser || c.hasPassword;
}

std::vector<std::string> Mismatches(const CameraRecord& reported, const CameraRecord& sent, const NetworkChange& change)
{
    std::vector<std::string> fields;
    const bool bManual = sent.addressMode == ADDRESS_MANUAL;
    auto address = [&](bool bGiven, const char* pszName, const unsigned char* pGot, const unsigned char* pWanted) {
        if ((bManual || bGiven) && std::memcmp(pGot, pWanted, 4) != 0)
            fields.push_back(std::string(pszName) + " " + FormatIPv4(pGot) + " (wanted " + FormatIPv4(pWanted) + ")");
    };
    address(change.hasIp, "ip", reported.ip, sent.ip);
    address(change.hasMask, "mask", reported.netMask, sent.netMask);
    address(change.hasGateway, "gateway", reported.gateway, sent.gateway);
    address(change.hasDns[0], "dns1", reported.dns1, sent.dns1);
    address(change.hasDns[1], "dns2", reported.dns2, sent.dns2);
    address(change.hasDns[2], "dns3", reported.dns3, sent.dns3);
    if (std::strncmp(reported.cameraName, sent.cameraName, TEXT_FIELD_SIZE) != 0)
        fields.push_back("name \"" + RecordText(reported.cameraName, TEXT_FIELD_SIZE) + "\" (wanted \"" +
                         RecordText(sent.cameraName, TEXT_FIELD_SIZE) + "\")");
    if (reported.port1 != sent.port1)
        fields.push_back("port " + std::to_string(reported.port1) + " (wanted " + std::to_string(sent.port1) + ")");
    if (reported.port2 != sent.port2)
        fields.push_back("port2 " + std::to_string(reported.port2) + " (wanted " + std::to_string(sent.port2) + ")");
    if (sent.addressMode == ADDRESS_PPPOE && std::strncmp(reported.userName, sent.userName, TEXT_FIELD_SIZE) != 0)
        fields.push_back("pppoe user differs");
    int wanted = StatusOfMode(sent.interfaceType, sent.addressMode);
    if (wanted != 0 && reported.currentStatus != wanted) {
        CameraRecord want = reported;
        want.currentStatus = static_cast<unsigned char>(wanted);
        fields.push_back("status \"" + CameraCellText(reported, 5) + "\" (wanted \"" + CameraCellText(want, 5) + "\")");
    }
    return fields;
}
