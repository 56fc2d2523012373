// What the commands report is what happened: a link that fails at any step,
// a camera that falls silent, a stop request, the report file, addresses no
// camera may get, and what the user did not change.
#include "fakesegment.h"
#include "testfiles.h"

#include "cameraframes.h"
#include "camerasession.h"
#include "networkchange.h"
#include "recordtexts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>

// The engine's names this file uses.
using kestrova::cli::Clock;

namespace {

std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

int SetsSent(const CFakeSegment& segment)
{
    int n = 0;
    for (const auto& frame : segment.Sent())
        n += frame.size() > OPCODE_OFFSET && IsSetNetworkOpcode(frame[OPCODE_OFFSET]) ? 1 : 0;
    return n;
}

std::vector<const CameraRecord*> InMacOrder(const SimSegment& segment)
{
    std::vector<const CameraRecord*> cameras;
    for (const SimCamera& camera : segment.cameras)
        cameras.push_back(&camera.record);
    std::sort(cameras.begin(), cameras.end(),
              [](const CameraRecord* a, const CameraRecord* b) { return std::memcmp(a->mac, b->mac, 6) < 0; });
    return cameras;
}

void GiveAdapter(FakeRun* pRun, const char* pszAddress, const char* pszMask)
{
    AdapterAddress address;
    TakeAddress(SettingField::IP_ADDRESS, pszAddress, address.address);
    TakeAddress(SettingField::NET_MASK, pszMask, address.mask);
    pRun->adapters[0].addresses.push_back(address);
}

// ---- a link that fails at step k ------------------------------------------

struct LinkCase {
    const char* pszName;
    bool bAssign;            // assign --apply of three cameras, else set of one
    bool bNoVerify;
    int nFailSendAt;         // 1: discovery, then the sets, then the rediscovery
    int nFailReceiveAt;
    std::vector<const char*> outcomes;  // each camera's result, in output order
    int nExit;
};

class LinkFailures : public ::testing::TestWithParam<LinkCase> {};

TEST_P(LinkFailures, AreNamedAndLeaveEveryCameraWithATrueLine)
{
    const LinkCase& c = GetParam();
    SimSegment cameras = TestSegment(c.bAssign ? 3 : 2);
    CFakeSegment segment(cameras, SimBehaviour());
    segment.nFailSendAt = c.nFailSendAt;
    segment.nFailReceiveAt = c.nFailReceiveAt;
    FakeRun run(segment);
    std::vector<std::string> args;
    if (c.bAssign)
        // The steps counted are those of the set path: no address probe before it.
        args = {"assign", "--range", "10.9.0.10-10.9.0.20", "--mask", "255.255.255.0", "--gateway", "10.9.0.1",
                "--apply", "--timeout", "2", "--wait", "100", "--no-probe"};
    else
        args = {"set", FormatMacColons(cameras.cameras[0].record.mac), "--name", "Linked", "--timeout", "2",
                "--wait", "200"};
    if (c.bNoVerify)
        args.push_back("--no-verify");
    EXPECT_EQ(run.Run(args), c.nExit) << c.pszName << "\n" << run.out.str() << run.err.str();
    EXPECT_NE(run.err.str().find("the link failed: fake0: cannot "), std::string::npos) << run.err.str();
    EXPECT_NE(run.err.str().find("the adapter went down"), std::string::npos) << run.err.str();
    std::vector<std::string> lines = Lines(run.out.str());
    ASSERT_EQ(lines.size(), c.outcomes.size()) << run.out.str();
    for (size_t i = 0; i < lines.size(); ++i) {
        EXPECT_NE(lines[i].find(std::string("  ") + c.outcomes[i]), std::string::npos) << lines[i];
        EXPECT_EQ(lines[i].find("no answer"), std::string::npos) << lines[i];
    }
}

INSTANTIATE_TEST_SUITE_P(
    Outcomes, LinkFailures,
    ::testing::Values(
        LinkCase{"set: the discovery", false, false, 1, 0, {}, 1},
        LinkCase{"set: the set", false, false, 2, 0, {"not sent: the link failed"}, 1},
        LinkCase{"set: the rediscovery", false, false, 3, 0, {"unknown: the link failed"}, 1},
        LinkCase{"set: the receive", false, false, 0, 2, {"unknown: the link failed"}, 1},
        LinkCase{"assign: the second set", true, false, 3, 0,
                 {"unknown: the link failed", "not sent: the link failed", "not sent: the link failed before"}, 1},
        LinkCase{"assign: the rediscovery", true, false, 5, 0,
                 {"unknown: the link failed", "unknown: the link failed", "unknown: the link failed"}, 1},
        LinkCase{"assign: the third set without verification", true, true, 4, 0,
                 {"sent", "sent", "not sent: the link failed"}, 3}),
    [](const ::testing::TestParamInfo<LinkCase>& info) { return CaseName(info.param.pszName); });

// ---- a camera that answers with its old values, then falls silent ---------

struct SilenceCase {
    const char* pszName;
    int nRepliesThenSilent;  // -1: keeps answering
    const char* pszOutcome;
};

class SilentCameras : public ::testing::TestWithParam<SilenceCase> {};

TEST_P(SilentCameras, AreNoAnswerWithWhenLastHeardAndWhatTheySaid)
{
    const SilenceCase& c = GetParam();
    SimSegment cameras = TestSegment(3);
    const CameraRecord camera = cameras.cameras[1].record;
    SimBehaviour behaviour;
    behaviour.quirks.ignoreSets.insert(MacKey(camera.mac));  // it keeps its old values
    CFakeSegment segment(cameras, behaviour);
    if (c.nRepliesThenSilent >= 0)
        segment.silentAfterSet[MacKey(camera.mac)] = c.nRepliesThenSilent;
    FakeRun run(segment);
    EXPECT_EQ(run.Run({"set", FormatMacColons(camera.mac), "--static", "--ip", "172.20.1.9", "--timeout", "1.5", "--wait", "200"}),
              1);
    const std::string line = run.out.str();
    const std::string expected = FormatMacColons(camera.mac) + "  172.20.1.9  " + c.pszOutcome;
    EXPECT_EQ(line.substr(0, expected.size()), expected) << line;
    std::string reported = "ip " + FormatIPv4(camera.ip) + " (wanted 172.20.1.9)";
    EXPECT_NE(line.find(reported), std::string::npos) << line;
    if (c.nRepliesThenSilent >= 0) {
        EXPECT_NE(line.find("last heard "), std::string::npos) << line;
        EXPECT_NE(line.find("s after the set, reporting ip "), std::string::npos) << line;
    }
}

INSTANTIATE_TEST_SUITE_P(Outcomes, SilentCameras,
                         ::testing::Values(SilenceCase{"answers twice then restarts", 2, "no answer: last heard"},
                                           SilenceCase{"answers once then restarts", 1, "no answer: last heard"},
                                           SilenceCase{"keeps answering", -1, "not applied: ip"}),
                         [](const ::testing::TestParamInfo<SilenceCase>& info) { return CaseName(info.param.pszName); });

// ---- Ctrl+C and SIGTERM ----------------------------------------------------

struct StopCase {
    const char* pszName;
    int nStopAfterSends;  // the stop request comes once this many frames went out
    int nStopAfterReceives;  // and this many receives were done
    int nExit;
    std::vector<const char*> outcomes;
};

class StopRequests : public ::testing::TestWithParam<StopCase> {};

TEST_P(StopRequests, GiveEveryCameraALineWriteTheReportAndEndTheProgressLine)
{
    const StopCase& c = GetParam();
    SimSegment cameras = TestSegment(3);
    SimBehaviour behaviour;
    behaviour.quirks.nRestartMs = 600000;  // nobody answers after a set
    CFakeSegment segment(cameras, behaviour);
    FakeRun run(segment);
    run.env.bProgress = true;
    bool bInstalled = false;
    run.env.installStop = [&]() { bInstalled = true; };
    run.env.stop = [&]() { return segment.Sends() >= c.nStopAfterSends && segment.Receives() >= c.nStopAfterReceives; };
    run.env.stopExitCode = [&]() { return c.nExit; };
    std::string report = TestFolder() + "stopped-report.csv";
    std::remove(report.c_str());
    EXPECT_EQ(run.Run({"assign", "--range", "10.9.0.10-10.9.0.20", "--mask", "255.255.255.0", "--gateway", "10.9.0.1",
                       "--apply", "--timeout", "600", "--wait", "100", "--report", report, "--no-probe"}),
              c.nExit)
        << run.err.str();
    EXPECT_TRUE(bInstalled);
    std::vector<std::string> lines = Lines(run.out.str());
    ASSERT_EQ(lines.size(), 3u) << run.out.str();
    std::vector<std::string> rows = Lines(ReadAll(report));
    ASSERT_EQ(rows.size(), 4u) << ReadAll(report);
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_NE(lines[i].find(std::string("  ") + c.outcomes[i]), std::string::npos) << lines[i];
        EXPECT_NE(rows[i + 1].find(std::string(",") + c.outcomes[i]), std::string::npos) << rows[i + 1];
    }
    // The progress line was cleared: what follows its last carriage return is blank.
    const std::string err = run.err.str();
    size_t nLastCr = err.rfind('\r');
    if (nLastCr != std::string::npos) {
        EXPECT_EQ(err.find("verifying", nLastCr), std::string::npos) << err;
        EXPECT_EQ(err.find("sending", nLastCr), std::string::npos) << err;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Outcomes, StopRequests,
    ::testing::Values(
        StopCase{"during discovery", 1, 1, 130, {"not sent", "not sent", "not sent"}},
        StopCase{"between the sets", 3, 0, 130, {"not yet answered", "not yet answered", "not sent"}},
        StopCase{"during verification", 6, 0, 130, {"not yet answered", "not yet answered", "not yet answered"}},
        StopCase{"SIGTERM during verification", 6, 0, 143,
                 {"not yet answered", "not yet answered", "not yet answered"}}),
    [](const ::testing::TestParamInfo<StopCase>& info) { return CaseName(info.param.pszName); });

// ---- the report ------------------------------------------------------------

TEST(Report, IsCheckedBeforeAnythingIsSentAndIsNeverThePlan)
{
    SimSegment cameras = TestSegment(2);
    std::string a = FormatMacColons(cameras.cameras[0].record.mac);
    std::string plan = TempFile("report-plan.csv", a + ",,,,,Report,\n");
    struct Case {
        std::vector<std::string> args;
        const char* pszMessage;
    } cases[] = {
        {{"apply", plan, "--report", TestFolder() + "no-such-dir/r.csv"}, "cannot be written (No such file or directory); nothing was sent"},
        {{"apply", plan, "--report", plan}, "is the plan itself"},
        {{"apply", plan, "--report", TestFolder() + "./" + plan.substr(TestFolder().size())},
         "is the plan itself"},
        {{"set", a, "--name", "x", "--report", TestFolder() + "no-such-dir/r.csv"}, "cannot be written"},
        {{"assign", "--range", "10.9.0.10-10.9.0.20", "--mask", "255.255.255.0", "--gateway", "10.9.0.1", "--report",
          TestFolder() + "no-such-dir/r.csv"},
         "cannot be written"},
    };
    for (const Case& c : cases) {
        CFakeSegment segment(cameras, SimBehaviour());
        FakeRun run(segment);
        EXPECT_EQ(run.Run(c.args), 2) << c.args[0] << " " << run.err.str();
        EXPECT_NE(run.err.str().find(c.pszMessage), std::string::npos) << run.err.str();
        EXPECT_TRUE(segment.Sent().empty());
    }
    EXPECT_EQ(ReadAll(plan), a + ",,,,,Report,\n");
}

TEST(Report, ADryRunWritesWhatItsCheckFound)
{
    SimSegment cameras = TestSegment(3);
    std::string a = FormatMacColons(cameras.cameras[0].record.mac);
    std::string b = FormatMacColons(cameras.cameras[1].record.mac);
    // b's plan line makes its own gateway its address.
    std::string gateway = FormatIPv4(cameras.cameras[1].record.gateway);
    std::string plan = TempFile("dry-report.csv", "mac,ip,name,mode\n" + a + ",,Dry,\n" + b + "," + gateway + ",,static\n" +
                                                      "02:00:00:00:00:77,,x\n");
    std::string report = TestFolder() + "dry-report-out.csv";
    CFakeSegment segment(cameras, SimBehaviour());
    FakeRun run(segment);
    EXPECT_EQ(run.Run({"apply", plan, "--dry-run", "--report", report, "--wait", "200"}), 2) << run.err.str();
    std::vector<std::string> rows = Lines(ReadAll(report));
    ASSERT_EQ(rows.size(), 4u) << ReadAll(report);
    EXPECT_NE(rows[1].find(",planned,"), std::string::npos) << rows[1];
    EXPECT_NE(rows[2].find(",refused,"), std::string::npos) << rows[2];
    EXPECT_NE(rows[2].find("column ip: " + gateway + " is the camera's gateway"), std::string::npos) << rows[2];
    EXPECT_NE(rows[3].find(",not found,"), std::string::npos) << rows[3];
    EXPECT_EQ(SetsSent(segment), 0);
}

// ---- addresses no camera may get ------------------------------------------

struct RefusedCase {
    std::vector<std::string> args;
    const char* pszMessage;
    bool bBeforeDiscovery;  // refused before even a discovery went out
};

class RefusedAddresses : public ::testing::TestWithParam<RefusedCase> {};

TEST_P(RefusedAddresses, AreNeverSent)
{
    const RefusedCase& c = GetParam();
    SimSegment cameras = TestSegment(2);
    const unsigned char ip[4] = {10, 20, 30, 40}, mask[4] = {255, 255, 255, 0}, gateway[4] = {10, 20, 30, 1};
    CameraRecord& camera = cameras.cameras[0].record;
    std::memcpy(camera.ip, ip, 4);
    std::memcpy(camera.netMask, mask, 4);
    std::memcpy(camera.gateway, gateway, 4);
    camera.currentStatus = STATUS_ETHERNET_MANUAL;
    CFakeSegment segment(cameras, SimBehaviour());
    FakeRun run(segment);
    GiveAdapter(&run, "10.20.30.2", "255.255.255.0");
    std::vector<std::string> args = {"set", FormatMacColons(camera.mac), "--wait", "200"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    EXPECT_EQ(run.Run(args), 2) << run.err.str();
    EXPECT_NE(run.err.str().find(c.pszMessage), std::string::npos) << run.err.str();
    EXPECT_EQ(SetsSent(segment), 0);
    if (c.bBeforeDiscovery) {
        EXPECT_TRUE(segment.Sent().empty());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Outcomes, RefusedAddresses,
    ::testing::Values(RefusedCase{{"--ip", "0.0.0.0"}, "kestrova-cli: --ip: 0.0.0.0 is no address", true},
                      RefusedCase{{"--ip", "255.255.255.255"}, "is the broadcast address", true},
                      RefusedCase{{"--ip", "224.0.0.1"}, "is a multicast address", true},
                      RefusedCase{{"--ip", "127.0.0.1"}, "is a loopback address", true},
                      RefusedCase{{"--ip", "250.1.1.1"}, "reserved range", true},
                      RefusedCase{{"--mask", "0.0.0.0"}, "(/0)", true},
                      RefusedCase{{"--mask", "255.255.255.255"}, "(/32)", true},
                      RefusedCase{{"--ip", "10.5.0.0", "--mask", "255.255.0.0"}, "network address of 10.5.0.0/16", true},
                      RefusedCase{{"--ip", "10.20.30.2"}, "is the address of fake0", true},
                      RefusedCase{{"--ip", "10.20.30.0"}, "network address of 10.20.30.0/24", false},
                      RefusedCase{{"--ip", "10.20.30.255"}, "broadcast address of 10.20.30.0/24", false},
                      RefusedCase{{"--mask", "255.255.255.192", "--ip", "10.20.30.63"}, "broadcast address of", true},
                      // The option given is named, not the camera's gateway it collides with.
                      RefusedCase{{"--ip", "10.20.30.1"}, ": --ip: 10.20.30.1 is the camera's gateway", false},
                      RefusedCase{{"--gateway", "224.1.1.1"}, "kestrova-cli: --gateway: 224.1.1.1 is a multicast", true},
                      RefusedCase{{"--dns", "127.0.0.53"}, "kestrova-cli: --dns: 127.0.0.53 is a loopback", true},
                      RefusedCase{{"--dns", "1.1.1.1,2.2.2.2,3.3.3.3,4.4.4.4"}, "one to three", true},
                      RefusedCase{{"--ip", ""}, "--ip: an empty value is not allowed", true},
                      RefusedCase{{"--name", ""}, "--name: an empty value", true},
                      RefusedCase{{"--dns", ""}, "--dns: an empty value", true},
                      RefusedCase{{}, "nothing to change", true}));

TEST(Assign, TheReproducedSiteGetsNeitherNetworkGatewayNorTheInstallersAddress)
{
    SimSegment cameras = TestSegment(3);
    std::vector<const CameraRecord*> ordered = InMacOrder(cameras);
    CFakeSegment segment(cameras, SimBehaviour());
    FakeRun run(segment);
    GiveAdapter(&run, "192.168.10.2", "255.255.255.0");
    ASSERT_EQ(run.Run({"assign", "--range", "192.168.10.0-192.168.10.20", "--mask", "255.255.255.0", "--gateway",
                       "192.168.10.1", "--apply", "--timeout", "20", "--wait", "200"}),
              0)
        << run.err.str();
    std::vector<std::string> lines = Lines(run.out.str());
    ASSERT_EQ(lines.size(), 3u);
    const char* const expected[] = {"192.168.10.3", "192.168.10.4", "192.168.10.5"};
    for (size_t i = 0; i < 3; ++i)
        EXPECT_EQ(lines[i], FormatMacColons(ordered[i]->mac) + "  " + expected[i] + "  verified");
    // Each camera kept its own name servers.
    for (size_t i = 0; i < cameras.cameras.size(); ++i) {
        const CameraRecord& after = segment.Simulator().GetSegment().cameras[i].record;
        EXPECT_EQ(std::memcmp(after.dns1, cameras.cameras[i].record.dns1, 4), 0);
        EXPECT_EQ(std::memcmp(after.dns3, cameras.cameras[i].record.dns3, 4), 0);
    }
}

TEST(Assign, DnsGivesEveryCameraTheSameNameServers)
{
    SimSegment cameras = TestSegment(3);
    CFakeSegment segment(cameras, SimBehaviour());
    FakeRun run(segment);
    ASSERT_EQ(run.Run({"assign", "--range", "10.9.0.10-10.9.0.20", "--mask", "255.255.255.0", "--gateway", "10.9.0.1",
                       "--dns", "10.9.0.53,10.9.1.53,10.9.2.53", "--apply", "--timeout", "20", "--wait", "200"}),
              0)
        << run.err.str();
    for (const SimCamera& camera : segment.Simulator().GetSegment().cameras) {
        EXPECT_EQ(FormatIPv4(camera.record.dns1), "10.9.0.53");
        EXPECT_EQ(FormatIPv4(camera.record.dns2), "10.9.1.53");
        EXPECT_EQ(FormatIPv4(camera.record.dns3), "10.9.2.53");
    }
    EXPECT_EQ(run.Run({"assign", "--range", "10.9.0.10-10.9.0.20", "--mask", "255.255.255.0", "--gateway", "10.9.0.1",
                       "--dns", "224.0.0.251", "--apply", "--wait", "200"}),
              2);
    EXPECT_NE(run.err.str().find("kestrova-cli: --dns: 224.0.0.251 is a multicast address"), std::string::npos);
}

struct AssignRefusal {
    const char* pszName;
    std::vector<std::string> args;
    const char* pszMessage;
};

class AssignRefusals : public ::testing::TestWithParam<AssignRefusal> {};

TEST_P(AssignRefusals, SendNothing)
{
    const AssignRefusal& c = GetParam();
    CFakeSegment segment(TestSegment(3), SimBehaviour());
    FakeRun run(segment);
    std::vector<std::string> args = {"assign", "--apply", "--wait", "100"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    EXPECT_EQ(run.Run(args), 2) << c.pszName;
    EXPECT_NE(run.err.str().find(c.pszMessage), std::string::npos) << run.err.str();
    EXPECT_TRUE(segment.Sent().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Outcomes, AssignRefusals,
    ::testing::Values(
        AssignRefusal{"subnet crossing",
                      {"--range", "192.168.10.250-192.168.11.5", "--mask", "255.255.255.0", "--gateway", "192.168.10.1"},
                      "leaves the subnet 192.168.10.0/24"},
        AssignRefusal{"gateway outside",
                      {"--range", "192.168.11.10-192.168.11.50", "--mask", "255.255.255.0", "--gateway", "192.168.10.1"},
                      "is outside the range's subnet"},
        AssignRefusal{"mask /32",
                      {"--range", "10.0.0.5-10.0.0.5", "--mask", "255.255.255.255", "--gateway", "10.0.0.1"}, "/32"},
        AssignRefusal{"empty only",
                      {"--range", "10.0.0.5-10.0.0.9", "--mask", "255.255.255.0", "--gateway", "10.0.0.1", "--only", ""},
                      "empty value"}),
    [](const ::testing::TestParamInfo<AssignRefusal>& info) { return CaseName(info.param.pszName); });

TEST(Assign, OnlyNamesEachCameraOnceWhateverTheSpelling)
{
    SimSegment cameras = TestSegment(3);
    std::string mac = FormatMacColons(cameras.cameras[1].record.mac);
    std::string lower = mac, dashed = mac;
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char ch) { return char(std::tolower(ch)); });
    std::replace(dashed.begin(), dashed.end(), ':', '-');
    CFakeSegment segment(cameras, SimBehaviour());
    FakeRun run(segment);
    EXPECT_EQ(run.Run({"assign", "--range", "10.9.0.10-10.9.0.20", "--mask", "255.255.255.0", "--gateway", "10.9.0.1",
                       "--only", mac + "," + lower + "," + dashed, "--apply", "--timeout", "20", "--wait", "100"}),
              0)
        << run.err.str();
    EXPECT_EQ(SetsSent(segment), 1);
    EXPECT_EQ(run.out.str(), mac + "  10.9.0.10  verified\n");
}

// ---- plans -------------------------------------------------------------------

TEST(Apply, APlanGivingOneAddressTwiceOrAHeldAddressIsRefusedNamingLinesAndCamera)
{
    SimSegment cameras = TestSegment(4);
    std::string a = FormatMacColons(cameras.cameras[0].record.mac);
    std::string b = FormatMacColons(cameras.cameras[1].record.mac);
    std::string held = FormatIPv4(cameras.cameras[3].record.ip);
    std::string outsider = FormatMacColons(cameras.cameras[3].record.mac);
    struct Case {
        std::string text;
        std::string message;
        bool bNothingAtAll;
    } cases[] = {
        {"mac,ip\n" + a + ",10.7.0.5\n" + b + ",10.7.0.5\n",
         "line 3: 10.7.0.5 is also given on line 2; two cameras cannot share an address", true},
        {"mac,ip\n" + a + ",10.7.0.5\n" + b + "," + held + "\n",
         "line 3: " + held + " is held by camera " + outsider + ", which the plan does not name", false},
    };
    for (const Case& c : cases) {
        std::string plan = TempFile("conflict.csv", c.text);
        CFakeSegment segment(cameras, SimBehaviour());
        FakeRun run(segment);
        EXPECT_EQ(run.Run({"apply", plan, "--wait", "200"}), 2) << run.err.str();
        EXPECT_NE(run.err.str().find("conflict.csv, " + c.message), std::string::npos) << run.err.str();
        EXPECT_NE(run.err.str().find("nothing was sent"), std::string::npos);
        EXPECT_EQ(SetsSent(segment), 0);
        if (c.bNothingAtAll) {
            EXPECT_TRUE(segment.Sent().empty());
        }
    }
}

// ---- what the user did not change ------------------------------------------

TEST(NameServers, StayTheCamerasUnlessGivenAndAreVerified)
{
    SimSegment cameras = TestSegment(3);
    const CameraRecord before = cameras.cameras[2].record;
    std::string mac = FormatMacColons(before.mac);
    {
        CFakeSegment segment(cameras, SimBehaviour());
        FakeRun run(segment);
        EXPECT_EQ(run.Run({"set", mac, "--name", "Kept", "--timeout", "20", "--wait", "200"}), 0) << run.err.str();
        const CameraRecord& after = segment.Simulator().GetSegment().cameras[2].record;
        EXPECT_EQ(std::memcmp(after.dns1, before.dns1, 4), 0);
        EXPECT_EQ(std::memcmp(after.dns2, before.dns2, 4), 0);
        EXPECT_EQ(std::memcmp(after.dns3, before.dns3, 4), 0);
        EXPECT_STREQ(after.cameraName, "Kept");
    }
    {
        CFakeSegment segment(cameras, SimBehaviour());
        FakeRun run(segment);
        EXPECT_EQ(run.Run({"set", mac, "--static", "--dns", "10.0.0.53", "--timeout", "20", "--wait", "200"}), 0)
            << run.err.str();
        const CameraRecord& after = segment.Simulator().GetSegment().cameras[2].record;
        EXPECT_EQ(FormatIPv4(after.dns1), "10.0.0.53");
        EXPECT_EQ(FormatIPv4(after.dns2), "0.0.0.0");
        EXPECT_EQ(FormatIPv4(after.dns3), "0.0.0.0");
    }
    {
        // A camera that keeps its old values is caught on the name servers too.
        SimBehaviour behaviour;
        behaviour.quirks.ignoreSets.insert(MacKey(before.mac));
        CFakeSegment segment(cameras, behaviour);
        FakeRun run(segment);
        EXPECT_EQ(run.Run({"set", mac, "--static", "--dns", "10.0.0.53", "--timeout", "0.5", "--wait", "200"}), 1);
        EXPECT_NE(run.out.str().find("not applied: "), std::string::npos) << run.out.str();
        EXPECT_NE(run.out.str().find("dns1 " + FormatIPv4(before.dns1) + " (wanted 10.0.0.53)"), std::string::npos)
            << run.out.str();
    }
}

TEST(Pppoe, SwitchingNeedsAPasswordAndAUserAndAPlanTakesTheUserColumn)
{
    SimSegment cameras = TestSegment(6);
    CameraRecord& target = cameras.cameras[0].record;
    target.currentStatus = STATUS_ETHERNET_DHCP;
    std::memset(target.userName, 0, sizeof(target.userName));
    std::memset(target.password, 0, sizeof(target.password));
    std::string mac = FormatMacColons(target.mac);
    {
        // No file, no environment, no terminal: refused before anything is sent.
        CFakeSegment segment(cameras, SimBehaviour());
        FakeRun run(segment);
        EXPECT_EQ(run.Run({"set", mac, "--pppoe", "--pppoe-user", "bob", "--wait", "200"}), 2);
        EXPECT_NE(run.err.str().find("PPPoE needs a password"), std::string::npos) << run.err.str();
        EXPECT_TRUE(segment.Sent().empty());
    }
    {
        // A password but no user name, and the camera has none.
        CFakeSegment segment(cameras, SimBehaviour());
        FakeRun run(segment);
        run.environment["KESTROVA_PPPOE_PASSWORD"] = "dial-pw";
        EXPECT_EQ(run.Run({"set", mac, "--pppoe", "--wait", "200"}), 2);
        EXPECT_NE(run.err.str().find("needs a user name"), std::string::npos) << run.err.str();
        EXPECT_EQ(SetsSent(segment), 0);
    }
    {
        std::string plan = TempFile("pppoe-plan.csv", "mac,mode,pppoe_user\n" + mac + ",pppoe,dialer7\n");
        CFakeSegment segment(cameras, SimBehaviour());
        FakeRun run(segment);
        EXPECT_EQ(run.Run({"apply", plan, "--wait", "200", "--timeout", "20"}), 2);
        EXPECT_NE(run.err.str().find("PPPoE needs a password (" + plan + ", line 2) and there is no terminal"),
                  std::string::npos)
            << run.err.str();
        // A plan's password is wanted once its cameras are heard: the
        // discovery went out, nothing else.
        EXPECT_EQ(segment.Sent().size(), static_cast<size_t>(segment.SentWithOpcode(OP_DISCOVER)));
        EXPECT_EQ(SetsSent(segment), 0);
        run.environment["KESTROVA_PPPOE_PASSWORD"] = "dial-pw";
        EXPECT_EQ(run.Run({"apply", plan, "--wait", "200", "--timeout", "20"}), 0) << run.err.str();
        const CameraRecord& after = segment.Simulator().GetSegment().cameras[0].record;
        EXPECT_STREQ(after.userName, "dialer7");
        EXPECT_STREQ(after.password, "dial-pw");
        EXPECT_EQ(after.currentStatus, STATUS_ETHERNET_PPPOE);
    }
}

// ---- list and watch ----------------------------------------------------------

TEST(List, QuietEndsTheListingOnceNoNewCameraCameAndExpectCountsPrintedRows)
{
    SimSegment cameras = TestSegment(4);
    CFakeSegment segment(cameras, SimBehaviour());
    FakeRun run(segment);
    Clock::time_point start = Clock::now();
    EXPECT_EQ(run.Run({"list", "--wait", "60000", "--quiet", "100", "--format", "csv"}), 0) << run.err.str();
    // Without the quiet time the listing would wait the whole minute.
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(30));
    size_t nRows = Lines(run.out.str()).size() - 1;
    EXPECT_GE(nRows, 4u);

    CFakeSegment again(cameras, SimBehaviour());
    FakeRun expect(again);
    EXPECT_EQ(expect.Run({"list", "--wait", "60000", "--expect", std::to_string(nRows), "--format", "csv"}), 0);
    EXPECT_EQ(Lines(expect.out.str()).size() - 1, nRows);
    EXPECT_NE(expect.err.str().find(std::to_string(nRows) + " camera"), std::string::npos) << expect.err.str();
}

TEST(Watch, RefusesAnOfflineTimeShorterThanTheIntervalAndEndsWhenItsReaderIsGone)
{
    SimSegment cameras = TestSegment(3);
    CFakeSegment segment(cameras, SimBehaviour());
    FakeRun run(segment);
    EXPECT_EQ(run.Run({"watch", "--interval", "2", "--offline-after", "1"}), 2);
    EXPECT_NE(run.err.str().find("--offline-after must be at least the interval"), std::string::npos);
    EXPECT_TRUE(segment.Sent().empty());

    // The reader goes away once the first lines were written: watch ends
    // without waiting for more news, with a long interval ahead of it.
    run.env.outputClosed = [&run]() { return !run.out.str().empty(); };
    EXPECT_EQ(run.Run({"watch", "--interval", "3600"}), 0) << run.err.str();
    EXPECT_EQ(Lines(run.out.str()).size(), 3u);
    EXPECT_EQ(segment.SentWithOpcode(OP_DISCOVER), 1);
}

// The adapter fails for about ten intervals and comes back: one line when
// it fails, one when a discovery works again, the watch goes on, and the
// cameras silent only because nothing could be heard are not offline.
struct LinkWindowCase {
    const char* pszDescription;
    bool bReceive;  // the receives fail, not the sends
    const char* pszFormat;
};

class WatchLinkWindow : public ::testing::TestWithParam<LinkWindowCase> {};

TEST_P(WatchLinkWindow, SaysTheFailureOnceRetriesAndGoesOnWithoutSpuriousOffline)
{
    const LinkWindowCase& c = GetParam();
    SimSegment cameras = TestSegment(3);
    CFakeSegment segment(cameras, SimBehaviour());
    int nBackAt = 0;
    if (c.bReceive) {
        segment.nFailReceiveAt = 40;
        segment.nFailReceiveUntil = 50;
    } else {
        segment.nFailSendAt = 3;
        segment.nFailSendUntil = 13;
    }
    FakeRun run(segment);
    // Ctrl+C a few rounds after the link came back.
    run.env.stop = [&]() {
        const std::string out = run.out.str();
        if (nBackAt == 0 && out.find("link-back") != std::string::npos)
            nBackAt = segment.Sends();
        return segment.Sends() > 400 || (nBackAt > 0 && segment.Sends() >= nBackAt + 3);
    };
    std::chrono::steady_clock::time_point begun = segment.Now();
    ASSERT_EQ(run.Run({"watch", "--interval", "1", "--format", c.pszFormat}), 0) << run.err.str();
    std::vector<std::string> lines = Lines(run.out.str());
    bool bJson = std::string(c.pszFormat) == "json";
    const char* pszFailed = bJson ? "\"event\":\"link-failed\"" : " link-failed fake0 reason=";
    const char* pszBack = bJson ? "\"event\":\"link-back\"" : " link-back fake0";
    const char* pszAppeared = bJson ? "\"event\":\"appeared\"" : " appeared ";
    std::vector<std::string> kinds;
    for (const std::string& line : lines) {
        if (line.find(pszFailed) != std::string::npos)
            kinds.push_back("failed");
        else if (line.find(pszBack) != std::string::npos)
            kinds.push_back("back");
        else if (line.find(pszAppeared) != std::string::npos)
            kinds.push_back("appeared");
        else
            kinds.push_back(line);  // offline, or anything else: not wanted
    }
    EXPECT_EQ(kinds, (std::vector<std::string>{"appeared", "appeared", "appeared", "failed", "back"})) << run.out.str();
    EXPECT_NE(run.out.str().find("went down (test)"), std::string::npos) << run.out.str();
    // The link was down for many offline times (three intervals) by the watch's clock.
    EXPECT_GT(segment.Now() - begun, std::chrono::seconds(9));
    EXPECT_TRUE(run.err.str().empty()) << run.err.str();
}

INSTANTIATE_TEST_SUITE_P(Cases, WatchLinkWindow,
                         ::testing::Values(LinkWindowCase{"sends fail, text", false, "text"},
                                           LinkWindowCase{"receives fail, json", true, "json"}),
                         [](const ::testing::TestParamInfo<LinkWindowCase>& info) {
                             return CaseName(info.param.pszDescription);
                         });

}  // namespace
