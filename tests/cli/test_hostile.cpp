// Stations that answer as cameras but are none, addresses another camera
// holds, links that fail in the middle of a discovery, blanks at the edges of
// names, and a listing that goes back as a plan.
#include "fakesegment.h"
#include "testfiles.h"

#include "cameraframes.h"
#include "planfile.h"
#include "recordoutput.h"
#include "recordtexts.h"
#include "statustable.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <sstream>

// The engine's names this file uses.
using kestrova::cli::PlanLine;
using kestrova::cli::PlanError;
using kestrova::cli::ReadPlan;
using kestrova::cli::FormatPlanError;

namespace {

size_t Count(const std::string& text, const std::string& what)
{
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size()))
        ++n;
    return n;
}

// Set-network frames that left for a destination that is no station's.
int SetsToGroupAddresses(const CFakeSegment& segment)
{
    int n = 0;
    for (const auto& frame : segment.Sent()) {
        if (frame.size() > OPCODE_OFFSET && frame[12] == FRAME_TYPE_0 && frame[13] == FRAME_TYPE_1 &&
            (IsSetNetworkOpcode(frame[OPCODE_OFFSET]) || frame[OPCODE_OFFSET] == OP_SET_WLAN) &&
            !IsStationMac(frame.data()))
            ++n;
    }
    return n;
}

int SetsSent(const CFakeSegment& segment)
{
    int n = 0;
    for (unsigned char op = OP_SET_NETWORK_FIRST; op <= OP_SET_NETWORK_LAST; op = static_cast<unsigned char>(op + 0x10))
        n += segment.SentWithOpcode(op);
    return n + segment.SentWithOpcode(OP_INVALID_SET_NETWORK);
}

// Three stations that answer discovery from a broadcast, a multicast and
// an all-zero MAC, after three real cameras.
const unsigned char HOSTILE_MACS[3][6] = {{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF},
                                          {0x01, 0x00, 0x5E, 0x00, 0x00, 0x0A},
                                          {0x00, 0x00, 0x00, 0x00, 0x00, 0x00}};

SimSegment WithHostileStations(int nCameras)
{
    SimSegment cameras = TestSegment(nCameras);
    for (const auto& mac : HOSTILE_MACS) {
        SimCamera station = cameras.cameras[0];
        std::memcpy(station.record.mac, mac, 6);
        std::snprintf(station.record.cameraName, TEXT_FIELD_SIZE, "innocent");
        station.record.ip[3] = static_cast<unsigned char>(station.record.ip[3] + 100 + mac[5]);
        cameras.cameras.push_back(station);
    }
    return cameras;
}

TEST(GroupAddresses, ListDropsThemAndSaysHowManyOnce)
{
    CFakeSegment segment(WithHostileStations(3), SimBehaviour());
    FakeRun run(segment);
    for (const char* pszFormat : {"table", "csv", "json"}) {
        SCOPED_TRACE(pszFormat);
        ASSERT_EQ(run.Run({"list", "--wait", "200", "--format", pszFormat}), 0) << run.err.str();
        EXPECT_EQ(run.out.str().find("innocent"), std::string::npos) << run.out.str();
        EXPECT_EQ(Count(run.out.str(), "FF:FF:FF:FF:FF:FF"), 0u);
        EXPECT_EQ(Count(run.out.str(), "01:00:5E"), 0u);
        EXPECT_EQ(Count(run.out.str(), "00:00:00:00:00:00"), 0u);
        EXPECT_NE(run.err.str().find("3 cameras\n"), std::string::npos) << run.err.str();
        EXPECT_EQ(Count(run.err.str(), "ignored 3 replies from group addresses"), 1u) << run.err.str();
    }
    // Quiet: the count of cameras goes, the warning stays.
    ASSERT_EQ(run.Run({"-q", "list", "--wait", "200"}), 0);
    EXPECT_EQ(Count(run.err.str(), "ignored 3 replies from group addresses"), 1u) << run.err.str();
    // A segment of real cameras says nothing of the kind.
    CFakeSegment plain(TestSegment(3), SimBehaviour());
    FakeRun plainRun(plain);
    ASSERT_EQ(plainRun.Run({"list", "--wait", "200"}), 0);
    EXPECT_EQ(plainRun.err.str(), "3 cameras\n");
}

