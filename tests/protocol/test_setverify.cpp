// Verifying a set: what a camera reports afterwards compared with what was
// sent, field by field, and what its answers and silences over the rounds
// of asking again come to.
#include "setverify.h"

#include "cameraframes.h"
#include "statustable.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

const unsigned char MAC[6] = {0x02, 0x4B, 0x00, 0x00, 0x00, 0x0A};

CameraRecord Camera(int status)
{
    CameraRecord r;
    std::memset(&r, 0, sizeof(r));
    std::memcpy(r.mac, MAC, 6);
    const unsigned char ip[4] = {192, 168, 1, 10}, mask[4] = {255, 255, 255, 0}, gw[4] = {192, 168, 1, 1};
    std::memcpy(r.ip, ip, 4);
    std::memcpy(r.netMask, mask, 4);
    std::memcpy(r.gateway, gw, 4);
    const unsigned char dns[4] = {9, 9, 9, 9};
    std::memcpy(r.dns1, dns, 4);
    r.port1 = 80;
    r.port2 = 554;
    std::strcpy(r.cameraName, "Porch");
    std::strcpy(r.userName, "dialer");
    std::strcpy(r.password, "secret-pw");
    r.currentStatus = static_cast<unsigned char>(status);
    return r;
}

// A change of the address and the name, the rest kept: what the camera
// then reports when it took it all.
struct Request {
    CameraRecord camera = Camera(STATUS_ETHERNET_MANUAL);
    NetworkChange change;
    CameraRecord sent{};
    // The change must be complete before BuildSetRecord reads it; built earlier, sent would not
    // carry the new address and name.
    Request()
    {
        change.hasIp = true;
        const unsigned char ip[4] = {192, 168, 1, 30};
        std::memcpy(change.ip, ip, 4);
        change.hasName = true;
        change.name = "Gate";
        sent = BuildSetRecord(camera, change);
    }
    // Starts from the old record and replaces only what was asked for, so the mask, gateway and
    // ports must compare as kept.
    CameraRecord Applied() const
    {
        CameraRecord r = camera;
        std::memcpy(r.ip, sent.ip, 4);
        std::strcpy(r.cameraName, "Gate");
        return r;
    }
};

// Keeps the order of the differences, so comparing the result checks their sequence and number as
// well as the fields.
std::vector<SetField> Fields(const std::vector<FieldDifference>& differences)
{
    std::vector<SetField> fields;
    for (const FieldDifference& d : differences)
        fields.push_back(d.field);
    return fields;
}

}  // namespace

TEST(SetVerify, EachFieldTheCameraReportsOtherwiseIsNamedWithBothValues)
{
    Request q;
    struct Case {
        const char* pszName;
        // An edit made to the record of a camera that took everything. Some lambdas hold q by
        // reference, so q has to outlive the table.
        std::function<void(CameraRecord&)> change;
        std::vector<SetField> fields;
        std::string reported, wanted;  // of the first field
    } cases[] = {
        {"took it all", [](CameraRecord&) {}, {}, "", ""},
        {"old address", [&](CameraRecord& r) { std::memcpy(r.ip, q.camera.ip, 4); }, {SET_FIELD_IP}, "192.168.1.10",
         "192.168.1.30"},
        {"old name", [](CameraRecord& r) { std::strcpy(r.cameraName, "Porch"); }, {SET_FIELD_CAMERA_NAME}, "Porch",
         "Gate"},
        {"ignored it", [&](CameraRecord& r) { r = q.camera; }, {SET_FIELD_IP, SET_FIELD_CAMERA_NAME}, "192.168.1.10",
         "192.168.1.30"},
        {"mask", [](CameraRecord& r) { r.netMask[3] = 128; }, {SET_FIELD_NET_MASK}, "255.255.255.128",
         "255.255.255.0"},
        {"second name server", [](CameraRecord& r) { r.dns2[0] = 1; }, {SET_FIELD_DNS2}, "1.0.0.0", "0.0.0.0"},
        {"ports", [](CameraRecord& r) { r.port1 = 81, r.port2 = 0; }, {SET_FIELD_PORT1, SET_FIELD_PORT2}, "81", "80"},
        {"status", [](CameraRecord& r) { r.currentStatus = STATUS_ETHERNET_DHCP; }, {SET_FIELD_STATUS},
         "Ethernet_DHCP", "Ethernet_Manual"},
        // The password is never compared: cameras do not report it back as set.
        {"password", [](CameraRecord& r) { std::strcpy(r.password, "other"); }, {}, "", ""},
        // Not PPPoE: the account is not the request's business.
        {"user name", [](CameraRecord& r) { std::strcpy(r.userName, "x"); }, {}, "", ""},
    };
    for (const Case& c : cases) {
        CameraRecord reported = q.Applied();
        c.change(reported);
        std::vector<FieldDifference> got = CompareWithRequest(reported, q.sent, q.change);
        EXPECT_EQ(Fields(got), c.fields) << c.pszName;
        // Rows without a difference have no first entry to read. Where a row expects two, only the
        // first pair of values is checked: for the ports that is 81 against 80.
        if (!got.empty()) {
            EXPECT_EQ(got[0].reported, c.reported) << c.pszName;
            EXPECT_EQ(got[0].wanted, c.wanted) << c.pszName;
        }
    }
}

TEST(SetVerify, UnderDhcpTheNetworkHandsOutAddressesUnlessTheChangeGaveThem)
{
    CameraRecord camera = Camera(STATUS_ETHERNET_MANUAL);
    NetworkChange change;
    change.addressMode = ADDRESS_DHCP;
    CameraRecord sent = BuildSetRecord(camera, change);
    CameraRecord reported = camera;
    reported.currentStatus = STATUS_ETHERNET_DHCP;
    reported.ip[3] = 77;  // what the DHCP server gave
    EXPECT_TRUE(CompareWithRequest(reported, sent, change).empty());

    change.hasGateway = true;
    sent = BuildSetRecord(camera, change);
    reported.gateway[3] = 254;
    EXPECT_EQ(Fields(CompareWithRequest(reported, sent, change)), std::vector<SetField>{SET_FIELD_GATEWAY});
}

