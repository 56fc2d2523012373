/*
 * Turns a received frame into one line of text for the log. DescribeFrame works through the header
 * from front to back and stops as soon as the frame is too short or of another type, so the length
 * is checked before the bytes that depend on it are read. Full-length set requests go to a helper
 * that appends their fields to the same stream, with a mask in place of each secret.
 */
#include "framelog.h"

#include "cameraframes.h"
#include "recordtexts.h"
#include "records.h"
#include "segmentfile.h"

#include <cstdio>
#include <cstring>
#include <sstream>

namespace {

std::string Hex2(unsigned value)
{
    char text[3];
    // The mask keeps the value to two digits, which with the terminator just fill the buffer.
    std::snprintf(text, sizeof(text), "%02x", value & 0xFF);
    return text;
}

void DescribeSetNetwork(const unsigned char* p, std::ostringstream& line)
{
    CameraRecord r;
    std::memset(&r, 0, sizeof(r));
    ReadNetworkLayout(p, &r);
    // The name comes from the network; EncodeText escapes blanks and control bytes, so it cannot
    // break the log line or pass for another field.
    line << " set-network ip=" << FormatIPv4(r.ip) << " mask=" << FormatIPv4(r.netMask)
         << " gateway=" << FormatIPv4(r.gateway) << " dns=" << FormatIPv4(r.dns1) << ',' << FormatIPv4(r.dns2) << ','
         << FormatIPv4(r.dns3) << " port1=" << r.port1 << " port2=" << r.port2 << " wifi=" << int(r.wifiCapability)
         << " name=" << EncodeText(r.cameraName, sizeof(r.cameraName)) << " user=" << MASKED_SECRET
         << " password=" << MASKED_SECRET;
    std::memset(&r, 0, sizeof(r));
}

void DescribeSetWireless(const unsigned char* p, std::ostringstream& line)
{
    WirelessRequest request;
    ReadSetWirelessRequest(p, &request);
    line << " set-wireless type=" << int(request.networkType) << " enc=" << int(request.encryption)
         << " ssid=" << EncodeText(request.ssid, sizeof(request.ssid)) << " key=" << MASKED_SECRET;
    std::memset(&request, 0, sizeof(request));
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
    // The opcode is byte 17, so a frame needs at least 18 bytes to have one.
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
