// Request frames, byte for byte.
#include "cameraframes.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// Takes the length from the packet itself and not from a constant here, so a size check on the
// result tests what the frame class reports as its length.
std::vector<unsigned char> Bytes(const CScanPacket& p)
{
    return std::vector<unsigned char>(p.GetData(), p.GetData() + p.GetLength());
}

// Clears the whole record first, so a byte that no line below sets is zero and the frame tests can
// expect zeros after each short text.
CameraRecord SampleCamera()
{
    CameraRecord r;
    std::memset(&r, 0, sizeof(r));
    const unsigned char mac[6] = {0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E};
    std::memcpy(r.mac, mac, 6);
    const unsigned char ip[4] = {192, 168, 1, 10};
    std::memcpy(r.ip, ip, 4);
    const unsigned char mask[4] = {255, 255, 255, 0};
    std::memcpy(r.netMask, mask, 4);
    const unsigned char gw[4] = {192, 168, 1, 1};
    std::memcpy(r.gateway, gw, 4);
    const unsigned char d1[4] = {8, 8, 8, 8}, d2[4] = {8, 8, 4, 4}, d3[4] = {1, 1, 1, 1};
    std::memcpy(r.dns1, d1, 4);
    std::memcpy(r.dns2, d2, 4);
    std::memcpy(r.dns3, d3, 4);
    // 554 is 0x022A; neither this port nor the next has two equal bytes, so a wrong byte order
    // cannot go unnoticed.
    r.port1 = 554;
    r.port2 = 0xBEEF;
    r.wifiCapability = 1;
    std::strcpy(r.cameraName, "Porch");
    std::strcpy(r.userName, "pppuser");
    std::strcpy(r.password, "secret");
    r.interfaceType = 1;
    r.addressMode = 1;
    return r;
}

}  // namespace

TEST(Requests, DiscoveryIsBroadcastHeaderThenZeros)
{
    CDiscoveryPacket p;
    BuildDiscoveryRequest(p);
    std::vector<unsigned char> b = Bytes(p);
    ASSERT_EQ(b.size(), 155u);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(b[i], 0xFF) << i;
    for (int i = 6; i < 12; ++i)
        EXPECT_EQ(b[i], 0x00) << "source is left to the send operation: " << i;
    // The last of these six bytes lands at offset 17, where the opcode sits; the access-point scan
    // has 0x05 there in place of 0x01.
    const unsigned char tag[6] = {0x23, 0x2A, 0x90, 0x23, 0x2A, 0x01};
    EXPECT_EQ(0, std::memcmp(&b[12], tag, 6));
    for (int i = 18; i < 155; ++i)
        EXPECT_EQ(b[i], 0x00) << i;
}

TEST(Requests, AccessPointScanDiffersFromDiscoveryOnlyInOpcode)
{
    CDiscoveryPacket discovery, accessPointScan;
    BuildDiscoveryRequest(discovery);
    BuildAccessPointScanRequest(accessPointScan);
    std::vector<unsigned char> a = Bytes(discovery), b = Bytes(accessPointScan);
    ASSERT_EQ(a.size(), b.size());
    for (size_t i = 0; i < a.size(); ++i) {
        if (i == 17)
            EXPECT_EQ(b[i], 0x05);
        else
            EXPECT_EQ(a[i], b[i]) << i;
    }
}

TEST(Requests, FrameClassesStartWithTheirFixedBytes)
{
    CReplyPacket reply;
    EXPECT_EQ(reply.GetLength(), 155);
    EXPECT_EQ(reply.GetData(), reply.m_buffer);
    for (int i = 0; i < 155; ++i)
        ASSERT_EQ(reply.m_buffer[i], 0) << i;

    CNetworkPacket net;
    EXPECT_EQ(net.GetLength(), 155);
    EXPECT_EQ(net.m_buffer[0], 0x00) << "set requests are not broadcast";
    EXPECT_EQ(net.m_buffer[17], 0x03);

    CWlanPacket wlan;
    // The 117 bytes are 18 of header, one byte each at offsets 18 and 19, 33 for the SSID from 20
    // and 64 for the key from 53.
    EXPECT_EQ(wlan.GetLength(), 117);
    EXPECT_EQ(wlan.m_buffer[12], 0x23);
    EXPECT_EQ(wlan.m_buffer[16], 0x2A);
    EXPECT_EQ(wlan.m_buffer[17], 0x25);
    EXPECT_EQ(wlan.GetSourceAddress(), wlan.m_buffer + 6);
    EXPECT_EQ(wlan.GetPayload(), wlan.m_buffer + 18);
}

