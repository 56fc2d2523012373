// set: the request is the window's, values are checked by the shared rules,
// and the camera is asked again until it shows the new values.
#include "fakesegment.h"

#include "cameraframes.h"
#include "recordtexts.h"
#include "setnetwork.h"
#include "statustable.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// The change "&Apply" hands to the one builder (protocol/setnetwork.h) once
// a click on the camera has filled the form: every field as the form shows
// it, the camera's own name servers (the build's default in all three for a
// camera that reports none), and the radio buttons the camera's status
// checks (statustable.h).
NetworkChange FormChange(const CameraRecord& camera)
{
    NetworkChange c;
    // The form sends every field, changed or not, so all these flags are set. The name servers are
    // not among them: UseNameServerWhereNone settles those below.
    c.hasIp = c.hasMask = c.hasGateway = c.hasPort = c.hasPort2 = c.hasName = c.hasUser = c.hasPassword = true;
    std::memcpy(c.ip, camera.ip, 4);
    std::memcpy(c.mask, camera.netMask, 4);
    std::memcpy(c.gateway, camera.gateway, 4);
    const unsigned char dns[4] = {KESTROVA_DNS_1, KESTROVA_DNS_2, KESTROVA_DNS_3, KESTROVA_DNS_4};
    UseNameServerWhereNone(camera, dns, &c);
    c.port = camera.port1;
    c.port2 = camera.port2;
    // strnlen stops at the first zero or at the field's size, so a text that fills its field
    // without a terminator is not read past the end.
    c.name = std::string(camera.cameraName, strnlen(camera.cameraName, TEXT_FIELD_SIZE));
    c.user = std::string(camera.userName, strnlen(camera.userName, TEXT_FIELD_SIZE));
    c.password = std::string(camera.password, strnlen(camera.password, TEXT_FIELD_SIZE));
    // Interface and address mode both come from the one status value. A case that edits only the
    // mode therefore keeps the camera's interface.
    c.interfaceType = IsWirelessStatus(camera.currentStatus) ? INTERFACE_WIRELESS : INTERFACE_ETHERNET;
    c.addressMode = AddressModeOfStatus(camera.currentStatus);
    return c;
}

std::vector<unsigned char> WindowApplyFrame(const CameraRecord& camera, const NetworkChange& change)
{
    CNetworkPacket packet;
    BuildSetNetworkRequest(packet, BuildSetRecord(camera, change));
    // The comparison covers the whole frame, source address included, so the fake adapter's
    // address is written in here to match what the command sends through it.
    std::memcpy(packet.GetSourceAddress(), FAKE_ADAPTER_MAC, 6);
    return std::vector<unsigned char>(packet.GetData(), packet.GetData() + packet.GetLength());
}

// Walks from the newest frame back and returns a copy of the first that fits. The length is tested
// before the opcode byte is read, so a shorter frame is never indexed. With no set frame the
// result is empty, which BadValues reads as nothing sent.
std::vector<unsigned char> LastSetFrame(const CFakeSegment& segment)
{
    for (auto it = segment.Sent().rbegin(); it != segment.Sent().rend(); ++it) {
        if (it->size() == SCAN_PACKET_SIZE && IsSetNetworkOpcode((*it)[OPCODE_OFFSET]))
            return *it;
    }
    return {};
}

struct SameFrameCase {
    const char* pszName;
    int nCamera;  // statuses rotate, so these cover every mode
    std::vector<std::string> args;
    // Must make the same change to the form as args asks of the command, or the two frames differ
    // for a reason that lies in the table. A plain function pointer is enough because the lambdas
    // capture nothing.
    void (*edit)(NetworkChange*);
};

class SameFrameAsTheWindow : public ::testing::TestWithParam<SameFrameCase> {};