TEST(GroupAddresses, SetAndWifiSetRefuseThemAndSendNothing)
{
    CFakeSegment segment(WithHostileStations(2), SimBehaviour());
    FakeRun run(segment);
    for (const char* pszMac : {"FF:FF:FF:FF:FF:FF", "01:00:5e:00:00:0a", "33-33-00-00-00-01", "000000000000"}) {
        SCOPED_TRACE(pszMac);
        EXPECT_EQ(run.Run({"set", pszMac, "--ip", "10.9.0.77", "--wait", "200"}), 2);
        EXPECT_NE(run.err.str().find("no camera's"), std::string::npos) << run.err.str();
        EXPECT_NE(run.err.str().find("nothing was sent"), std::string::npos) << run.err.str();
        run.environment["KESTROVA_WIFI_KEY"] = "0123456789";
        EXPECT_EQ(run.Run({"wifi-set", pszMac, "--ssid", "Yard", "--enc", "wep10hex"}), 2);
        EXPECT_NE(run.err.str().find("no camera's"), std::string::npos) << run.err.str();
    }
    EXPECT_EQ(segment.Sends(), 0) << "refused before any frame, discovery included";
}

TEST(GroupAddresses, AssignNeverPlansThemAndAPlanOrOnlyListNamingOneIsRefused)
{
    CFakeSegment segment(WithHostileStations(3), SimBehaviour());
    FakeRun run(segment);
    ASSERT_EQ(run.Run({"assign", "--range", "10.9.0.10-10.9.0.20", "--mask", "255.255.255.0", "--gateway", "10.9.0.1",
                       "--wait", "200", "--apply", "--no-probe"}),
              0)
        << run.err.str();
    std::vector<std::string> lines = Lines(run.out.str());
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [](const std::string& l) { return l.find("verified") != std::string::npos; }),
              3)
        << run.out.str();
    EXPECT_EQ(run.out.str().find("FF:FF:FF:FF:FF:FF"), std::string::npos) << run.out.str();
    EXPECT_EQ(run.out.str().find("01:00:5E"), std::string::npos) << run.out.str();
    EXPECT_EQ(SetsToGroupAddresses(segment), 0);
    EXPECT_EQ(segment.Simulator().GetAppliedSets(), 3);

    int nSends = segment.Sends();
    EXPECT_EQ(run.Run({"assign", "--range", "10.9.0.10-10.9.0.20", "--mask", "255.255.255.0", "--gateway", "10.9.0.1",
                       "--only", "ff:ff:ff:ff:ff:ff", "--apply"}),
              2);
    EXPECT_NE(run.err.str().find("group address"), std::string::npos) << run.err.str();
    const std::string plan = TestFolder() + "group-plan.csv";
    {
        std::ofstream file(plan);
        file << "mac,ip\n" << FormatMacColons(segment.Simulator().GetSegment().cameras[0].record.mac)
             << ",10.9.0.30\n01:00:5E:00:00:0A,10.9.0.31\n";
    }
    EXPECT_EQ(run.Run({"apply", plan, "--dry-run"}), 2);
    EXPECT_NE(run.err.str().find("line 3, column 1 (mac): 01:00:5E:00:00:0A is a group address"), std::string::npos)
        << run.err.str();
    EXPECT_EQ(segment.Sends(), nSends) << "refused before anything was sent";
    EXPECT_EQ(SetsToGroupAddresses(segment), 0);
}

// set --ip to the address another camera holds: refused by name, exit 2,
// whether or not ARP is asked (cameras need not answer it), unless --force.
// The camera may keep or take back its own address.
TEST(HeldAddress, SetRefusesAnAddressAnotherCameraHoldsUnlessForced)
{
    SimSegment cameras = TestSegment(5);
    // Two cameras share the factory address that the first asks for.
    std::memcpy(cameras.cameras[3].record.ip, cameras.cameras[4].record.ip, 4);
    const CameraRecord& first = cameras.cameras[0].record;
    const std::string mac = FormatMacColons(first.mac);
    const std::string held = FormatIPv4(cameras.cameras[4].record.ip);
    const std::string holders =
        FormatMacColons(cameras.cameras[3].record.mac) + ", " + FormatMacColons(cameras.cameras[4].record.mac);
    for (const char* pszProbe : {"--no-probe", ""}) {
        SCOPED_TRACE(pszProbe);
        CFakeSegment segment(cameras, SimBehaviour());
        FakeRun run(segment);
        std::vector<std::string> args = {"set", mac, "--ip", held, "--mask", "255.0.0.0", "--gateway", "0.0.0.0",
                                         "--static", "--wait", "300"};
        if (*pszProbe != '\0')
            args.push_back(pszProbe);
        EXPECT_EQ(run.Run(args), 2) << run.err.str();
        EXPECT_NE(run.err.str().find(held + " is held by cameras " + holders + "; nothing was sent (--force"),
                  std::string::npos)
            << run.err.str();
        EXPECT_EQ(SetsSent(segment), 0);
        args.push_back("--force");
        EXPECT_EQ(run.Run(args), 0) << run.err.str();
        EXPECT_NE(run.err.str().find("warning: " + held + " is held by cameras " + holders + "; sent anyway (--force)"),
                  std::string::npos)
            << run.err.str();
        EXPECT_EQ(SetsSent(segment), 1);
    }
    // Its own address back again, or one nobody holds: no refusal.
    CFakeSegment segment(cameras, SimBehaviour());
    FakeRun run(segment);
    EXPECT_EQ(run.Run({"set", mac, "--ip", FormatIPv4(first.ip), "--static", "--name", "Own", "--wait", "300",
                       "--no-probe"}),
              0)
        << run.err.str();
    EXPECT_EQ(run.err.str().find("is held by"), std::string::npos) << run.err.str();
}

