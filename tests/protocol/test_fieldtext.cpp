// Text fields and the network layout: a text that fills its field is read
// to the field's end and no further, what is written always ends inside the
// field, and a record written into the layout reads back as it was.
#include "cameraframes.h"
#include "fieldtext.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

TEST(FieldText, ReadsToTheFirstZeroOrTheFieldsEnd)
{
    char field[TEXT_FIELD_SIZE];
    std::memset(field, 'x', sizeof(field));
    EXPECT_EQ(FieldText(field), std::string(TEXT_FIELD_SIZE, 'x'));
    field[3] = '\0';
    EXPECT_EQ(FieldText(field), "xxx");
    EXPECT_EQ(FieldTextLength(field, 2), 2u);
    EXPECT_EQ(FieldText(field, 0), "");
}

TEST(FieldText, WritesKeepTheTerminatorAndClearTheRest)
{
    char field[8];
    std::memset(field, 'y', sizeof(field));
    PutFieldText(field, std::string("abc"));
    EXPECT_EQ(0, std::memcmp(field, "abc\0\0\0\0\0", 8));
    PutFieldText(field, std::string(20, 'z'));
    EXPECT_EQ(FieldText(field), std::string(7, 'z'));
    EXPECT_EQ(field[7], '\0');
    // Bytes after a zero are written as given: only what the caller counts.
    PutFieldText(field, sizeof(field), "a\0b", 3);
    EXPECT_EQ(0, std::memcmp(field, "a\0b\0\0\0\0\0", 8));
}

CameraRecord SampleRecord()
{
    CameraRecord r;
    std::memset(&r, 0, sizeof(r));
    const unsigned char values[6][4] = {{10, 1, 2, 3}, {255, 255, 255, 0}, {10, 1, 2, 254},
                                        {8, 8, 8, 8},  {1, 1, 1, 1},       {9, 9, 9, 9}};
    unsigned char* addresses[] = {r.ip, r.netMask, r.gateway, r.dns1, r.dns2, r.dns3};
    for (int i = 0; i < 6; ++i)
        std::memcpy(addresses[i], values[i], 4);
    r.port1 = 0x1F90;
    r.port2 = 65535;
    r.wifiCapability = 1;
    PutFieldText(r.cameraName, std::string(32, 'n'));
    PutFieldText(r.userName, std::string("user"));
    PutFieldText(r.password, std::string(32, 'p'));
    return r;
}

TEST(NetworkLayout, ARecordWrittenReadsBackTheSame)
{
    CameraRecord written = SampleRecord();
    unsigned char frame[SCAN_PACKET_SIZE];
    std::memset(frame, 0, sizeof(frame));
    WriteNetworkLayout(frame, written);
    // The named places: addresses from byte 18, ports low byte first, the
    // reserved bytes untouched, the texts at 57, 90 and 123.
    EXPECT_EQ(0, std::memcmp(frame + 18, written.ip, 4));
    EXPECT_EQ(0, std::memcmp(frame + 38, written.dns3, 4));
    EXPECT_EQ(frame[42], 0x90);
    EXPECT_EQ(frame[43], 0x1F);
    EXPECT_EQ(frame[46], 1);
    for (int i = 47; i < 57; ++i)
        EXPECT_EQ(frame[i], 0) << i;
    EXPECT_EQ(frame[57], 'n');
    EXPECT_EQ(frame[89], 0);  // a 32-character name keeps its terminator
    EXPECT_EQ(frame[90], 'u');
    EXPECT_EQ(frame[154], 'p');

    CameraRecord read;
    std::memset(&read, 0xAB, sizeof(read));
    ReadNetworkLayout(frame, &read);
    EXPECT_EQ(0, std::memcmp(read.ip, written.ip, 24));
    EXPECT_EQ(read.port1, written.port1);
    EXPECT_EQ(read.port2, written.port2);
    EXPECT_EQ(read.wifiCapability, written.wifiCapability);
    EXPECT_EQ(FieldText(read.cameraName), FieldText(written.cameraName));
    EXPECT_EQ(FieldText(read.userName), "user");
    EXPECT_EQ(FieldText(read.password), FieldText(written.password));
    EXPECT_EQ(read.mac[0], 0xAB);  // not part of the layout
}

TEST(NetworkLayout, TheSetWirelessRequestReadsAsBuilt)
{
    const unsigned char mac[6] = {0x02, 0x4B, 0, 0, 0, 1};
    CWlanPacket packet;
    std::string key(64, 'k');
    BuildSetWirelessRequest(packet, mac, WLAN_TYPE_ADHOC, WLAN_ENC_WPA_AES, "site net", key.c_str());
    WirelessRequest request;
    ReadSetWirelessRequest(packet.GetData(), &request);
    EXPECT_EQ(request.networkType, WLAN_TYPE_ADHOC);
    EXPECT_EQ(request.encryption, WLAN_ENC_WPA_AES);
    EXPECT_STREQ(request.ssid, "site net");
    EXPECT_EQ(std::string(request.key), key);
}

}  // namespace
