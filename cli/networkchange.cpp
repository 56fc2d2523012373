/*
 * Carries the text of options and plan cells into the values of a network change, and words what a
 * camera reports otherwise afterwards. The Take functions pass text to the shared rules and the
 * verdict through ProblemOf, so an empty FieldProblem means the value was accepted. On the way
 * back, Mismatches words each difference that CompareWithRequest finds. No state is kept between
 * calls.
 */
#include "networkchange.h"

#include "recordtexts.h"
#include "settingsrules.h"

#include <cctype>
#include <cstring>

bool ParseAddressMode(const std::string& text, int* pMode)
{
    // The match is case-sensitive, so a caller that accepts "DHCP" lowers the text first, as the
    // plan reader does. An unknown word leaves *pMode untouched.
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

FieldProblem TakeAddress(SettingField field, const std::string& text, unsigned char out[4])
{
    return ProblemOf(ParseAddressText(field, text.c_str(), out));
}

FieldProblem TakeNetMask(const std::string& text, unsigned char out[4])
{
    SettingVerdict verdict = ParseAddressText(SettingField::NET_MASK, text.c_str(), out);
    return ProblemOf(verdict.Refused() ? verdict : CheckNetMask(out));
}

FieldProblem TakePort(const std::string& text, int32_t* pPort)
{
    return ProblemOf(ParsePortText(SettingField::PORT1, text.c_str(), 1, pPort));
}

FieldProblem TakeText(SettingField field, const std::string& text, int nMaxChars, std::string* pOut)
{
    SettingVerdict verdict = CheckGivenText(field, text, nMaxChars);
    // A refused text leaves *pOut as it was, so the caller must look at the returned problem
    // before using it.
    if (!verdict.Refused())
        *pOut = text;
    return ProblemOf(verdict);
}

bool ChangesAnything(const NetworkChange& c)
{
    // interfaceType and addressMode have no flag of their own; 0 in them means unchanged.
    return c.hasIp || c.hasMask || c.hasGateway || c.hasDns[0] || c.hasDns[1] || c.hasDns[2] || c.interfaceType != 0 ||
           c.addressMode != 0 || c.hasName || c.hasPort || c.hasPort2 || c.hasUser || c.hasPassword;
}

const char* CliFieldWord(SetField field)
{
    switch (field) {
    case SET_FIELD_IP: return "ip";
    case SET_FIELD_NET_MASK: return "mask";
    case SET_FIELD_GATEWAY: return "gateway";
    case SET_FIELD_DNS1: return "dns1";
    case SET_FIELD_DNS2: return "dns2";
    case SET_FIELD_DNS3: return "dns3";
    case SET_FIELD_CAMERA_NAME: return "name";
    case SET_FIELD_PORT1: return "port";
    case SET_FIELD_PORT2: return "port2";
    case SET_FIELD_PPPOE_USER: return "pppoe user";
    case SET_FIELD_STATUS: return "status";
    }
    return "";
}

std::string DifferenceWords(const FieldDifference& d)
{
    std::string word = CliFieldWord(d.field);
    switch (d.field) {
    // Neither user name is printed, only that they differ.
    case SET_FIELD_PPPOE_USER:
        return word + " differs";
    case SET_FIELD_CAMERA_NAME:
    case SET_FIELD_STATUS:
        return word + " \"" + d.reported + "\" (wanted \"" + d.wanted + "\")";
    default:
        return word + " " + d.reported + " (wanted " + d.wanted + ")";
    }
}

std::vector<std::string> Mismatches(const CameraRecord& reported, const CameraRecord& sent, const NetworkChange& change)
{
    std::vector<std::string> fields;
    for (const FieldDifference& d : CompareWithRequest(reported, sent, change))
        fields.push_back(DifferenceWords(d));
    return fields;
}
