// The two in-memory records of the camera protocol and the protocol's
// constants. Plain data only: no platform headers, so the protocol code also
// builds natively for sanitizers and fuzzing.
#pragma once

#include <cstddef>
#include <cstdint>

// Frame lengths of the requests the system sends.
const int SCAN_PACKET_SIZE = 155;
const int WLAN_PACKET_SIZE = 117;

// Every protocol frame carries these in bytes 12-13 (frame type) and 14-16.
const unsigned char FRAME_TYPE_0 = 0x23;
const unsigned char FRAME_TYPE_1 = 0x2A;
const int MIN_PROTOCOL_FRAME = 14;
const unsigned char PROTOCOL_TAG_0 = 0x90;
const unsigned char PROTOCOL_TAG_1 = 0x23;
const unsigned char PROTOCOL_TAG_2 = 0x2A;
const int OPCODE_OFFSET = 17;
const int PAYLOAD_OFFSET = 18;

// Opcodes (byte 17), compared as whole bytes.
const unsigned char OP_DISCOVER = 0x01;
const unsigned char OP_SCAN_AP = 0x05;
const unsigned char OP_AP_LIST = 0x15;
const unsigned char OP_SET_WLAN = 0x25;
const unsigned char OP_SET_REPLY = 0x04;
const unsigned char OP_INVALID_SET_NETWORK = 0x00;
// OP_DISCOVER_REPLY: low nibble 2, the camera's status in the high nibble.
const unsigned char OP_DISCOVER_REPLY_FIRST = 0x12;
const unsigned char OP_DISCOVER_REPLY_LAST = 0x62;
// OP_SET_NETWORK: low nibble 3, the pair's place in the opcode order above
// (statustable.h has the pair of each).
const unsigned char OP_SET_NETWORK_FIRST = 0x03;
const unsigned char OP_SET_NETWORK_LAST = 0x53;

inline bool IsDiscoverReplyOpcode(unsigned char op)
{
    return (op & 0x0F) == 0x02 && op >= OP_DISCOVER_REPLY_FIRST && op <= OP_DISCOVER_REPLY_LAST;
}

inline bool IsSetNetworkOpcode(unsigned char op)
{
    return (op & 0x0F) == 0x03 && op <= OP_SET_NETWORK_LAST;
}

// Camera status codes: the high nibble of a discovery reply.
enum CameraStatus {
    STATUS_ETHERNET_MANUAL = 1,
    STATUS_ETHERNET_DHCP = 2,
    STATUS_WIRELESS_MANUAL = 3,
    STATUS_WIRELESS_DHCP = 4,
    STATUS_ETHERNET_PPPOE = 5,
    STATUS_WIRELESS_PPPOE = 6,
};

// Which interface and addressing each status names, its set-network opcode
// and its display name: statustable.h.

// Requested interface and addressing of a set-network request.
enum InterfaceType { INTERFACE_ETHERNET = 1, INTERFACE_WIRELESS = 2 };
enum AddressMode { ADDRESS_MANUAL = 1, ADDRESS_DHCP = 2, ADDRESS_PPPOE = 3 };

// Encryption codes of the set-wireless request.
enum WlanEncryption {
    WLAN_ENC_NONE = 0,
    WLAN_ENC_WEP_10_HEX = 1,
    WLAN_ENC_WEP_26_HEX = 2,
    WLAN_ENC_WEP_5_ASCII = 3,
    WLAN_ENC_WEP_13_ASCII = 4,
    WLAN_ENC_WPA_TKIP = 5,
    WLAN_ENC_WPA_AES = 6,
};

// Network type of the set-wireless request.
const unsigned char WLAN_TYPE_ADHOC = 0;
const unsigned char WLAN_TYPE_INFRASTRUCTURE = 1;

const int TEXT_FIELD_SIZE = 33;   // 32 characters and a terminator
const int SSID_FIELD_SIZE = 33;
const int KEY_FIELD_SIZE = 64;
const int KEY_BUFFER_SIZE = 65;

// One camera as discovered, and the argument of a set-network request.
struct CameraRecord {
    unsigned char mac[6];
    unsigned char ip[4];
    unsigned char netMask[4];
    unsigned char gateway[4];
    unsigned char dns1[4];
    unsigned char dns2[4];
    unsigned char dns3[4];
    int32_t port1;
    int32_t port2;
    unsigned char wifiCapability;
    char cameraName[TEXT_FIELD_SIZE];
    char userName[TEXT_FIELD_SIZE];
    char password[TEXT_FIELD_SIZE];
    unsigned char currentStatus;
    int32_t interfaceType;
    int32_t addressMode;
    // Row of the adapter table whose adapter the reply came in on, -1 when
    // not known. A camera is reached on the adapter it answered on; no frame
    // carries this.
    int32_t adapter;
    // What the discovery reply this record was read from did not carry
    // whole (REPLY_LACKS_* bits); 0 for a full reply and for a record not
    // read from one. Such a field holds zeros or a cut text, not the
    // camera's value, so sending it back would overwrite the camera's own.
    uint32_t replyLacks;
};

// Bits of CameraRecord::replyLacks. A field is lacking when the reply ended
// before it did (a text only when no terminator came before the cut); a
// text is cut when all 33 bytes of its field came without a terminator, so
// the record holds only its first 32.
enum ReplyLacks : uint32_t {
    REPLY_LACKS_IP = 1u << 0,
    REPLY_LACKS_MASK = 1u << 1,
    REPLY_LACKS_GATEWAY = 1u << 2,
    REPLY_LACKS_DNS1 = 1u << 3,
    REPLY_LACKS_DNS2 = 1u << 4,
    REPLY_LACKS_DNS3 = 1u << 5,
    REPLY_LACKS_PORT1 = 1u << 6,
    REPLY_LACKS_PORT2 = 1u << 7,
    REPLY_LACKS_WIFI = 1u << 8,
    REPLY_LACKS_NAME = 1u << 9,
    REPLY_LACKS_USER = 1u << 10,
    REPLY_LACKS_PASSWORD = 1u << 11,
    REPLY_NAME_CUT = 1u << 12,
    REPLY_USER_CUT = 1u << 13,
};

// One access point reported by a camera: byte for byte one entry of the
// access-point list reply.
#pragma pack(push, 1)
struct AccessPointRecord {
    unsigned char mac[6];
    unsigned char mode;      // nonzero infrastructure, zero ad hoc
    unsigned char encrypt;   // 0 None, 1 WEP, 2 WPA/WPA2, 3 Unknown
    unsigned char signal;    // 0-255
    unsigned char channel;
    char ssid[SSID_FIELD_SIZE];
};
#pragma pack(pop)

static_assert(sizeof(AccessPointRecord) == 43, "an access-point entry is 43 bytes on the wire");
static_assert(offsetof(AccessPointRecord, ssid) == 10, "ssid starts at entry byte 10");

const int AP_COUNT_OFFSET = 18;
const int AP_ENTRIES_OFFSET = 19;
const int AP_ENTRY_SIZE = 43;

// Encryption codes an access point reports (not those of the set-wireless
// request): 0 none, 1 WEP, 2 WPA/WPA2, 3 unknown.
const unsigned char AP_ENCRYPT_NONE = 0;
const unsigned char AP_ENCRYPT_WEP = 1;
const unsigned char AP_ENCRYPT_WPA = 2;
const unsigned char AP_ENCRYPT_UNKNOWN = 3;

// Display texts of an access point's fields.
const char* AccessPointEncryptName(unsigned char encrypt);  // "" outside 0-3
const char* AccessPointModeName(unsigned char mode);
int AccessPointSignalPercent(unsigned char signal);