TEST_P(SameFrameAsTheWindow, ForTheSameValues)
{
    const SameFrameCase& c = GetParam();
    SimSegment cameras = TestSegment(8);
    // A copy from before the run: the window's frame must start from the same old values as the
    // command's.
    const CameraRecord camera = cameras.cameras[static_cast<size_t>(c.nCamera)].record;
    CFakeSegment segment(cameras, SimBehaviour());
    FakeRun run(segment);
    // Set for every case, though only the PPPoE one expects it. Elsewhere the form holds the
    // camera's own password, so this one leaking into the request would show as differing bytes.
    run.environment["KESTROVA_PPPOE_PASSWORD"] = "pw-from-env";
    // With --no-verify the command ends once the request is out and reports "sent", so the result
    // does not depend on what the camera does next.
    std::vector<std::string> args = {"set", FormatMacColons(camera.mac), "--wait", "200", "--no-verify"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    ASSERT_EQ(run.Run(args), 0) << c.pszName << ": " << run.err.str();

    // The window's change for the same values goes through the same builder.
    NetworkChange form = FormChange(camera);
    c.edit(&form);
    const std::vector<unsigned char> sent = LastSetFrame(segment);
    const std::vector<unsigned char> window = WindowApplyFrame(camera, form);
    // The same frame, but for a camera that reports no name server at all:
    // the window gives it the build's default, the command line keeps none.
    ASSERT_EQ(sent.size(), window.size()) << c.pszName;
    const unsigned char none[12] = {};
    // True when the camera's twelve name server bytes are all zero and the case sets no servers
    // itself. The "name servers" case sets hasDns, so its frame is compared in full whatever the
    // camera reports.
    bool bNone = std::memcmp(camera.dns1, none, 4) == 0 && std::memcmp(camera.dns2, none, 4) == 0 &&
                 std::memcmp(camera.dns3, none, 4) == 0 && !form.hasDns[0];
    for (size_t i = 0; i < sent.size(); ++i) {
        // Bytes 30 to 41 are the three name servers of four bytes each. They are passed over only
        // for a camera without any; bytes 29 and 42 are compared in every case.
        if (!bNone || i < 30 || i > 41) {
            EXPECT_EQ(sent[i], window[i]) << c.pszName << ": byte " << i;
        }
    }
    // The bytes left out above still have a required value: in the command's frame they must stay
    // zero.
    if (bNone) {
        EXPECT_EQ(std::memcmp(&sent[30], none, 12), 0) << c.pszName;
    }
    EXPECT_EQ(run.out.str(), FormatMacColons(camera.mac) + "  " + FormatIPv4(form.ip) + "  sent\n");
}

INSTANTIATE_TEST_SUITE_P(
    Set, SameFrameAsTheWindow,
    ::testing::Values(
        SameFrameCase{"address", 0, {"--static", "--ip", "192.168.5.20", "--mask", "255.255.255.0", "--gateway", "192.168.5.1"},
                      [](NetworkChange* f) {
                          f->addressMode = ADDRESS_MANUAL;
                          const unsigned char ip[4] = {192, 168, 5, 20}, mask[4] = {255, 255, 255, 0},
                                              gw[4] = {192, 168, 5, 1};
                          std::memcpy(f->ip, ip, 4);
                          std::memcpy(f->mask, mask, 4);
                          std::memcpy(f->gateway, gw, 4);
                      }},
        SameFrameCase{"name and port", 1, {"--name", "Gate 7", "--port", "8088"},
                      [](NetworkChange* f) {
                          f->name = "Gate 7";
                          f->port = 8088;
                      }},
        SameFrameCase{"dhcp", 2, {"--dhcp"}, [](NetworkChange* f) { f->addressMode = ADDRESS_DHCP; }},
        SameFrameCase{"static", 3, {"--static"}, [](NetworkChange* f) { f->addressMode = ADDRESS_MANUAL; }},
        SameFrameCase{"pppoe", 4, {"--pppoe", "--pppoe-user", "dialer"},
                      [](NetworkChange* f) {
                          // The PPPoE login travels in the ordinary user and password fields, so
                          // the edit replaces those two. The password is the one put in the
                          // environment above.
                          f->addressMode = ADDRESS_PPPOE;
                          f->user = "dialer";
                          f->password = "pw-from-env";
                      }},
        SameFrameCase{"name servers", 5, {"--dns", "10.0.0.53,10.0.1.53"},
                      [](NetworkChange* f) {
                          const unsigned char a[4] = {10, 0, 0, 53}, b[4] = {10, 0, 1, 53}, none[4] = {0, 0, 0, 0};
                          // Two servers are given but all three are marked as set: the third is
                          // cleared to zeros and does not keep the camera's old value.
                          f->hasDns[0] = f->hasDns[1] = f->hasDns[2] = true;
                          std::memcpy(f->dns[0], a, 4);
                          std::memcpy(f->dns[1], b, 4);
                          std::memcpy(f->dns[2], none, 4);
                      }}),
    [](const ::testing::TestParamInfo<SameFrameCase>& info) { return CaseName(info.param.pszName); });

struct OutcomeCase {
    const char* pszName;
    bool bIgnore;
    bool bPartial;
    int nRestartMs;
    // Kept as text because it goes straight into the argument list; "0.5" is passed on as written.
    const char* pszTimeout;
    const char* pszOutcome;
    int nExit;
};

class VerificationOutcomes : public ::testing::TestWithParam<OutcomeCase> {};

TEST_P(VerificationOutcomes, FollowWhatTheCameraReportsAfterwards)
{
    const OutcomeCase& c = GetParam();
    SimSegment cameras = TestSegment(4);
    const CameraRecord camera = cameras.cameras[1].record;
    SimBehaviour behaviour;
    // The quirks are filled in before the segment is built from them. The two sets are keyed by
    // MAC address, so only the camera under test ignores a request or takes part of it.
    behaviour.quirks.nRestartMs = c.nRestartMs;
    if (c.bIgnore)
        behaviour.quirks.ignoreSets.insert(MacKey(camera.mac));
    if (c.bPartial)
        behaviour.quirks.partialSets.insert(MacKey(camera.mac));
    CFakeSegment segment(cameras, behaviour);
    FakeRun run(segment);
    // Asks for a new address and a new name together, so a camera can take one and not the other.
    // That has to count as not applied.
    int status = run.Run({"set", FormatMacColons(camera.mac), "--static", "--ip", "172.20.1.9", "--name", "Checked",
                          "--timeout", c.pszTimeout, "--wait", "200"});
    EXPECT_EQ(status, c.nExit) << c.pszName << ": " << run.err.str();
    // The line shows the address asked for, even when the camera never took it.
    std::string expected = FormatMacColons(camera.mac) + "  172.20.1.9  " + c.pszOutcome;
    // Only the start is compared, because a "not applied" line goes on to tell what was wanted.
    EXPECT_EQ(run.out.str().substr(0, expected.size()), expected) << run.out.str();
    // Turned into a std::string so that the text is compared; two char pointers would compare
    // addresses.
    if (std::string(c.pszOutcome) == "not applied") {
        EXPECT_NE(run.out.str().find("wanted"), std::string::npos) << run.out.str();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Set, VerificationOutcomes,
    ::testing::Values(OutcomeCase{"applied", false, false, 0, "20", "verified", 0},
                      OutcomeCase{"after a restart", false, false, 300, "20", "verified", 0},
                      OutcomeCase{"ignored", true, false, 0, "0.5", "not applied", 1},
                      OutcomeCase{"name not taken", false, true, 0, "0.5", "not applied", 1},
                      OutcomeCase{"restart longer than the wait", false, false, 60000, "0.5", "no answer", 1}),
    [](const ::testing::TestParamInfo<OutcomeCase>& info) { return CaseName(info.param.pszName); });

struct BadValueCase {
    std::vector<std::string> args;
    // Looked for inside the error text, not matched whole. Some rows give just the option's name
    // and leave the wording after it open.
    const char* pszMessage;
};

class BadValues : public ::testing::TestWithParam<BadValueCase> {};

TEST_P(BadValues, GetOneLineAndExitTwoWithNothingSent)
{
    const BadValueCase& c = GetParam();
    SimSegment cameras = TestSegment(2);
    CFakeSegment segment(cameras, SimBehaviour());
    FakeRun run(segment);
    std::vector<std::string> args = {"set", FormatMacColons(cameras.cameras[0].record.mac), "--wait", "100"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    EXPECT_EQ(run.Run(args), 2);
    const std::string err = run.err.str();
    EXPECT_NE(err.find(c.pszMessage), std::string::npos) << err;
    // Exactly one newline, so neither a usage text nor a second complaint may follow the message.
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    // Neither term can be negative, so a sum of zero means that no discovery and no set frame went
    // out.
    EXPECT_EQ(segment.SentWithOpcode(OP_DISCOVER) + int(LastSetFrame(segment).size()), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Set, BadValues,
    ::testing::Values(BadValueCase{{"--ip", "10.0.0.256"}, "kestrova-cli: --ip: each of the four numbers must be 0 to 255"},
                      BadValueCase{{"--ip", "10.0.0"}, "kestrova-cli: --ip: "},
                      BadValueCase{{"--mask", "255.0.255.0"}, "kestrova-cli: --mask: "},
                      BadValueCase{{"--gateway", "1.2.3.4.5"}, "kestrova-cli: --gateway: "},
                      BadValueCase{{"--port", "0"}, "kestrova-cli: --port: a port number from 1 to 65535"},
                      BadValueCase{{"--port", "65536"}, "kestrova-cli: --port: a port number from 1 to 65535"},
                      BadValueCase{{"--name", std::string(33, 'n')}, "kestrova-cli: --name: at most 32 bytes (33 were given)"},
                      BadValueCase{{"--pppoe-user", std::string(40, 'u')}, "kestrova-cli: --pppoe-user: at most 32 bytes (40 were given)"}));

// The parameterized suite above runs under the name Set/BadValues, so this plain test can use
// BadValues without the two being mixed in one suite.
TEST(BadValues, AMacThatIsNoMacIsRefusedBeforeAnythingIsSent)
{
    CFakeSegment segment(TestSegment(2), SimBehaviour());
    FakeRun run(segment);
    // Six groups in the right form, but zz is not hexadecimal, so the digits have to be checked
    // and not just the shape.
    EXPECT_EQ(run.Run({"set", "02:4b:zz:00:00:01", "--name", "x"}), 2);
    EXPECT_NE(run.err.str().find("not a MAC address"), std::string::npos);
    EXPECT_TRUE(segment.Sent().empty());
}

}  // namespace
