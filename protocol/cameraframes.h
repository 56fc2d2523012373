// Builders of the four requests and parsers of the two replies of the camera
// protocol. The scanner sends what the builders fill and hands received
// frames to the parsers.
#pragma once

#include "records.h"
#include "scanpacket.h"
#include "statustable.h"

// Bytes 0-17 of every protocol frame: destination, source, frame type,
// protocol tag and opcode. The simulator's cameras write their replies'
// headers through it.
void WriteFrameHeader(unsigned char* pFrame, const unsigned char* pDest, const unsigned char* pSource,
                      unsigned char opcode);

// The discovery reply and the set-network request share one layout of
// SCAN_PACKET_SIZE bytes: after the header the six addresses (ip, mask,
// gateway, three name servers), both ports (low byte first), the wireless
// capability, ten reserved bytes, the camera name and user name (33 bytes
// each: 32 characters, or 33 without a terminator) and the password (32).
// The scanner writes requests and the simulator its replies by it; only
// these bytes are written, the rest of the frame stays as it is.
void WriteNetworkLayout(unsigned char* pFrame, const CameraRecord& record);
// Reads the same fields of a frame of at least SCAN_PACKET_SIZE bytes into
// the record (texts cut to 32 characters and terminated); nothing else of
// the record is touched.
void ReadNetworkLayout(const unsigned char* pFrame, CameraRecord* pRecord);

// A set-wireless request's fields as a camera takes them: network type,
// encryption code, the SSID (32 characters at most) and the key (64).
struct WirelessRequest {
    unsigned char networkType;
    unsigned char encryption;
    char ssid[SSID_FIELD_SIZE];
    char key[KEY_BUFFER_SIZE];
};
// From a frame of at least WLAN_PACKET_SIZE bytes.
void ReadSetWirelessRequest(const unsigned char* pFrame, WirelessRequest* pRequest);

void BuildDiscoveryRequest(CDiscoveryPacket& packet);
void BuildAccessPointScanRequest(CDiscoveryPacket& packet);
void BuildSetNetworkRequest(CNetworkPacket& packet, const CameraRecord& record);
// pszSsid: zero-terminated, at most 32 characters are sent.
// pKey: at most 64 characters are sent; reading stops at the first zero byte.
void BuildSetWirelessRequest(CWlanPacket& packet, const unsigned char* pMac, unsigned char networkType,
                             unsigned char encryption, const char* pszSsid, const char* pKey);

// True for a frame of this protocol: at least 14 bytes, frame type 0x23 0x2A.
inline bool IsProtocolFrame(int nLength, const unsigned char* pFrame)
{
    return nLength >= MIN_PROTOCOL_FRAME && pFrame[12] == FRAME_TYPE_0 && pFrame[13] == FRAME_TYPE_1;
}

// Opcode of a received frame, 0 when the frame ends before byte 17.
inline unsigned char FrameOpcode(int nLength, const unsigned char* pFrame)
{
    return nLength > OPCODE_OFFSET ? pFrame[OPCODE_OFFSET] : 0;
}

// Parses a discovery reply of nLength received bytes. At most 155 bytes are
// read; fields beyond a short frame's end come out as zero, and replyLacks
// says which they are (and which texts came 33 bytes long, cut to 32).
void ParseDiscoveryReply(int nLength, const unsigned char* pFrame, CameraRecord* pRecord);

// Number of access-point entries to take from a list reply: the count in byte
// 18, but never more whole 43-byte entries than the received bytes hold, so a
// frame that claims more than it carries yields the entries that fit and no
// read goes past its end.
int AccessPointEntryCount(int nLength, const unsigned char* pFrame);
// Copies entry i (which must be below AccessPointEntryCount) unchanged.
void ReadAccessPointEntry(const unsigned char* pFrame, int i, AccessPointRecord* pRecord);

// How many leading bytes of a received frame may be written to the trace:
// never the PPPoE user name and password of a discovery-reply or set-network
// layout, never the key of a set-wireless frame; frames of unknown opcodes
// are cut as short as set-wireless ones, since their layout is unknown.
int TraceableLength(int nLength, const unsigned char* pFrame);
