// Parsing of received frames, and the helpers the scanner and view use.
#include "cameraframes.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

// Builds a whole reply first and cuts it to length at the end, so the fixed offsets can be written
// without bounds checks even for an 18-byte frame. A length above 155 adds filler after the last
// field.
std::vector<unsigned char> DiscoveryReply(unsigned char opcode, size_t length)
{
    std::vector<unsigned char> f(length < 155 ? 155 : length, 0);
    for (int i = 0; i < 6; ++i)
        f[i] = 0xFF;
    const unsigned char src[6] = {0x00, 0x11, 0x22, 0x33, 0x44, 0x55};
    std::memcpy(&f[6], src, 6);
    f[12] = 0x23;
    f[13] = 0x2A;
    f[14] = 0x90;
    f[15] = 0x23;
    f[16] = 0x2A;
    f[17] = opcode;
    const unsigned char addr[24] = {10, 0, 0, 7, 255, 255, 0, 0, 10, 0, 0, 1,
                                    9,  9, 9, 9, 8,   8,   8, 8, 7,  7, 7, 7};
    // Six addresses in a row from byte 18: address, mask, gateway and the three name servers.
    std::memcpy(&f[18], addr, 24);
    // The ports are low byte first: 0x50 0x00 is 80, and 0x2A 0x02 is 0x022A = 554.
    f[42] = 0x50;
    f[43] = 0x00;
    f[44] = 0x2A;
    f[45] = 0x02;
    f[46] = 1;
    std::memcpy(&f[57], "Gate cam", 8);
    std::memcpy(&f[90], "alice", 5);
    // The password takes all 32 bytes from 123 to 154 with no zero after it, so the parser has to
    // supply the terminator.
    for (int i = 123; i <= 154; ++i)
        f[i] = 'p';
    // The filler is not zero, so a parser that read on past byte 154 would show it in the
    // password.
    for (size_t i = 155; i < f.size(); ++i)
        f[i] = 0xEE;
    f.resize(length);
    return f;
}

// The count byte and the number of entries are set independently, so a frame can claim more or
// fewer entries than it holds. Two entries make 19 + 2 * 43 = 105 bytes.
std::vector<unsigned char> AccessPointList(int count, int entriesPresent)
{
    std::vector<unsigned char> f(19 + 43 * static_cast<size_t>(entriesPresent), 0);
    f[12] = 0x23;
    f[13] = 0x2A;
    f[17] = 0x15;
    f[18] = static_cast<unsigned char>(count);
    for (int i = 0; i < entriesPresent; ++i) {
        // Within an entry the MAC is at 0, the channel at 9 and the SSID at 10 to 42, which ends
        // the 43 bytes.
        unsigned char* e = &f[19 + 43 * static_cast<size_t>(i)];
        e[0] = 0xA0;
        e[5] = static_cast<unsigned char>(i);
        e[6] = 1;
        e[7] = 2;
        e[8] = 200;
        e[9] = static_cast<unsigned char>(i + 1);
        std::memset(e + 10, 'a' + i, 33);
    }
    return f;
}

}  // namespace

TEST(Replies, FullDiscoveryReply)
{
    std::vector<unsigned char> f = DiscoveryReply(0x52, 155);
    CameraRecord r;
    // The fill makes untouched fields visible: the zeros expected below for interfaceType and
    // addressMode must have been written by the parser.
    std::memset(&r, 0xCC, sizeof(r));
    ParseDiscoveryReply(static_cast<int>(f.size()), f.data(), &r);
    const unsigned char mac[6] = {0x00, 0x11, 0x22, 0x33, 0x44, 0x55};
    EXPECT_EQ(0, std::memcmp(r.mac, mac, 6));
    const unsigned char ip[4] = {10, 0, 0, 7}, mask[4] = {255, 255, 0, 0}, gw[4] = {10, 0, 0, 1};
    EXPECT_EQ(0, std::memcmp(r.ip, ip, 4));
    EXPECT_EQ(0, std::memcmp(r.netMask, mask, 4));
    EXPECT_EQ(0, std::memcmp(r.gateway, gw, 4));
    EXPECT_EQ(r.dns1[0], 9);
    EXPECT_EQ(r.dns2[0], 8);
    EXPECT_EQ(r.dns3[3], 7);
    EXPECT_EQ(r.port1, 80);
    EXPECT_EQ(r.port2, 554);
    EXPECT_EQ(r.wifiCapability, 1);
    EXPECT_STREQ(r.cameraName, "Gate cam");
    EXPECT_STREQ(r.userName, "alice");
    EXPECT_EQ(std::strlen(r.password), 32u) << "32 password bytes and a terminator";
    EXPECT_EQ(r.password[32], 0);
    // The status comes from the opcode's high digit: 0x52 gives 5, and the 0x12 replies in the
    // next test give 1.
    EXPECT_EQ(r.currentStatus, 5);
    EXPECT_STREQ(CameraStatusName(r.currentStatus), "Ethernet_PPPOE");
    EXPECT_EQ(r.interfaceType, 0);
    EXPECT_EQ(r.addressMode, 0);
}

