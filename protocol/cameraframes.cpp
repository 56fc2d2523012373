/*
 * Lays out and reads the camera protocol's frames at fixed byte offsets. WriteNetworkLayout and
 * ReadNetworkLayout mirror each other and must change together, along with ReplyLacksOf, which
 * reports the fields a short reply did not hold. Received frames can end anywhere, so
 * ParseDiscoveryReply works on a copy, AccessPointEntryCount limits the entries to the bytes
 * received, and TraceableLength limits what may be traced. The Build functions fill a packet the
 * caller owns and leave the sending to the caller.
 */
#include "cameraframes.h"

#include "fieldtext.h"

#include <cstring>

namespace {

// Offsets count from the frame's start. The network and set-wireless layouts both begin at byte
// 18, right after the opcode, so the same bytes mean different things depending on the opcode.
const int IP_OFFSET = 18;
const int PORT1_OFFSET = 42;
const int PORT2_OFFSET = 44;
const int WIFI_OFFSET = 46;
const int NAME_OFFSET = 57;
const int USER_OFFSET = 90;
const int PASSWORD_OFFSET = 123;
const int PASSWORD_WIRE_SIZE = 32;
const int NETWORK_TYPE_OFFSET = 18;
const int ENCRYPTION_OFFSET = 19;
const int SSID_OFFSET = 20;
const int SSID_WIRE_CHARS = 32;
const int KEY_OFFSET = 53;
// Trace bounds that keep credentials out of the debugger output.
const int TRACE_LIMIT_NETWORK = 90;  // bytes 0-89; 90-154 hold user name and password
const int TRACE_LIMIT_WLAN = 53;     // bytes 0-52; 53-116 hold the key

// A frame's text field into a record's: what fits, always terminated.
void CopyText(char* pDest, const unsigned char* pSrc, int nWidth)
{
    // PutFieldText keeps the last byte for the terminator, so a 33-byte name is cut to 32
    // characters, while a 32-byte password fits whole.
    PutFieldText(pDest, TEXT_FIELD_SIZE, reinterpret_cast<const char*>(pSrc), static_cast<size_t>(nWidth));
}

// A record's text into a frame's field of nWidth bytes: the text up to its
// zero byte; a text that fills the field carries no terminator.
void PutTextField(unsigned char* pDest, const char* psz, int nWidth)
{
    // Bytes after the text are not cleared but keep what the frame held, so a shorter text relies
    // on the field being zero beforehand.
    std::memcpy(pDest, psz, FieldTextLength(psz, static_cast<size_t>(nWidth)));
}

void PutPort(unsigned char* pDest, int32_t port)
{
    // Low byte first: port 8080 (0x1F90) goes out as 0x90, 0x1F. Bits above the lowest 16 are
    // dropped.
    pDest[0] = static_cast<unsigned char>(port & 0xFF);
    pDest[1] = static_cast<unsigned char>((port >> 8) & 0xFF);
}

// The fields a reply of nLength bytes (p: its copy, zero beyond the end)
// did not carry whole.
uint32_t ReplyLacksOf(int nLength, const unsigned char* p)
{
    // nEnd is the offset just past the field, so a field received in part counts as lacking. A
    // 40-byte reply holds the second name server (ends at 38) but lacks the third (ends at 42).
    static const struct { int nEnd; uint32_t bit; } FIXED[] = {
        {IP_OFFSET + 4, REPLY_LACKS_IP},       {IP_OFFSET + 8, REPLY_LACKS_MASK},
        {IP_OFFSET + 12, REPLY_LACKS_GATEWAY}, {IP_OFFSET + 16, REPLY_LACKS_DNS1},
        {IP_OFFSET + 20, REPLY_LACKS_DNS2},    {IP_OFFSET + 24, REPLY_LACKS_DNS3},
        {PORT1_OFFSET + 2, REPLY_LACKS_PORT1}, {PORT2_OFFSET + 2, REPLY_LACKS_PORT2},
        {WIFI_OFFSET + 1, REPLY_LACKS_WIFI},
    };
    uint32_t lacks = 0;
    for (const auto& field : FIXED)
        lacks |= nLength < field.nEnd ? field.bit : 0;
    // A text is whole once its terminator came, wherever the reply ends.
    auto text = [&](int nOffset, int nWidth, uint32_t lacking, uint32_t cut) {
        // Only bytes that really arrived are searched, since the copy's zero fill would otherwise
        // pass for a terminator. A 60-byte reply holds 3 bytes of the name, which starts at 57.
        int nReceived = nLength - nOffset;
        if (nReceived < 0)
            nReceived = 0;
        if (nReceived > nWidth)
            nReceived = nWidth;
        bool bEnded = std::memchr(p + nOffset, 0, static_cast<size_t>(nReceived)) != nullptr;
        // Without a terminator, a field that arrived in part is lacking, and a full 33-byte one is
        // marked as cut because the record keeps 32 characters. A full 32-byte password is
        // complete as it is, hence the 0 passed as its cut bit.
        if (!bEnded && nReceived < nWidth)
            lacks |= lacking;
        else if (!bEnded && nWidth == TEXT_FIELD_SIZE)
            lacks |= cut;
    };
    text(NAME_OFFSET, TEXT_FIELD_SIZE, REPLY_LACKS_NAME, REPLY_NAME_CUT);
    text(USER_OFFSET, TEXT_FIELD_SIZE, REPLY_LACKS_USER, REPLY_USER_CUT);
    text(PASSWORD_OFFSET, PASSWORD_WIRE_SIZE, REPLY_LACKS_PASSWORD, 0);
    return lacks;
}

}  // namespace

