#include "framelog.h"

#include "records.h"
#include "segmentfile.h"

#include <cstdio>
#include <sstream>

namespace {

std::string Hex2(unsigned value)
{
    char text[3];
    std::snprintf(text, sizeof(text), "%02x", value & 0xFF);
    return text;
}

std::string TextAt(const unsigned char* pFrame, int nOffset, int nWidth)
{
    return EncodeText(reinterpret_cast<const char*>(pFrame + nOffset), static_cast<size_t>(nWidth));
}

void DescribeSetNetwork(const unsigned char* p, std::ostringstream& line)
{
    line << " set-network ip=" << FormatIpv4(p + 18) << " mask=" << FormatIpv4(p + 22)
         << " gateway=" << FormatIpv4(p + 26) << " dns=" << FormatIpv4(p + 30) << ',' << FormatIpv4(p + 34) << ','
         << FormatIpv4(p + 38) << " port1=" << (p[42] + 256 * p[43]) << " port2=" << (p[44] + 256 * p[45])
         << " wifi=" << int(p[46]) << " name=" << TextAt(p, 57, 32) << " user=" << MASKED_SECRET
         << " password=" << MASKED_SECRET;
}

void DescribeSetWireless(const unsigned char* p, std::ostringstream& line)
{
    line << " set-wireless type=" << int(p[18]) << " enc=" << int(p[19]) << " ssid=" << TextAt(p, 20, 32)
         << " key=" << MASKED_SECRET;
}

}  // namespace

std::string DescribeFrame(int nLength, const unsigned char* pFrame)
{
    std::ostringstream line;
    line << "len=" << nLength;
    if (nLength < MIN_PROTOCOL_FRAME) {
        line << " runt";
        return line.str();
    }
    line << " src=" << FormatMacLower(pFrame + 6) << " dst=" << FormatMacLower(pFrame) << " type=" << Hex2(pFrame[12])
         << Hex2(pFrame[13]);
    if (pFrame[12] != FRAME_TYPE_0 || pFrame[13] != FRAME_TYPE_1)
        return line.str();
    if (nLength <= OPCODE_OFFSET) {
        line << " op=none";
        return line.str();
    }
    unsigned char op = pFrame[OPCODE_OFFSET];
    line << " op=" << Hex2(op);
    // Field details only for requests of full length: a shorter frame is
    // ignored, and its bytes are not worth a guess.
    if (op == OP_DISCOVER)
        line << " discover";
    else if (op == OP_SCAN_AP)
        line << " scan-ap";
    else if ((IsSetNetworkOpcode(op) || op == OP_INVALID_SET_NETWORK) && nLength >= SCAN_PACKET_SIZE)
        DescribeSetNetwork(pFrame, line);
    else if (op == OP_SET_WLAN && nLength >= WLAN_PACKET_SIZE)
        DescribeSetWireless(pFrame, line);
    return line.str();
}