TEST(Requests, CopyFromIsBoundedByTheFrameLength)
{
    unsigned char big[300];
    // Each byte holds its index plus one, cut to a byte, so a copied byte tells where it came
    // from: index 154 holds 155, the last one that a 155-byte frame may take out of the 300
    // offered.
    for (int i = 0; i < 300; ++i)
        big[i] = static_cast<unsigned char>(i + 1);
    CReplyPacket p;
    p.CopyFrom(big, 300);
    EXPECT_EQ(p.m_buffer[154], 155);

    CReplyPacket shortCopy;
    shortCopy.CopyFrom(big, 10);
    EXPECT_EQ(shortCopy.m_buffer[9], 10);
    EXPECT_EQ(shortCopy.m_buffer[10], 0);
}

// An interface and addressing pair with the opcode expected at offset 17, where 0x00 marks a pair
// outside the table.
struct OpcodeCase {
    int interfaceType;
    int addressMode;
    unsigned char opcode;
};

TEST(Requests, SetNetworkOpcodeForEveryPair)
{
    // For the six valid pairs the opcode works out as ((interface - 1) * 3 + addressing - 1) * 16
    // + 3: 2/2 gives 4 * 16 + 3, which is 0x43. Each number needs its own range check, since 1/4
    // put through the same sum would give 0x33, the opcode of 2/1.
    const OpcodeCase cases[] = {
        {1, 1, 0x03}, {1, 2, 0x13}, {1, 3, 0x23}, {2, 1, 0x33}, {2, 2, 0x43}, {2, 3, 0x53},
        {2, 0, 0x00}, {0, 1, 0x00}, {3, 1, 0x00}, {1, 4, 0x00}, {-1, -1, 0x00},
    };
    for (const OpcodeCase& c : cases) {
        CameraRecord r = SampleCamera();
        r.interfaceType = c.interfaceType;
        r.addressMode = c.addressMode;
        CNetworkPacket p;
        BuildSetNetworkRequest(p, r);
        EXPECT_EQ(p.m_buffer[17], c.opcode) << c.interfaceType << "/" << c.addressMode;
        EXPECT_EQ(p.GetLength(), 155) << "an invalid pair is still a whole frame";
        EXPECT_EQ(p.m_buffer[12], 0x23);
    }
}

TEST(Requests, SetNetworkPayloadLayout)
{
    CameraRecord r = SampleCamera();
    CNetworkPacket p;
    BuildSetNetworkRequest(p, r);
    const unsigned char* b = p.GetData();
    EXPECT_EQ(0, std::memcmp(b, r.mac, 6));
    const unsigned char addresses[24] = {192, 168, 1, 10, 255, 255, 255, 0, 192, 168, 1, 1,
                                         8,   8,   8, 8,  8,   8,   4,   4, 1,   1,   1, 1};
    // Six addresses of four bytes follow the header with no gaps: IP, mask, gateway and three name
    // servers, at offsets 18 to 41.
    EXPECT_EQ(0, std::memcmp(b + 18, addresses, 24));
    EXPECT_EQ(b[42], 0x2A) << "554 low byte first";
    EXPECT_EQ(b[43], 0x02);
    EXPECT_EQ(b[44], 0xEF);
    EXPECT_EQ(b[45], 0xBE);
    EXPECT_EQ(b[46], 1);
    for (int i = 47; i <= 56; ++i)
        EXPECT_EQ(b[i], 0) << "reserved " << i;
    // The text fields start 33 bytes apart, at 57, 90 and 123, but the frame ends at 154, so the
    // password has 32 bytes and not 33. Reading them as C strings works here because each text is
    // shorter than its field and zeros follow.
    EXPECT_STREQ(reinterpret_cast<const char*>(b + 57), "Porch");
    EXPECT_STREQ(reinterpret_cast<const char*>(b + 90), "pppuser");
    EXPECT_STREQ(reinterpret_cast<const char*>(b + 123), "secret");
    for (int i = 6; i < 12; ++i)
        EXPECT_EQ(b[i], 0) << i;
}