const char* AccessPointEncryptName(unsigned char encrypt)
{
    static const char* const names[] = {"None", "WEP", "WPA/WPA2", "Unknown"};
    // Codes from 4 up give an empty string instead of an index past the table.
    return encrypt < 4 ? names[encrypt] : "";
}

const char* AccessPointModeName(unsigned char mode)
{
    return mode != 0 ? "Infrastructure" : "Ad-Hoc";
}

int AccessPointSignalPercent(unsigned char signal)
{
    // Integer division rounds down: 255 gives 100, 128 gives 50 and 2 gives 0.
    return signal * 100 / 255;
}

void WriteFrameHeader(unsigned char* pFrame, const unsigned char* pDest, const unsigned char* pSource,
                      unsigned char opcode)
{
    std::memcpy(pFrame, pDest, 6);
    std::memcpy(pFrame + 6, pSource, 6);
    pFrame[12] = FRAME_TYPE_0;
    pFrame[13] = FRAME_TYPE_1;
    pFrame[14] = PROTOCOL_TAG_0;
    pFrame[15] = PROTOCOL_TAG_1;
    pFrame[16] = PROTOCOL_TAG_2;
    pFrame[OPCODE_OFFSET] = opcode;
}

void WriteNetworkLayout(unsigned char* p, const CameraRecord& record)
{
    // The array's order is the order on the wire, four bytes each from byte 18. ReadNetworkLayout
    // and the table in ReplyLacksOf depend on the same order.
    const unsigned char* addresses[] = {record.ip, record.netMask, record.gateway,
                                        record.dns1, record.dns2, record.dns3};
    for (int i = 0; i < 6; ++i)
        std::memcpy(p + IP_OFFSET + 4 * i, addresses[i], 4);
    PutPort(p + PORT1_OFFSET, record.port1);
    PutPort(p + PORT2_OFFSET, record.port2);
    p[WIFI_OFFSET] = record.wifiCapability;
    // Bytes 47-56 are reserved and stay as they are (zero).
    PutTextField(p + NAME_OFFSET, record.cameraName, TEXT_FIELD_SIZE);
    PutTextField(p + USER_OFFSET, record.userName, TEXT_FIELD_SIZE);
    PutTextField(p + PASSWORD_OFFSET, record.password, PASSWORD_WIRE_SIZE);
}

void ReadNetworkLayout(const unsigned char* p, CameraRecord* pRecord)
{
    unsigned char* addresses[] = {pRecord->ip,   pRecord->netMask, pRecord->gateway,
                                  pRecord->dns1, pRecord->dns2,    pRecord->dns3};
    for (int i = 0; i < 6; ++i)
        std::memcpy(addresses[i], p + IP_OFFSET + 4 * i, 4);
    // The bytes are widened to int before the sum, so ports come out as 0 to 65535: 0x90, 0x1F
    // gives 144 + 256 * 31 = 8080.
    pRecord->port1 = p[PORT1_OFFSET] + 256 * p[PORT1_OFFSET + 1];
    pRecord->port2 = p[PORT2_OFFSET] + 256 * p[PORT2_OFFSET + 1];
    pRecord->wifiCapability = p[WIFI_OFFSET];
    CopyText(pRecord->cameraName, p + NAME_OFFSET, TEXT_FIELD_SIZE);
    CopyText(pRecord->userName, p + USER_OFFSET, TEXT_FIELD_SIZE);
    CopyText(pRecord->password, p + PASSWORD_OFFSET, PASSWORD_WIRE_SIZE);
}

void ReadSetWirelessRequest(const unsigned char* p, WirelessRequest* pRequest)
{
    pRequest->networkType = p[NETWORK_TYPE_OFFSET];
    pRequest->encryption = p[ENCRYPTION_OFFSET];
    const char* pSsid = reinterpret_cast<const char*>(p + SSID_OFFSET);
    const char* pKey = reinterpret_cast<const char*>(p + KEY_OFFSET);
    // Measuring first drops whatever follows the first zero byte, and stops at the field's end
    // when an SSID fills all 32 bytes.
    PutFieldText(pRequest->ssid, sizeof(pRequest->ssid), pSsid, FieldTextLength(pSsid, SSID_WIRE_CHARS));
    PutFieldText(pRequest->key, sizeof(pRequest->key), pKey, FieldTextLength(pKey, KEY_FIELD_SIZE));
}

