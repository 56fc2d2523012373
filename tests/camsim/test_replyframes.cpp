// Byte layout of the frames the simulated cameras send.
#include "replyframes.h"
#include "simtestutil.h"

#include <gtest/gtest.h>

namespace {

// Builds a camera with a different value in each address field, so that swapped fields show up in
// the byte checks, and with name and password at their full 32 characters. The tests pass it to
// the frame builders and compare the result with fixed offsets, or feed it back through the
// parser.
SimCamera SampleCamera(unsigned char status)
{
    SimCamera camera = EmptySimCamera();
    CameraRecord& r = camera.record;
    const unsigned char mac[6] = {0x02, 0x4B, 0x01, 0x02, 0x03, 0x04};
    std::memcpy(r.mac, mac, 6);
    const unsigned char values[6][4] = {{192, 168, 1, 20}, {255, 255, 255, 0}, {192, 168, 1, 1},
                                        {8, 8, 8, 8},      {1, 1, 1, 1},       {9, 9, 9, 9}};
    unsigned char* fields[6] = {r.ip, r.netMask, r.gateway, r.dns1, r.dns2, r.dns3};
    for (int i = 0; i < 6; ++i)
        std::memcpy(fields[i], values[i], 4);
    r.port1 = 554;
    // 65535 needs both bytes of the port field, while 554 shows their order.
    r.port2 = 65535;
    r.wifiCapability = 1;
    PutText(r.cameraName, sizeof(r.cameraName), std::string(32, 'N'));
    PutText(r.userName, sizeof(r.userName), "pppuser");
    PutText(r.password, sizeof(r.password), std::string(32, 'P'));
    r.currentStatus = status;
    return camera;
}

TEST(DiscoveryReply, HeaderAndPayloadBytes)
{
    SimCamera camera = SampleCamera(STATUS_WIRELESS_DHCP);
    Frame frame = BuildDiscoveryReply(camera, HOST_MAC);
    // The length adds up as 18 header bytes, 24 for six addresses, 4 for two ports, 1 for the
    // wireless flag, 10 reserved, 33 each for name and user name, and 32 for the password.
    ASSERT_EQ(155u, frame.size());
    EXPECT_TRUE(SameMac(HOST_MAC, &frame[0]));
    EXPECT_TRUE(SameMac(camera.record.mac, &frame[6]));
    // The last byte combines two values: the status, here 4, in the high nibble and the opcode 2
    // in the low nibble.
    const unsigned char header[] = {0x23, 0x2A, 0x90, 0x23, 0x2A, 0x42};
    EXPECT_EQ(0, std::memcmp(header, &frame[12], 6));
    const unsigned char addresses[] = {192, 168, 1, 20, 255, 255, 255, 0, 192, 168, 1, 1,
                                       8,   8,   8, 8,  1,   1,   1,   1, 9,   9,   9, 9};
    EXPECT_EQ(0, std::memcmp(addresses, &frame[18], 24));
    EXPECT_EQ(0x2A, frame[42]);  // 554 little-endian
    EXPECT_EQ(0x02, frame[43]);
    EXPECT_EQ(0xFF, frame[44]);
    EXPECT_EQ(0xFF, frame[45]);
    EXPECT_EQ(1, frame[46]);
    for (int i = 47; i <= 56; ++i)
        EXPECT_EQ(0, frame[static_cast<size_t>(i)]) << "reserved byte " << i;
    for (int i = 57; i <= 88; ++i)
        EXPECT_EQ('N', frame[static_cast<size_t>(i)]);
    EXPECT_EQ(0, frame[89]);  // a 32-character name leaves its terminator
    // The user name field starts at 90, right after the 33 bytes of the name, and runs up to the
    // password at 123.
    EXPECT_EQ(0, std::memcmp("pppuser", &frame[90], 7));
    EXPECT_EQ(0, frame[97]);
    for (int i = 123; i <= 154; ++i)
        EXPECT_EQ('P', frame[static_cast<size_t>(i)]);  // 32 bytes, no terminator on the wire
}

TEST(DiscoveryReply, EveryStatusRoundTripsThroughTheParser)
{
    for (unsigned char status = 1; status <= 6; ++status) {
        SimCamera camera = SampleCamera(status);
        Frame frame = BuildDiscoveryReply(camera, HOST_MAC);
        // Status 6, for example, gives 0x62.
        EXPECT_EQ((status << 4) | 2, frame[17]);
        CameraRecord parsed;
        ParseDiscoveryReply(static_cast<int>(frame.size()), frame.data(), &parsed);
        // RecordDifference returns an empty text for equal records and otherwise a text that the
        // failure message shows.
        EXPECT_EQ("", RecordDifference(parsed, camera.record)) << "status " << int(status);
    }
}

TEST(DiscoveryReply, ChangedAddressReplacesOnlyTheIp)
{
    SimCamera camera = SampleCamera(STATUS_ETHERNET_MANUAL);
    const unsigned char other[4] = {10, 9, 8, 7};
    Frame normal = BuildDiscoveryReply(camera, HOST_MAC);
    Frame changed = BuildDiscoveryReply(camera, HOST_MAC, other);
    EXPECT_EQ(0, std::memcmp(other, &changed[18], 4));
    // Putting the normal address back lets the comparison of the whole frames prove that no other
    // byte differs.
    std::memcpy(&changed[18], &normal[18], 4);
    EXPECT_EQ(normal, changed);
}

TEST(AccessPointList, CountZeroIsTheBareHeaderAndCount)
{
    SimSegment segment;
    SimCamera camera = SampleCamera(STATUS_WIRELESS_MANUAL);
    Frame frame = BuildAccessPointList(segment, camera, HOST_MAC);
    // 18 header bytes and the count byte. An empty list is still sent as a frame, with a count of
    // zero.
    ASSERT_EQ(19u, frame.size());
    EXPECT_EQ(0x15, frame[17]);
    EXPECT_EQ(0, frame[18]);
    EXPECT_TRUE(SameMac(camera.record.mac, &frame[6]));
}

TEST(AccessPointList, EntriesAreTheRecordsByteForByteInListOrder)
{
    SimSegment segment;
    for (int j = 0; j < 3; ++j) {
        AccessPointRecord ap;
        // The records are compared as raw bytes further down, so bytes that are not assigned here
        // need a known value.
        std::memset(&ap, 0, sizeof(ap));
        ap.mac[0] = 0x06;
        ap.mac[5] = static_cast<unsigned char>(j);
        ap.mode = static_cast<unsigned char>(j & 1);
        ap.encrypt = 2;
        ap.signal = static_cast<unsigned char>(100 + j);
        ap.channel = static_cast<unsigned char>(j + 1);
        PutText(ap.ssid, sizeof(ap.ssid), j == 2 ? std::string(32, 'S') : "net" + std::to_string(j));
        segment.accessPoints.push_back(ap);
    }
    SimCamera camera = SampleCamera(STATUS_WIRELESS_MANUAL);
    // The entries are indexes into the segment's access points. Going backwards and leaving out 1
    // tells the camera's own order apart from the segment's.
    camera.accessPoints = {2, 0};
    Frame frame = BuildAccessPointList(segment, camera, HOST_MAC);
    // An entry takes 43 bytes, so the two entries start at 19 and 19 + 43 = 62, and the frame is
    // 105 bytes long.
    ASSERT_EQ(19u + 2 * 43, frame.size());
    EXPECT_EQ(2, frame[18]);
    EXPECT_EQ(0, std::memcmp(&segment.accessPoints[2], &frame[19], 43));
    EXPECT_EQ(0, std::memcmp(&segment.accessPoints[0], &frame[62], 43));
    // The SSID starts 10 bytes into an entry, after the MAC and four single-byte fields. Its
    // terminator is therefore byte 61, the last one before the second entry.
    EXPECT_EQ(0, frame[19 + 10 + 32]);  // a 32-character SSID keeps its terminator
    ASSERT_EQ(2, AccessPointEntryCount(static_cast<int>(frame.size()), frame.data()));
}

TEST(AccessPointList, LongestListFitsOneEthernetFrame)
{
    SimSegment segment;
    // The records stay zero because just the length and the count matter here. A list of 34, the
    // most a camera file accepts, makes 19 + 34 * 43 = 1481 bytes.
    segment.accessPoints.resize(MAX_LISTED_ACCESS_POINTS);
    SimCamera camera = SampleCamera(STATUS_WIRELESS_MANUAL);
    for (int j = 0; j < MAX_LISTED_ACCESS_POINTS; ++j)
        camera.accessPoints.push_back(j);
    Frame frame = BuildAccessPointList(segment, camera, HOST_MAC);
    EXPECT_LE(frame.size(), static_cast<size_t>(MAX_ETHERNET_FRAME));
    EXPECT_EQ(MAX_LISTED_ACCESS_POINTS, frame[18]);
}

TEST(SetReply, MinimumFrameFromTheCameraToTheRequester)
{
    SimCamera camera = SampleCamera(STATUS_ETHERNET_DHCP);
    Frame frame = BuildSetReply(camera, HOST_MAC);
    // 60 bytes is the smallest Ethernet frame without its checksum. The reply has no content after
    // the opcode at 17, so the remaining 42 bytes are zero padding.
    ASSERT_EQ(60u, frame.size());
    EXPECT_TRUE(SameMac(HOST_MAC, &frame[0]));
    EXPECT_TRUE(SameMac(camera.record.mac, &frame[6]));
    EXPECT_EQ(0x04, frame[17]);
    for (size_t i = 18; i < frame.size(); ++i)
        EXPECT_EQ(0, frame[i]);
}

}  // namespace