TEST(SetVerify, UnderPppoeTheUserNameIsComparedButNeverRepeated)
{
    CameraRecord camera = Camera(STATUS_ETHERNET_MANUAL);
    NetworkChange change;
    change.addressMode = ADDRESS_PPPOE;
    change.hasUser = change.hasPassword = true;
    change.user = "new-account";
    change.password = "new-secret";
    CameraRecord sent = BuildSetRecord(camera, change);
    CameraRecord reported = camera;
    reported.currentStatus = STATUS_ETHERNET_PPPOE;
    std::vector<FieldDifference> got = CompareWithRequest(reported, sent, change);
    // The camera still reports "dialer" where "new-account" was asked for. Its old password
    // differs too but is not listed. This is an ASSERT because got[0] is read next and must exist.
    ASSERT_EQ(Fields(got), std::vector<SetField>{SET_FIELD_PPPOE_USER});
    // Both values stay empty: the difference is told by its field alone, so no account name can
    // reach a message through it.
    EXPECT_EQ(got[0].reported, "");
    EXPECT_EQ(got[0].wanted, "");
}

// What each camera does over the rounds, and the outcome when time is up.
TEST(SetVerify, RoundsOfAskingDecideWhatSilenceMeans)
{
    Request q;
    const CameraRecord old = q.camera, applied = q.Applied();
    // Carries the same values as an applied set with only the last MAC byte changed, so nothing
    // but the MAC can make the verification reject it.
    CameraRecord other = applied;
    other.mac[5] = 0x0B;
    // Per round: the answer of that round ('o' old values, 'n' new values,
    // '-' silence, 'x' another camera with the new values).
    struct Case {
        const char* pszName;
        const char* pszRounds;
        VerifyOutcome outcome;
    } cases[] = {
        {"applies at once", "n", VERIFY_APPLIED},
        {"restarts slowly, then applies", "o----n", VERIFY_APPLIED},
        {"ignores the set", "oooooo", VERIFY_NOT_APPLIED},
        {"old values, the last round cut short", "ooooo-", VERIFY_NOT_APPLIED},
        {"falls silent after its old values", "oo----", VERIFY_NO_ANSWER},
        {"never answers", "------", VERIFY_NO_ANSWER},
        {"only another camera answers", "xxxxxx", VERIFY_NO_ANSWER},
        {"applied stays applied", "nooo", VERIFY_APPLIED},
    };
    // Old values settle nothing while time remains: in "o----n" the late new values still count.
    // At the deadline one silent round after old values ("ooooo-") means not applied, but four
    // ("oo----") mean no answer. Once new values were seen, later old ones do not undo them
    // ("nooo").
    for (const Case& c : cases) {
        // Each row needs its own object, because the verification gathers what it saw over the
        // rounds.
        CSetVerification v(q.sent, q.change);
        EXPECT_EQ(std::memcmp(v.Mac(), MAC, 6), 0);
        for (const char* p = c.pszRounds; *p != '\0'; ++p) {
            // Called for silent rounds too: a NewRound with no Take after it is how silence
            // becomes known.
            v.NewRound();
            if (*p == 'o') {
                v.Take(old);
            } else if (*p == 'n') {
                v.Take(applied);
            } else if (*p == 'x') {
                EXPECT_FALSE(v.Take(other)) << c.pszName;
            }
        }
        EXPECT_EQ(v.OutcomeAtDeadline(), c.outcome) << c.pszName;
        EXPECT_EQ(v.IsApplied(), c.outcome == VERIFY_APPLIED) << c.pszName;
        if (c.outcome == VERIFY_NOT_APPLIED) {
            EXPECT_EQ(Fields(v.Differences()), (std::vector<SetField>{SET_FIELD_IP, SET_FIELD_CAMERA_NAME}));
        }
        if (c.outcome == VERIFY_APPLIED) {
            EXPECT_TRUE(v.Differences().empty()) << c.pszName;
        }
    }
}

TEST(SetVerify, AnAcknowledgementIsASetReplyFromThatCamera)
{
    // The sender's address stands in bytes 6 to 11 and the type in bytes 12 and 13, as in an
    // Ethernet header; the rest stays zero.
    std::vector<unsigned char> frame(60, 0);
    std::memcpy(frame.data() + 6, MAC, 6);
    frame[12] = FRAME_TYPE_0;
    frame[13] = FRAME_TYPE_1;
    frame[OPCODE_OFFSET] = OP_SET_REPLY;
    EXPECT_TRUE(IsSetAcknowledgement(60, frame.data(), MAC));
    unsigned char other[6] = {0x02, 0x4B, 0, 0, 0, 0x0B};
    EXPECT_FALSE(IsSetAcknowledgement(60, frame.data(), other));
    frame[OPCODE_OFFSET] = 0x12;  // a discovery reply is no acknowledgement
    EXPECT_FALSE(IsSetAcknowledgement(60, frame.data(), MAC));
    // The right opcode is put back first, so the changed type byte alone must cause the next
    // refusal.
    frame[OPCODE_OFFSET] = OP_SET_REPLY;
    frame[13] = 0x2B;
    EXPECT_FALSE(IsSetAcknowledgement(60, frame.data(), MAC));
    EXPECT_FALSE(IsSetAcknowledgement(17, frame.data(), MAC));  // ends before its opcode
}