TEST(Replies, LengthOfTheReplyDecidesWhatIsRead)
{
    struct Case {
        size_t length;
        const char* name;
        const char* user;
        size_t passwordLength;
        int port1;
        uint32_t lacks;  // what the record says it did not get whole
    };
    const uint32_t ACCOUNT = REPLY_LACKS_USER | REPLY_LACKS_PASSWORD;
    const uint32_t TEXTS = REPLY_LACKS_NAME | ACCOUNT;
    // The lengths sit on field edges. With 154 bytes one password byte is missing; with 96 the
    // zero at byte 95 has arrived, so the user is whole, while 94 ends after "alic". With 43 only
    // the port's low byte came: the value happens to be right, 0x50, but the port is still
    // reported as lacking. With 30 the mask and gateway are in and the name servers are not.
    const Case cases[] = {
        {155, "Gate cam", "alice", 32, 80, 0},
        {200, "Gate cam", "alice", 32, 80, 0},  // bytes 155-199 are ignored
        {154, "Gate cam", "alice", 31, 80, REPLY_LACKS_PASSWORD},
        {96, "Gate cam", "alice", 0, 80, REPLY_LACKS_PASSWORD},  // the user's terminator came
        {94, "Gate cam", "alic", 0, 80, ACCOUNT},
        {60, "Gat", "", 0, 80, TEXTS},           // three characters of the name
        {47, "", "", 0, 80, TEXTS},
        {43, "", "", 0, 0x50, TEXTS | REPLY_LACKS_PORT1 | REPLY_LACKS_PORT2 | REPLY_LACKS_WIFI},  // port low byte only
        {30, "", "", 0, 0, TEXTS | REPLY_LACKS_DNS1 | REPLY_LACKS_DNS2 | REPLY_LACKS_DNS3 | REPLY_LACKS_PORT1 |
                               REPLY_LACKS_PORT2 | REPLY_LACKS_WIFI},
        {18, "", "", 0, 0, 0x0FFFu},
    };
    for (const Case& c : cases) {
        std::vector<unsigned char> f = DiscoveryReply(0x12, c.length);
        // Left uninitialised, so the parser itself must give every compared field a value, also
        // those the frame is too short to hold.
        CameraRecord r;
        ParseDiscoveryReply(static_cast<int>(f.size()), f.data(), &r);
        EXPECT_STREQ(r.cameraName, c.name) << c.length;
        EXPECT_STREQ(r.userName, c.user) << c.length;
        EXPECT_EQ(std::strlen(r.password), c.passwordLength) << c.length;
        EXPECT_EQ(r.port1, c.port1) << c.length;
        EXPECT_EQ(r.replyLacks, c.lacks) << c.length;
        EXPECT_EQ(r.currentStatus, 1) << c.length;
        // The capability is byte 46, so it arrives only from a length of 47 on.
        if (c.length >= 47) {
            EXPECT_EQ(r.wifiCapability, 1) << c.length;
        }
    }
}

TEST(Replies, FullCameraNameIsTerminatedInTheRecord)
{
    std::vector<unsigned char> f = DiscoveryReply(0x22, 155);
    // Both 33-byte fields are filled without a zero; the record keeps 32 characters and its own
    // terminator, and the cut flags report the loss.
    std::memset(&f[57], 'Z', 33);
    std::memset(&f[90], 'Y', 33);
    CameraRecord r;
    ParseDiscoveryReply(155, f.data(), &r);
    EXPECT_EQ(std::strlen(r.cameraName), 32u);
    EXPECT_EQ(std::strlen(r.userName), 32u);
    // The record says so: it does not hold the camera's whole name and user.
    EXPECT_EQ(r.replyLacks, uint32_t(REPLY_NAME_CUT | REPLY_USER_CUT));
    f[89] = 0;  // 32 bytes and a terminator: whole
    // The same record is parsed again, so this also shows that the name's flag from the first call
    // does not linger.
    ParseDiscoveryReply(155, f.data(), &r);
    EXPECT_EQ(r.replyLacks, uint32_t(REPLY_USER_CUT));
}

TEST(Replies, PortsAreUnsignedLittleEndian)
{
    std::vector<unsigned char> f = DiscoveryReply(0x12, 155);
    f[42] = 0xFF;
    f[43] = 0xFF;
    CameraRecord r;
    ParseDiscoveryReply(155, f.data(), &r);
    // Read as a signed 16-bit value these two bytes would be -1.
    EXPECT_EQ(r.port1, 65535);
}

