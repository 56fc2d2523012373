// MAC addresses as text, bytes and one number, and which can be a camera's.
#include "macaddress.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

TEST(MacAddress, TextBytesAndNumberGoRoundTrip)
{
    // With letters, a 0x00 and a 0xFF among the bytes, a wrong case, a lost leading zero or a
    // sign-extended byte would show.
    const unsigned char mac[6] = {0x02, 0x4B, 0xAA, 0x00, 0xFF, 0x10};
    EXPECT_EQ(FormatMacColons(mac), "02:4B:AA:00:FF:10");
    EXPECT_EQ(FormatMacLower(mac), "02:4b:aa:00:ff:10");
    // The first byte is the most significant of the 48 bits used, so keys sort as the byte
    // sequences do.
    EXPECT_EQ(MacKey(mac), 0x024BAA00FF10ull);
    unsigned char back[6] = {};
    MacKeyBytes(MacKey(mac), back);
    EXPECT_EQ(std::memcmp(back, mac, 6), 0);
    for (const char* pszText : {"02:4b:aa:00:ff:10", "02-4B-AA-00-FF-10", "024b.aa00.ff10", "024BAA00FF10"}) {
        unsigned char parsed[6] = {};
        ASSERT_TRUE(ParseMacText(pszText, parsed)) << pszText;
        EXPECT_EQ(std::memcmp(parsed, mac, 6), 0) << pszText;
    }
    // A malformed text leaves the bytes as they were.
    unsigned char untouched[6] = {1, 2, 3, 4, 5, 6};
    // The bad digit comes after five good bytes, so the parser may not store into the result
    // before the whole text has been accepted.
    EXPECT_FALSE(ParseMacText("02:4b:aa:00:ff:1g", untouched));
    EXPECT_FALSE(ParseMacText("02:4b:aa:00:ff", untouched));
    EXPECT_FALSE(ParseMacText("02 4b aa 00 ff 10", untouched));
    const unsigned char original[6] = {1, 2, 3, 4, 5, 6};
    EXPECT_EQ(std::memcmp(untouched, original, 6), 0);
}

TEST(MacAddress, OnlyAStationsAddressCanBeACameras)
{
    // Bit 0 of the first byte decides: 0x01, 0x33 and 0xFF have it set and are groups, 0x02 and
    // 0xFE are not, whatever follows. All zeros has the bit clear but is a kind of its own.
    struct Case {
        unsigned char mac[6];
        MacKind kind;
    } cases[] = {
        {{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, MAC_GROUP},
        {{0x01, 0x00, 0x5E, 0x7F, 0x00, 0x01}, MAC_GROUP},
        {{0x33, 0x33, 0xFF, 0x00, 0x00, 0x01}, MAC_GROUP},
        {{0x01, 0x80, 0xC2, 0x00, 0x00, 0x00}, MAC_GROUP},
        {{0x00, 0x00, 0x00, 0x00, 0x00, 0x00}, MAC_ZERO},
        {{0x00, 0x00, 0x00, 0x00, 0x00, 0x01}, MAC_STATION},
        {{0x02, 0x4B, 0x00, 0x00, 0x00, 0x0A}, MAC_STATION},
        {{0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, MAC_STATION},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ClassifyMac(c.mac), c.kind) << FormatMacColons(c.mac);
        EXPECT_EQ(IsStationMac(c.mac), c.kind == MAC_STATION) << FormatMacColons(c.mac);
    }
}

}  // namespace
