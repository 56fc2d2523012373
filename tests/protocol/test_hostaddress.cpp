// The rule of the addresses a camera can hold, shared by the window and the
// command line: which field it names, why, and the order of the checks.
#include "hostaddress.h"
#include "settingsrules.h"
#include "setnetwork.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

uint32_t A(const char* psz)
{
    // EXPECT_EQ does not stop the test, so parts that sscanf could not read go into the result as
    // these zeros.
    unsigned a = 0, b = 0, c = 0, d = 0;
    EXPECT_EQ(std::sscanf(psz, "%u.%u.%u.%u", &a, &b, &c, &d), 4) << psz;
    return (a << 24) | (b << 16) | (c << 8) | d;
}

using F = SettingField;
using R = AddressReason;

// One line a case: the three addresses typed, and the field and reason the
// verdict gives; a refused verdict names the value of its field.
struct SettingsCase {
    const char* pszIp;
    const char* pszMask;
    const char* pszGateway;
    SettingField field;
    AddressReason reason;
};

const SettingsCase SETTINGS_CASES[] = {
    // The mask first: without a usable one nothing else can be judged.
    {"0.0.0.0", "0.0.0.0", "0.0.0.0", F::NET_MASK, R::MASK_NO_ROOM},
    {"10.0.0.5", "255.255.255.255", "0.0.0.0", F::NET_MASK, R::MASK_NO_ROOM},
    {"10.0.0.5", "255.0.255.0", "0.0.0.0", F::NET_MASK, R::MASK_NOT_CONTIGUOUS},
    // Then the address.
    {"0.0.0.0", "255.255.255.0", "0.0.0.0", F::IP_ADDRESS, R::THIS_HOST},
    {"0.9.9.9", "255.0.0.0", "0.0.0.0", F::IP_ADDRESS, R::ZERO_NETWORK},
    {"127.0.0.1", "255.0.0.0", "0.0.0.0", F::IP_ADDRESS, R::LOOPBACK},
    {"224.0.0.1", "255.255.255.0", "0.0.0.0", F::IP_ADDRESS, R::MULTICAST},
    {"239.255.255.250", "255.255.255.0", "0.0.0.0", F::IP_ADDRESS, R::MULTICAST},
    {"240.0.0.1", "255.255.255.0", "0.0.0.0", F::IP_ADDRESS, R::RESERVED},
    {"255.255.255.255", "255.255.255.0", "0.0.0.0", F::IP_ADDRESS, R::LIMITED_BROADCAST},
    {"192.168.1.0", "255.255.255.0", "192.168.1.1", F::IP_ADDRESS, R::NETWORK_ADDRESS},
    {"192.168.1.63", "255.255.255.192", "192.168.1.1", F::IP_ADDRESS, R::SUBNET_BROADCAST},
    // A /31 has no network or broadcast address: both are hosts.
    {"10.0.0.6", "255.255.255.254", "10.0.0.7", F::NONE, R::NONE},
    {"10.0.0.7", "255.255.255.254", "10.0.0.6", F::NONE, R::NONE},
    // Then the gateway: none, a host of the mask, not the camera.
    {"10.0.0.5", "255.255.255.0", "0.0.0.0", F::NONE, R::NONE},
    {"10.0.0.5", "255.255.255.0", "10.0.0.5", F::GATEWAY, R::GATEWAY_IS_OWN_ADDRESS},
    {"10.0.0.5", "255.255.255.0", "10.0.0.255", F::GATEWAY, R::SUBNET_BROADCAST},
    {"10.0.0.5", "255.255.255.0", "10.0.0.0", F::GATEWAY, R::NETWORK_ADDRESS},
    {"10.0.0.5", "255.255.255.0", "127.0.0.1", F::GATEWAY, R::LOOPBACK},
    {"10.0.0.5", "255.255.255.0", "255.255.255.255", F::GATEWAY, R::LIMITED_BROADCAST},
    // Outside the subnet: noted, not refused.
    {"10.0.0.5", "255.255.255.0", "10.0.1.1", F::GATEWAY, R::GATEWAY_OUTSIDE_SUBNET},
    {"172.16.255.254", "255.255.0.0", "172.16.0.1", F::NONE, R::NONE},
};

// Each table row becomes a test of its own, so one failing row does not hide the others.
class HostSettings : public ::testing::TestWithParam<SettingsCase> {};

}  // namespace

TEST_P(HostSettings, NamesTheFieldAndTheReason)
{
    const SettingsCase& c = GetParam();
    AddressVerdict v = CheckHostSettings(A(c.pszIp), A(c.pszMask), A(c.pszGateway));
    // The casts let a failure print plain numbers, as a scoped enum has no stream output of its
    // own.
    EXPECT_EQ(static_cast<int>(v.field), static_cast<int>(c.field));
    EXPECT_EQ(static_cast<int>(v.reason), static_cast<int>(c.reason));
    // An accepted row ends here: with field NONE there is no typed text to compare the value with.
    if (c.reason == AddressReason::NONE) {
        EXPECT_FALSE(v.Refused());
        return;
    }
    // The address is the fall-through case. That is right only because rows without a reason have
    // already returned.
    const char* pszNamed = c.field == F::NET_MASK ? c.pszMask : c.field == F::GATEWAY ? c.pszGateway : c.pszIp;
    EXPECT_EQ(v.value, A(pszNamed));
    // The mask is expected in every verdict that has a reason, also when the address or the
    // gateway is the field named.
    EXPECT_EQ(v.mask, A(c.pszMask));
    // GATEWAY_OUTSIDE_SUBNET is the one reason that fills in field, value and mask and still
    // leaves Refused() false. Code that takes any reason for a refusal would block it.
    EXPECT_EQ(v.Refused(), c.reason != AddressReason::GATEWAY_OUTSIDE_SUBNET);
}