TEST(Requests, PortsOutsideSixteenBitsSendTheirLowBytes)
{
    CameraRecord r = SampleCamera();
    r.port1 = 70000;  // 0x11170
    r.port2 = -1;
    CNetworkPacket p;
    BuildSetNetworkRequest(p, r);
    EXPECT_EQ(p.m_buffer[42], 0x70);
    EXPECT_EQ(p.m_buffer[43], 0x11);
    EXPECT_EQ(p.m_buffer[44], 0xFF);
    EXPECT_EQ(p.m_buffer[45], 0xFF);
}

TEST(Requests, FullLengthTextsHaveNoTerminatorInTheFrame)
{
    CameraRecord r = SampleCamera();
    std::memset(r.cameraName, 'N', 32);
    r.cameraName[32] = 0;
    std::memset(r.userName, 'U', 32);
    r.userName[32] = 0;
    std::memset(r.password, 'P', 32);
    r.password[32] = 0;
    CNetworkPacket p;
    BuildSetNetworkRequest(p, r);
    const unsigned char* b = p.GetData();
    for (int i = 57; i <= 88; ++i)
        ASSERT_EQ(b[i], 'N') << i;
    // Byte 89 is the name field's 33rd and takes the terminator, as 122 does for the user name.
    // The password ends on the frame's last byte, 154, so a reader has to stop at the field's end
    // and cannot look for a zero.
    EXPECT_EQ(b[89], 0);
    for (int i = 90; i <= 121; ++i)
        ASSERT_EQ(b[i], 'U') << i;
    EXPECT_EQ(b[122], 0);
    for (int i = 123; i <= 154; ++i)
        ASSERT_EQ(b[i], 'P') << i;
}

TEST(Requests, UnterminatedRecordTextsStayInsideTheirFields)
{
    // A record whose texts fill all 33 bytes without a terminator must not
    // spill into the next field.
    CameraRecord r = SampleCamera();
    std::memset(r.cameraName, 'N', 33);
    std::memset(r.userName, 'U', 33);
    std::memset(r.password, 'P', 33);
    CNetworkPacket p;
    // All 33 bytes of the name and user go out, up to 89 and 122, while the password gives only
    // its first 32, since the next would land at 155, past the frame.
    BuildSetNetworkRequest(p, r);
    const unsigned char* b = p.GetData();
    for (int i = 57; i <= 89; ++i)
        ASSERT_EQ(b[i], 'N') << i;
    EXPECT_EQ(b[90], 'U');
    EXPECT_EQ(b[122], 'U');
    EXPECT_EQ(b[123], 'P');
    EXPECT_EQ(b[154], 'P');
}

TEST(Requests, SetWirelessLayout)
{
    const unsigned char mac[6] = {1, 2, 3, 4, 5, 6};
    CWlanPacket p;
    BuildSetWirelessRequest(p, mac, 1, 6, "HomeNet", "k3y");
    const unsigned char* b = p.GetData();
    ASSERT_EQ(p.GetLength(), 117);
    EXPECT_EQ(0, std::memcmp(b, mac, 6));
    EXPECT_EQ(b[17], 0x25);
    EXPECT_EQ(b[18], 1);
    EXPECT_EQ(b[19], 6);
    EXPECT_STREQ(reinterpret_cast<const char*>(b + 20), "HomeNet");
    EXPECT_STREQ(reinterpret_cast<const char*>(b + 53), "k3y");
    for (int i = 56; i < 117; ++i)
        EXPECT_EQ(b[i], 0) << i;
}

TEST(Requests, SetWirelessLongestTexts)
{
    const unsigned char mac[6] = {1, 2, 3, 4, 5, 6};
    std::string ssid(40, 'S');
    // Both texts are longer than their fields: 40 characters are cut to 32 and 70 to 64. The SSID
    // keeps a closing zero at 52, but the key runs from 53 to 116, the frame's last byte, and has
    // none.
    std::string key(70, 'K');
    CWlanPacket p;
    BuildSetWirelessRequest(p, mac, 0, 3, ssid.c_str(), key.c_str());
    const unsigned char* b = p.GetData();
    for (int i = 20; i <= 51; ++i)
        ASSERT_EQ(b[i], 'S') << i;
    EXPECT_EQ(b[52], 0) << "an SSID is at most 32 characters";
    for (int i = 53; i <= 116; ++i)
        ASSERT_EQ(b[i], 'K') << "a 64-character key fills the field: " << i;
}