// Blanks at the edges of a text: quoted on the way out, every byte kept on
// the way back.
TEST(EdgeBlanks, CsvQuotesACellThatBeginsOrEndsWithABlank)
{
    const struct {
        const char* pszCell;
        const char* pszWritten;
    } cases[] = {
        {" Lobby", "\" Lobby\""},
        {"Lobby ", "\"Lobby \""},
        {"  both  ", "\"  both  \""},
        {"tab\t", "\"tab\t\""},
        {" ", "\" \""},
        {"in side", "in side"},
        {"\tformula", "'\tformula"},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CsvCell(c.pszCell), c.pszWritten) << "[" << c.pszCell << "]";
}

TEST(EdgeBlanks, PlanKeepsQuotedCellsAndTextsWholeAndTrimsOnlyValues)
{
    std::vector<PlanLine> lines;
    std::vector<PlanError> errors;
    ASSERT_TRUE(ReadPlan(" mac , ip ,name, pppoe_user , port\n"
                         "02:4b:00:00:00:01, 10.0.0.5 ,\"  Hall  \" , office ,  81 \n"
                         "02:4b:00:00:00:02,,  Yard , ,\n"
                         "02:4b:00:00:00:03,,\"'=SUM(A1) \",\" \",\n",
                         &lines, &errors))
        << (errors.empty() ? "" : FormatPlanError("p", errors[0]));
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(FormatIPv4(lines[0].change.ip), "10.0.0.5");
    EXPECT_EQ(lines[0].change.port, 81);
    EXPECT_EQ(lines[0].change.name, "  Hall  ");
    EXPECT_EQ(lines[0].change.user, " office ");
    EXPECT_EQ(lines[1].change.name, "  Yard ");
    EXPECT_FALSE(lines[1].change.hasUser) << "blanks alone are an empty cell";
    EXPECT_EQ(lines[2].change.name, "=SUM(A1) ");
    EXPECT_TRUE(lines[2].change.hasUser);
    EXPECT_EQ(lines[2].change.user, " ");
}

// list --format csv, then apply of that listing with one address changed:
// the names go back to the cameras exactly, blanks and all.
TEST(EdgeBlanks, AListedNameGoesBackWithItsBlanks)
{
    SimSegment cameras = TestSegment(3);
    const char* const NAMES[] = {"  Lobby", "Gate  ", " both "};
    for (size_t i = 0; i < 3; ++i) {
        cameras.cameras[i].record.currentStatus = STATUS_ETHERNET_MANUAL;
        std::memset(cameras.cameras[i].record.cameraName, 0, TEXT_FIELD_SIZE);
        std::memcpy(cameras.cameras[i].record.cameraName, NAMES[i], std::strlen(NAMES[i]));
    }
    CFakeSegment segment(cameras, SimBehaviour());
    FakeRun run(segment);
    ASSERT_EQ(run.Run({"list", "--wait", "200", "--format", "csv", "--sort", "mac"}), 0);
    std::string listing = run.out.str();
    for (const char* pszName : NAMES)
        EXPECT_NE(listing.find(std::string(",\"") + pszName + "\","), std::string::npos) << listing;
    // Each camera a new port (the cell before the empty conflict cell).
    std::vector<std::string> rows = Lines(listing);
    std::string plan = rows[0] + "\n";
    for (size_t i = 1; i < rows.size(); ++i) {
        ASSERT_EQ(rows[i].back(), ',') << rows[i];
        size_t portStart = rows[i].rfind(',', rows[i].size() - 2) + 1;
        plan += rows[i].substr(0, portStart) + std::to_string(8000 + i) + ",\n";
    }
    const std::string file = TestFolder() + "edge-blanks.csv";
    std::ofstream(file) << plan;
    ASSERT_EQ(run.Run({"apply", file, "--wait", "200", "--no-probe"}), 0) << run.err.str() << plan;
    EXPECT_EQ(SetsSent(segment), 3);
    for (size_t i = 0; i < 3; ++i) {
        const CameraRecord& now = segment.Simulator().GetSegment().cameras[i].record;
        EXPECT_EQ(std::string(now.cameraName), NAMES[i]);
        EXPECT_GE(now.port1, 8001);
    }
}