INSTANTIATE_TEST_SUITE_P(Table, HostSettings, ::testing::ValuesIn(SETTINGS_CASES));

TEST(HostAddress, TheSingleRulesAgreeWithTheWhole)
{
    EXPECT_EQ(AddressClassReason(A("10.0.0.0")), AddressReason::NONE) << "a class rule knows no mask";
    EXPECT_EQ(HostAddressReason(A("10.0.0.0"), A("255.255.255.0")), AddressReason::NETWORK_ADDRESS);
    EXPECT_EQ(HostAddressReason(A("10.0.0.0"), A("255.255.255.254")), AddressReason::NONE);
    EXPECT_EQ(GatewayReason(0, A("255.255.255.0")), AddressReason::NONE) << "0.0.0.0: no gateway";
    EXPECT_EQ(GatewayReason(A("10.0.0.255"), 0), AddressReason::NONE) << "without a mask, only the class";
    EXPECT_EQ(NetMaskReason(A("255.255.255.252")), AddressReason::NONE);
    // Two full octets give 16 bits and 240 is 11110000, four more, hence 20.
    EXPECT_EQ(MaskPrefixLength(A("255.255.240.0")), 20);
    // The mask leaves the low two bits of the third octet to the host, so 4 becomes 4 | 3 = 7 and
    // the last octet becomes 255.
    EXPECT_EQ(SubnetBroadcast(A("192.168.4.77"), A("255.255.252.0")), A("192.168.7.255"));
    unsigned char bytes[4];
    AddressBytes(A("1.2.3.4"), bytes);
    EXPECT_EQ(AddressValue(bytes), A("1.2.3.4"));
    // The round trip alone would also pass if both functions reversed the bytes; this line fixes
    // that the first octet comes first.
    EXPECT_EQ(bytes[0], 1);
}

TEST(HostAddress, NameServersStayUnlessTheCameraHasNone)
{
    const unsigned char fallback[4] = {8, 8, 4, 4};
    // The last row has a single non-zero byte, the very last of the twelve. It counts as a name
    // server, so a check of the first server or of the leading bytes alone would fail here.
    struct Case {
        unsigned char dns[3][4];
        bool bFallback;
    } cases[] = {
        {{{0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}}, true},
        {{{1, 1, 1, 1}, {0, 0, 0, 0}, {0, 0, 0, 0}}, false},
        {{{0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 9}}, false},
    };
    for (const Case& c : cases) {
        CameraRecord camera;
        std::memset(&camera, 0, sizeof(camera));
        std::memcpy(camera.dns1, c.dns[0], 4);
        std::memcpy(camera.dns2, c.dns[1], 4);
        std::memcpy(camera.dns3, c.dns[2], 4);
        NetworkChange change;
        UseNameServerWhereNone(camera, fallback, &change);
        // The change holds only what is to differ; BuildSetRecord lays it over the camera's
        // record, so both steps are tested by what would be sent.
        CameraRecord sent = BuildSetRecord(camera, change);
        const unsigned char* out[3] = {sent.dns1, sent.dns2, sent.dns3};
        // The fallback is all or nothing: either all three servers are set to it, or no flag is
        // set and the record keeps its own addresses, zeros included.
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(change.hasDns[i], c.bFallback);
            EXPECT_EQ(std::memcmp(out[i], c.bFallback ? fallback : c.dns[i], 4), 0) << i;
        }
    }
}

// The key rule as data: what the key is made of first, then its length.
TEST(HostAddress, WirelessKeyVerdicts)
{
    // Some keys have two faults: "\xe9" is also too short and "0123456789x" also too long, and the
    // content is named each time. Encryption 9 is refused although its key is empty.
    struct Case {
        int encryption;
        const char* pszKey;
        KeyProblem problem;
    } cases[] = {
        {WLAN_ENC_WPA_AES, "\x93\xfa\x93\xfa\x93\xfa\x93\xfa", KeyProblem::NOT_ASCII},
        {WLAN_ENC_WPA_AES, "\xe9", KeyProblem::NOT_ASCII},
        {WLAN_ENC_WPA_AES, "1234567", KeyProblem::TOO_SHORT},
        {WLAN_ENC_WPA_TKIP, "12345678", KeyProblem::NONE},
        {WLAN_ENC_WEP_5_ASCII, "abcdef", KeyProblem::TOO_LONG},
        {WLAN_ENC_WEP_10_HEX, "01234", KeyProblem::TOO_SHORT},
        {WLAN_ENC_WEP_10_HEX, "0123456789x", KeyProblem::NOT_HEX},
        {WLAN_ENC_NONE, "x", KeyProblem::NOT_EMPTY},
        {9, "", KeyProblem::UNKNOWN_ENCRYPTION},
    };
    for (const Case& c : cases) {
        KeyVerdict v = JudgeWirelessKey(c.encryption, c.pszKey);
        EXPECT_EQ(static_cast<int>(v.problem), static_cast<int>(c.problem)) << c.encryption << " " << c.pszKey;
        // The length is given for every verdict and counts bytes, so the first key gives 8.
        EXPECT_EQ(v.nGiven, std::strlen(c.pszKey));
    }
}