void BuildDiscoveryRequest(CDiscoveryPacket& packet)
{
    // The constructor already wrote the whole request.
    packet.SetOpcode(OP_DISCOVER);
}

void BuildAccessPointScanRequest(CDiscoveryPacket& packet)
{
    packet.SetOpcode(OP_SCAN_AP);
    packet.SetBroadcastDestination();
}

void BuildSetNetworkRequest(CNetworkPacket& packet, const CameraRecord& record)
{
    packet.SetDestination(record.mac);
    WriteNetworkLayout(packet.GetData(), record);
    // WriteNetworkLayout writes neither the interface type nor the address mode; they affect the
    // frame only through this opcode.
    packet.SetOpcode(SetNetworkOpcode(record.interfaceType, record.addressMode));
}

void BuildSetWirelessRequest(CWlanPacket& packet, const unsigned char* pMac, unsigned char networkType,
                             unsigned char encryption, const char* pszSsid, const char* pKey)
{
    // Only the destination and the fields are set here; the opcode stays as the packet already
    // holds it.
    packet.SetDestination(pMac);
    unsigned char* p = packet.GetData();
    p[NETWORK_TYPE_OFFSET] = networkType;
    p[ENCRYPTION_OFFSET] = encryption;
    PutTextField(p + SSID_OFFSET, pszSsid, SSID_WIRE_CHARS);
    PutTextField(p + KEY_OFFSET, pKey, KEY_FIELD_SIZE);
}

void ParseDiscoveryReply(int nLength, const unsigned char* pFrame, CameraRecord* pRecord)
{
    CReplyPacket reply;
    reply.CopyFrom(pFrame, nLength);
    const unsigned char* p = reply.GetData();

    // Has to come before the fields are filled in, as it clears the whole record.
    std::memset(pRecord, 0, sizeof(*pRecord));
    std::memcpy(pRecord->mac, reply.GetSourceAddress(), 6);
    ReadNetworkLayout(p, pRecord);
    // The status is the upper half of the opcode byte: 0x32 gives status 3. TraceableLength looks
    // at the lower half for the same reason.
    pRecord->currentStatus = static_cast<unsigned char>(p[OPCODE_OFFSET] >> 4);
    pRecord->interfaceType = 0;
    pRecord->addressMode = 0;
    pRecord->adapter = -1;
    // Takes the received length, not the copy's, because in the copy a missing field looks the
    // same as one sent as zero.
    pRecord->replyLacks = ReplyLacksOf(nLength, p);
}

int AccessPointEntryCount(int nLength, const unsigned char* pFrame)
{
    if (nLength <= AP_COUNT_OFFSET)
        return 0;
    int claimed = pFrame[AP_COUNT_OFFSET];
    // Division drops a partly received last entry: a claim of 5 with room for two and a half
    // entries yields 2. The difference is negative when the frame ends before the first entry.
    int fitting = (nLength - AP_ENTRIES_OFFSET) / AP_ENTRY_SIZE;
    if (fitting < 0)
        fitting = 0;
    return claimed < fitting ? claimed : fitting;
}

void ReadAccessPointEntry(const unsigned char* pFrame, int i, AccessPointRecord* pRecord)
{
    // A raw copy, so AccessPointRecord must match the wire entry byte for byte, without padding.
    std::memcpy(pRecord, pFrame + AP_ENTRIES_OFFSET + AP_ENTRY_SIZE * i, AP_ENTRY_SIZE);
}

int TraceableLength(int nLength, const unsigned char* pFrame)
{
    // A frame that ends before the opcode also ends before either layout's fields, so it may be
    // traced whole.
    if (nLength <= OPCODE_OFFSET)
        return nLength;
    unsigned char op = pFrame[OPCODE_OFFSET];
    int limit;
    // Whole opcodes are compared before the lower halves, so a listed opcode is not cut whatever
    // its lower half is. Otherwise 0x32 counts as 2 and is cut to 90 bytes.
    if (op == OP_DISCOVER || op == OP_SCAN_AP || op == OP_AP_LIST || op == OP_SET_REPLY)
        limit = nLength;  // these carry no credentials
    else if ((op & 0x0F) == 0x02 || (op & 0x0F) == 0x03)
        limit = TRACE_LIMIT_NETWORK;  // the discovery-reply / set-network layout, whatever the status
    else
        limit = TRACE_LIMIT_WLAN;  // set-wireless, and any frame whose layout is unknown
    return nLength < limit ? nLength : limit;
}
