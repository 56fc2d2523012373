// Log lines of received frames: informative, never carrying secrets.
#include "framelog.h"
#include "simtestutil.h"

#include <gtest/gtest.h>

namespace {

// Checks the one-line text that DescribeFrame produces for a received frame. Setting requests are
// built by the shared helpers with distinctive credentials, and the tests search the line both for
// fields that should show and for secrets that must not. One test then alters the opcode and the
// stated length, since masking must hold for damaged frames too. Frames without credentials are
// compared with their expected text or a part of it.
const char PASSWORD[] = "Zq9-secret-pass";
const char KEY[] = "Kx7-wireless-key-0123456789";

CameraRecord Request()
{
    CameraRecord r;
    // Also clears the middle address bytes, so setting just the first and last below gives
    // 10.0.0.7.
    std::memset(&r, 0, sizeof(r));
    const unsigned char mac[6] = {0x02, 0x4B, 0, 0, 0, 9};
    std::memcpy(r.mac, mac, 6);
    r.ip[0] = 10;
    r.ip[3] = 7;
    r.port1 = 8080;
    PutText(r.cameraName, sizeof(r.cameraName), "Gate cam");
    PutText(r.userName, sizeof(r.userName), "dialer");
    PutText(r.password, sizeof(r.password), PASSWORD);
    r.interfaceType = 2;
    r.addressMode = 3;
    return r;
}

TEST(FrameLog, SetNetworkShowsTheFieldsButMasksTheCredentials)
{
    std::vector<unsigned char> frame = SetNetworkRequest(Request());
    std::string line = DescribeFrame(static_cast<int>(frame.size()), frame.data());
    EXPECT_EQ(std::string::npos, line.find(PASSWORD)) << line;
    EXPECT_EQ(std::string::npos, line.find("dialer")) << line;
    EXPECT_NE(std::string::npos, line.find("user=*** password=***")) << line;
    EXPECT_NE(std::string::npos, line.find("op=53 set-network ip=10.0.0.7")) << line;
    EXPECT_NE(std::string::npos, line.find("port1=8080")) << line;
    // The space inside the name is written as %20, which leaves plain spaces to separate the
    // fields of the line.
    EXPECT_NE(std::string::npos, line.find("name=Gate%20cam")) << line;
    EXPECT_NE(std::string::npos, line.find("dst=02:4b:00:00:00:09")) << line;
}

TEST(FrameLog, SetWirelessMasksTheKey)
{
    const unsigned char mac[6] = {0x02, 0x4B, 0, 0, 0, 9};
    std::vector<unsigned char> frame = SetWirelessRequest(mac, 1, 5, "HomeNet", KEY);
    std::string line = DescribeFrame(static_cast<int>(frame.size()), frame.data());
    EXPECT_EQ(std::string::npos, line.find(KEY)) << line;
    EXPECT_NE(std::string::npos, line.find("set-wireless type=1 enc=5 ssid=HomeNet key=***")) << line;
}

TEST(FrameLog, NoSecretInAnyPrefixOrOpcodeVariant)
{
    std::vector<unsigned char> network = SetNetworkRequest(Request());
    const unsigned char mac[6] = {0x02, 0x4B, 0, 0, 0, 9};
    std::vector<unsigned char> wireless = SetWirelessRequest(mac, 1, 5, "HomeNet", KEY);
    // Each opcode value is put on both layouts, so a password or key is also read through the
    // field positions of a different message, where it could surface as a harmless-looking field.
    for (int opcode = 0; opcode < 256; ++opcode) {
        for (std::vector<unsigned char> frame : {network, wireless}) {
            frame[17] = static_cast<unsigned char>(opcode);
            // Only the stated length shrinks; the buffer still holds the whole frame. A read
            // beyond n would therefore find the real secret and could show it in the line.
            for (size_t n : {frame.size(), frame.size() - 1, size_t(130), size_t(60), size_t(18)}) {
                std::string line = DescribeFrame(static_cast<int>(n), frame.data());
                // Searching for the first three characters also catches a secret that was cut
                // short, which a search for the full text would miss.
                EXPECT_EQ(std::string::npos, line.find("Zq9")) << line;
                EXPECT_EQ(std::string::npos, line.find("Kx7")) << line;
                EXPECT_EQ(std::string::npos, line.find("dialer")) << line;
            }
        }
    }
}

TEST(FrameLog, OtherFramesInBrief)
{
    std::vector<unsigned char> discover = DiscoveryRequest();
    EXPECT_EQ("len=155 src=52:54:00:12:34:56 dst=ff:ff:ff:ff:ff:ff type=232a op=01 discover",
              DescribeFrame(static_cast<int>(discover.size()), discover.data()));
    std::vector<unsigned char> accessPointScan = AccessPointScanRequest();
    EXPECT_NE(std::string::npos, DescribeFrame(155, accessPointScan.data()).find("op=05 scan-ap"));
    // Changes the type to 0x0800, which is IPv4. The expected line then ends at the type, because
    // byte 17 is an opcode only in a protocol frame.
    discover[12] = 0x08;
    discover[13] = 0x00;
    EXPECT_EQ("len=155 src=52:54:00:12:34:56 dst=ff:ff:ff:ff:ff:ff type=0800", DescribeFrame(155, discover.data()));
    // An Ethernet header takes 14 bytes, so 13 is the longest frame whose addresses and type
    // cannot all be read.
    EXPECT_EQ("len=13 runt", DescribeFrame(13, discover.data()));
    std::vector<unsigned char> header = DiscoveryRequest();
    // The opcode is at index 17, so a frame of 17 bytes ends just before it.
    EXPECT_NE(std::string::npos, DescribeFrame(17, header.data()).find("op=none"));
}

}  // namespace