// A link that fails at any step of a discovery: the failure is named and
// the exit code is 1, and what was heard until then is still printed.
TEST(LinkFailure, ListAndWifiScanNameItAtEveryStepAndPrintWhatWasHeard)
{
    struct Step {
        const char* pszName;
        int nFailSendAt;
        int nFailReceiveAt;
        bool bHeard;  // the replies came in before the failure
    } steps[] = {
        {"the request", 1, 0, false},
        {"the first receive", 0, 1, false},
        {"a later receive", 0, 2, true},
        {"a receive near the end", 0, 4, true},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.pszName);
        for (bool bWifi : {false, true}) {
            SCOPED_TRACE(bWifi ? "wifi-scan" : "list");
            CFakeSegment segment(TestSegment(6), SimBehaviour());
            segment.nFailSendAt = step.nFailSendAt;
            segment.nFailReceiveAt = step.nFailReceiveAt;
            FakeRun run(segment);
            std::vector<std::string> args = {bWifi ? "wifi-scan" : "list", "--wait", "3000", "--format", "csv"};
            ASSERT_EQ(run.Run(args), 1) << run.err.str();
            const std::string reason = step.nFailSendAt > 0 ? "the link failed: fake0: cannot send: "
                                                             : "the link failed: fake0: cannot receive: ";
            EXPECT_EQ(Count(run.err.str(), reason), 1u) << run.err.str();
            std::vector<std::string> lines = Lines(run.out.str());
            size_t nRows = lines.empty() ? 0 : lines.size() - 1;
            if (!step.bHeard) {
                EXPECT_EQ(nRows, 0u) << run.out.str();
            } else if (bWifi) {
                EXPECT_GT(nRows, 0u) << run.out.str();
            } else {
                EXPECT_EQ(nRows, 6u) << run.out.str();
                EXPECT_NE(run.err.str().find("6 cameras\n"), std::string::npos) << run.err.str();
            }
        }
    }
}

// The probe of list --probe failing: the cameras heard are printed, the
// failure is named once, exit 1.
TEST(LinkFailure, ListProbeFailingStillPrintsTheCameras)
{
    CFakeSegment segment(TestSegment(4), SimBehaviour());
    segment.nFailSendAt = 2;  // the discovery leaves, the first ARP request does not
    FakeRun run(segment);
    ASSERT_EQ(run.Run({"list", "--wait", "200", "--probe", "--format", "csv"}), 1) << run.err.str();
    EXPECT_EQ(Lines(run.out.str()).size(), 5u) << run.out.str();
    EXPECT_EQ(Count(run.err.str(), "the link failed: fake0: cannot send: "), 1u) << run.err.str();
}

// Every command's discovery: a failed receive is named and ends in 1, with
// nothing sent after it.
TEST(LinkFailure, EveryCommandsDiscoveryNamesItAndSendsNothing)
{
    SimSegment cameras = TestSegment(3);
    const std::string mac = FormatMacColons(cameras.cameras[0].record.mac);
    const std::string plan = TestFolder() + "linkfail-plan.csv";
    {
        std::ofstream file(plan);
        file << "mac,name\n" << mac << ",Renamed\n";
    }
    // A discovery that waits for its camera ends at the first receive that
    // brings it; assign, and set giving an address (it needs every camera's
    // address), wait the whole discovery, so later receives are part of it.
    struct Command {
        std::vector<std::string> args;
        int nLastReceive;
    } commands[] = {
        {{"set", mac, "--name", "Renamed"}, 1},
        {{"set", mac, "--ip", "10.9.0.77", "--no-probe"}, 3},
        {{"assign", "--range", "10.9.0.10-10.9.0.20", "--mask", "255.255.255.0", "--gateway", "10.9.0.1", "--apply"},
         3},
        {{"apply", plan}, 1},
        {{"apply", plan, "--dry-run"}, 1},
        {{"wifi-set", mac, "--ssid", "Yard", "--enc", "none"}, 1},
    };
    for (const Command& command : commands) {
        for (int nFailAt = 1; nFailAt <= command.nLastReceive; ++nFailAt) {
            SCOPED_TRACE(command.args[0] + " " + command.args.back() + " failing at receive " + std::to_string(nFailAt));
            CFakeSegment segment(cameras, SimBehaviour());
            segment.nFailReceiveAt = nFailAt;
            FakeRun run(segment);
            std::vector<std::string> args = command.args;
            args.insert(args.end(), {"--wait", "3000"});
            EXPECT_EQ(run.Run(args), 1) << run.err.str();
            EXPECT_EQ(Count(run.err.str(), "the link failed: fake0: cannot receive: "), 1u) << run.err.str();
            EXPECT_EQ(segment.SentWithOpcode(OP_SET_WLAN) + SetsSent(segment), 0);
        }
    }
}

}  // namespace
