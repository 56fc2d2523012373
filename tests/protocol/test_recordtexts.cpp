// Display texts of the camera and access-point lists and the frame log.
#include "recordtexts.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

TEST(RecordTexts, CameraRow)
{
    CameraRecord r;
    std::memset(&r, 0, sizeof(r));
    const unsigned char mac[6] = {0x00, 0x0a, 0xB1, 0xff, 0x10, 0x01};
    std::memcpy(r.mac, mac, 6);
    const unsigned char ip[4] = {192, 168, 1, 10}, mask[4] = {255, 255, 255, 0}, gw[4] = {0, 0, 0, 0};
    std::memcpy(r.ip, ip, 4);
    std::memcpy(r.netMask, mask, 4);
    std::memcpy(r.gateway, gw, 4);

    struct Case {
        unsigned char wifi, status;
        const char* wifiText;
        const char* statusText;
    };
    // The values 2 and 9 show that a non-zero capability reads as YES, not just 1. Status 0 and 7
    // lie on either side of the named range 1 to 6 and show their number instead.
    const Case cases[] = {
        {1, 1, "YES", "Ethernet_Manual"}, {0, 2, "NO", "Ethernet_DHCP"}, {2, 3, "YES", "Wireless_Manual"},
        {0, 4, "NO", "Wireless_DHCP"},    {0, 5, "NO", "Ethernet_PPPOE"}, {9, 6, "YES", "Wireless_PPPOE"},
        {0, 0, "NO", "Unknown (0)"},      {1, 7, "YES", "Unknown (7)"},
    };
    // One record serves all rows and only two of its bytes change, so columns 0 to 3 must read the
    // same each time.
    for (const Case& c : cases) {
        r.wifiCapability = c.wifi;
        r.currentStatus = c.status;
        EXPECT_EQ(CameraCellText(r, 0), "00:0A:B1:FF:10:01");
        EXPECT_EQ(CameraCellText(r, 1), "192.168.1.10");
        EXPECT_EQ(CameraCellText(r, 2), "255.255.255.0");
        EXPECT_EQ(CameraCellText(r, 3), "0.0.0.0");
        EXPECT_EQ(CameraCellText(r, 4), c.wifiText);
        EXPECT_EQ(CameraCellText(r, 5), c.statusText);
    }
    EXPECT_EQ(FormatMacSpaced(r.mac), "00 : 0A : B1 : FF : 10 : 01");
}

// The MAC and address texts are written digit by digit: every byte value in
// every position reads as the formatted print writes it.
TEST(RecordTexts, EveryByteOfAMacAndAnAddressAsPrintfWritesIt)
{
    for (int v = 0; v < 256; ++v) {
        // One position at a time takes the value while the others keep theirs, which also reveals
        // a digit written into a neighbour's place.
        for (int at = 0; at < 6; ++at) {
            unsigned char mac[6] = {0x00, 0x1A, 0x2B, 0xC3, 0xD4, 0xE5};
            mac[at] = static_cast<unsigned char>(v);
            char sz[32];
            std::snprintf(sz, sizeof(sz), "%02X:%02X:%02X:%02X:%02X:%02X", mac[0], mac[1], mac[2], mac[3], mac[4],
                          mac[5]);
            EXPECT_EQ(FormatMacColons(mac), sz);
            // Only the MAC has positions 4 and 5; the address below has four bytes.
            if (at >= 4)
                continue;
            // The neighbours are one, two and three digits long, so a wrong width for the changed
            // byte would shift the rest of the text.
            unsigned char ip[4] = {7, 99, 100, 255};
            ip[at] = static_cast<unsigned char>(v);
            std::snprintf(sz, sizeof(sz), "%d.%d.%d.%d", ip[0], ip[1], ip[2], ip[3]);
            EXPECT_EQ(FormatIPv4(ip), sz);
        }
    }
}

TEST(RecordTexts, AccessPointRow)
{
    AccessPointRecord a;
    std::memset(&a, 0, sizeof(a));
    const unsigned char mac[6] = {0xAA, 0xBB, 0xCC, 0x01, 0x02, 0x03};
    std::memcpy(a.mac, mac, 6);
    std::strcpy(a.ssid, "Office");
    a.channel = 11;

    struct Case {
        unsigned char mode, encrypt, signal;
        const char *modeText, *encryptText, *signalText;
    };
    // The signal is shown as a share of 255: 128 gives 50.2 and reads 50%, 200 gives 78.4 and
    // reads 78%, and 1 gives 0.4 and reads 0%. Encryption 3 has the text Unknown, while 7 gives an
    // empty cell.
    const Case cases[] = {
        {1, 0, 255, "Infrastructure", "None", "100%"}, {0, 1, 128, "Ad-Hoc", "WEP", "50%"},
        {5, 2, 1, "Infrastructure", "WPA/WPA2", "0%"}, {0, 3, 0, "Ad-Hoc", "Unknown", "0%"},
        {1, 7, 200, "Infrastructure", "", "78%"},
    };
    for (const Case& c : cases) {
        a.mode = c.mode;
        a.encrypt = c.encrypt;
        a.signal = c.signal;
        EXPECT_EQ(AccessPointCellText(a, 0), "Office");
        EXPECT_EQ(AccessPointCellText(a, 1), "11");
        EXPECT_EQ(AccessPointCellText(a, 2), c.modeText);
        EXPECT_EQ(AccessPointCellText(a, 3), c.encryptText);
        EXPECT_EQ(AccessPointCellText(a, 4), "AA:BB:CC:01:02:03");
        EXPECT_EQ(AccessPointCellText(a, 5), c.signalText);
    }
    // No zero is left in the field, so the cell text has to be bounded by the field's size; a
    // plain C string read would run on into whatever follows.
    std::memset(a.ssid, 'x', sizeof(a.ssid));
    EXPECT_EQ(AccessPointCellText(a, 0), std::string(33, 'x')) << "a full SSID shows all 33 characters";
}

TEST(RecordTexts, FrameLogLine)
{
    unsigned char frame[155];
    // Each byte tells its own index, so the expected text shows which bytes were printed: byte 41
    // is 0xA0 + 41 = 0xC9.
    for (int i = 0; i < 155; ++i)
        frame[i] = static_cast<unsigned char>(0xA0 + i);
    std::string line = FrameLogLine(155, frame);
    // Four digits and a space make 5 characters, then each of the 42 bytes takes two digits and a
    // space: 131 in all.
    EXPECT_EQ(line.size(), 5u + 42u * 3u);
    EXPECT_EQ(line.substr(0, 11), "0155 A0 A1 ");
    EXPECT_EQ(line.substr(line.size() - 3), "C9 ") << "byte 41 is the last shown";

    // Below 42 bytes the length passed in is the limit, and the line still ends in a space.
    std::string shortLine = FrameLogLine(14, frame);
    EXPECT_EQ(shortLine, "0014 A0 A1 A2 A3 A4 A5 A6 A7 A8 A9 AA AB AC AD ");
}