TEST(Replies, AccessPointEntriesThatFit)
{
    struct Case {
        int count;
        int present;
        int expected;
    };
    // The result is the smaller of the claimed count and the entries present: 255 claimed with 2
    // present gives 2, and 1 claimed with 3 present gives 1.
    const Case cases[] = {
        {0, 0, 0}, {2, 2, 2}, {3, 3, 3}, {255, 2, 2}, {5, 0, 0}, {1, 3, 1},
    };
    for (const Case& c : cases) {
        std::vector<unsigned char> f = AccessPointList(c.count, c.present);
        EXPECT_EQ(AccessPointEntryCount(static_cast<int>(f.size()), f.data()), c.expected)
            << c.count << "/" << c.present;
    }
    // A partial trailing entry is not taken.
    std::vector<unsigned char> f = AccessPointList(2, 2);
    // One byte short leaves 104 - 19 = 85 bytes, room for one whole entry of 43.
    EXPECT_EQ(AccessPointEntryCount(static_cast<int>(f.size()) - 1, f.data()), 1);
    // A frame that ends before the count byte has no entries.
    EXPECT_EQ(AccessPointEntryCount(18, f.data()), 0);
}

TEST(Replies, AccessPointEntriesAreCopiedUnchanged)
{
    std::vector<unsigned char> f = AccessPointList(2, 2);
    AccessPointRecord a;
    // No frame length is passed, so the index has to be below what AccessPointEntryCount gave for
    // the same frame.
    ReadAccessPointEntry(f.data(), 0, &a);
    EXPECT_EQ(0, std::memcmp(&a, &f[19], 43));
    ReadAccessPointEntry(f.data(), 1, &a);
    EXPECT_EQ(0, std::memcmp(&a, &f[62], 43)) << "entry 1 is bytes 62-104";
    EXPECT_EQ(a.mac[5], 1);
    EXPECT_EQ(a.channel, 2);
    EXPECT_EQ(a.ssid[32], 'b') << "a full SSID has no terminator";
}

TEST(Replies, DisplayTextsOfAccessPoints)
{
    EXPECT_EQ(AccessPointSignalPercent(255), 100);
    EXPECT_EQ(AccessPointSignalPercent(128), 50);
    EXPECT_EQ(AccessPointSignalPercent(1), 0);
    EXPECT_STREQ(AccessPointEncryptName(0), "None");
    EXPECT_STREQ(AccessPointEncryptName(1), "WEP");
    EXPECT_STREQ(AccessPointEncryptName(2), "WPA/WPA2");
    EXPECT_STREQ(AccessPointEncryptName(3), "Unknown");
    EXPECT_STREQ(AccessPointEncryptName(7), "");
    EXPECT_STREQ(AccessPointModeName(0), "Ad-Hoc");
    EXPECT_STREQ(AccessPointModeName(9), "Infrastructure");
    // An unnamed status gives a null pointer, whereas an unnamed encryption gives an empty string,
    // so a caller must test this one before using it as text.
    EXPECT_EQ(CameraStatusName(0), nullptr);
    EXPECT_EQ(CameraStatusName(7), nullptr);
    EXPECT_STREQ(CameraStatusName(3), "Wireless_Manual");
}

TEST(Replies, FrameRecognition)
{
    std::vector<unsigned char> f = DiscoveryReply(0x12, 155);
    // Fourteen bytes are the least that hold the two marker bytes at 12 and 13; the opcode at 17
    // may still be missing, which the last check covers.
    EXPECT_TRUE(IsProtocolFrame(14, f.data()));
    EXPECT_FALSE(IsProtocolFrame(13, f.data()));
    f[13] = 0x2B;
    EXPECT_FALSE(IsProtocolFrame(155, f.data()));
    // The reply opcodes end in digit 2 with a high digit in the status range 1 to 6, so 0x72 and
    // 0x02 fall just outside.
    EXPECT_TRUE(IsDiscoverReplyOpcode(0x62));
    EXPECT_FALSE(IsDiscoverReplyOpcode(0x72));
    EXPECT_FALSE(IsDiscoverReplyOpcode(0x02));
    EXPECT_TRUE(IsSetNetworkOpcode(0x53));
    EXPECT_FALSE(IsSetNetworkOpcode(0x63));
    EXPECT_EQ(FrameOpcode(17, f.data()), 0) << "no opcode byte";
}

TEST(Replies, TraceNeverReachesCredentials)
{
    struct Case {
        unsigned char opcode;
        int length;
        int traceable;
    };
    // A limit of 90 stops right before the user name of a discovery reply. Opcode 0x99 is held to
    // 53 bytes, while 0x15 is traced whole. A frame shorter than its limit keeps its own length,
    // as 60 does.
    const Case cases[] = {
        {0x12, 155, 90}, {0x62, 155, 90}, {0x72, 155, 90}, {0x33, 155, 90}, {0x25, 117, 53},
        {0x15, 300, 300}, {0x04, 155, 155}, {0x01, 155, 155}, {0x99, 155, 53}, {0x12, 60, 60},
        {0x12, 17, 17},
    };
    for (const Case& c : cases) {
        std::vector<unsigned char> f(static_cast<size_t>(c.length) + 1, 0);
        f[12] = 0x23;
        f[13] = 0x2A;
        // In the 17-byte case the opcode position lies beyond the stated length and stays zero.
        if (c.length > 17)
            f[17] = c.opcode;
        EXPECT_EQ(TraceableLength(c.length, f.data()), c.traceable) << std::hex << int(c.opcode);
    }
}
