// list, adapters, wifi-scan and the exit codes of the program's failures.
#include "fakesegment.h"

#include "cameraframes.h"
#include "recordtexts.h"
#include "scanmerge.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>

namespace {

// Compares the JSON with the simulator's own records, element by element, so it also relies on the
// listing keeping the order of the segment's cameras. The key lists must be equal, which makes an
// added field fail as surely as a missing one.
TEST(List, JsonHoldsEveryCameraWithExactlyTheFieldsAndTheCountGoesToStandardError)
{
    CFakeSegment segment(TestSegment(12), SimBehaviour());
    FakeRun run(segment);
    ASSERT_EQ(run.Run({"list", "--wait", "200", "--format", "json"}), 0) << run.err.str();
    nlohmann::json array = nlohmann::json::parse(run.out.str());
    ASSERT_EQ(array.size(), 12u);
    const std::vector<std::string> keys = {"conflict", "gateway", "ip", "mac", "mask", "mode", "name", "port", "status", "wifi"};
    for (size_t i = 0; i < array.size(); ++i) {
        std::vector<std::string> got;
        for (auto it = array[i].begin(); it != array[i].end(); ++it)
            got.push_back(it.key());
        // Sorted so that the comparison does not depend on the order in which the object yields
        // its keys; the expected list must stay alphabetical as well.
        std::sort(got.begin(), got.end());
        EXPECT_EQ(got, keys);
        const CameraRecord& camera = segment.Simulator().GetSegment().cameras[i].record;
        EXPECT_EQ(array[i]["mac"], FormatMacColons(camera.mac));
        EXPECT_EQ(array[i]["ip"], FormatIPv4(camera.ip));
        EXPECT_EQ(array[i]["status"], CameraCellText(camera, 5));
        // The addressing in the words a plan's mode column reads.
        const char* const MODES[] = {"", "manual", "dhcp", "manual", "dhcp", "pppoe", "pppoe"};
        // The table is indexed by the status itself, so it covers 0 to 6. Status 1 and 3 both read
        // manual, 2 and 4 dhcp, 5 and 6 pppoe, and 0 gives an empty mode.
        EXPECT_EQ(array[i]["mode"], MODES[camera.currentStatus]);
        EXPECT_EQ(array[i]["wifi"], camera.wifiCapability != 0);
        EXPECT_TRUE(array[i]["wifi"].is_boolean());
        // The port must be a JSON number; a quoted "80" would fail here.
        EXPECT_TRUE(array[i]["port"].is_number_integer());
        EXPECT_EQ(array[i]["port"], camera.port1);
        EXPECT_EQ(array[i]["conflict"], "");
    }
    // Compared whole, so any additional warning on standard error fails the test.
    EXPECT_EQ(run.err.str(), "12 cameras\n");
}

// Two of six cameras answer from a second address as well, which makes 6 + 2 = 8 rows. A listing
// that merged rows by MAC alone would show six.
TEST(List, CsvHasAHeaderAndACameraAtTwoAddressesTwice)
{
    SimSegment cameras = TestSegment(6);
    AssignChangedAddresses(&cameras, 2);
    CFakeSegment segment(cameras, SimBehaviour());
    FakeRun run(segment);
    ASSERT_EQ(run.Run({"list", "--wait", "200", "--format", "csv", "--sort", "mac"}), 0);
    std::istringstream lines(run.out.str());
    std::string line;
    std::getline(lines, line);
    EXPECT_EQ(line, "mac,ip,mask,gateway,wifi,status,mode,name,port,conflict");
    std::vector<std::string> macs;
    while (std::getline(lines, line)) {
        // A MAC with colons is 12 digits and 5 colons, 17 characters. The fixed width also lets
        // the sort check below compare plain text.
        macs.push_back(line.substr(0, 17));
        // A camera heard at two addresses is no conflict of its own.
        EXPECT_EQ(line.back(), ',') << line;
    }
    ASSERT_EQ(macs.size(), 8u);
    EXPECT_TRUE(std::is_sorted(macs.begin(), macs.end()));
    const std::string twice = FormatMacColons(cameras.cameras[0].record.mac);
    EXPECT_EQ(std::count(macs.begin(), macs.end(), twice), 2);
}

// The wait is a full minute and the limit half of that, so the test passes only if the fifth
// answer ends the discovery early. The wide margin keeps a slow machine from failing it.
TEST(List, ExpectEndsTheWaitOnceEnoughCamerasAnswered)
{
    CFakeSegment segment(TestSegment(5), SimBehaviour());
    FakeRun run(segment);
    auto start = std::chrono::steady_clock::now();
    ASSERT_EQ(run.Run({"list", "--wait", "60000", "--expect", "5"}), 0);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));
    EXPECT_EQ(run.err.str(), "5 cameras\n");
}

// Works out the expected list without the program: a second simulator with the same segment and
// behaviour answers one scan request, and its replies are merged frame by frame. The command must
// print the same access points in the same order.
TEST(WifiScan, ListsTheMergedAccessPointsOnce)
{
    CFakeSegment segment(TestSegment(20), SimBehaviour());
    // The list the window would show, from the same replies.
    CCameraSimulator reference(TestSegment(20), SimBehaviour());
    CDiscoveryPacket request;
    BuildAccessPointScanRequest(request);
    FrameResult result;
    reference.HandleFrame(request.GetLength(), request.GetData(), &result);
    CRecordList<AccessPointRecord> merged;
    for (const Frame& frame : result.replies)
        MergeAccessPointList(merged, static_cast<int>(frame.size()), frame.data());
    std::vector<AccessPointRecord> expected;
    merged.Snapshot(&expected);
    // Guards against an empty reference, with which the loop below would check nothing.
    ASSERT_GT(expected.size(), 4u);

    FakeRun run(segment);
    ASSERT_EQ(run.Run({"wifi-scan", "--wait", "200", "--format", "json"}), 0) << run.err.str();
    nlohmann::json array = nlohmann::json::parse(run.out.str());
    ASSERT_EQ(array.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(array[i]["mac"], FormatMacColons(expected[i].mac));
        EXPECT_EQ(array[i]["ssid"], AccessPointCellText(expected[i], 0));
        EXPECT_EQ(array[i]["signal"], AccessPointSignalPercent(expected[i].signal));
        EXPECT_EQ(array[i]["channel"], expected[i].channel);
        EXPECT_TRUE(array[i]["signal"].is_number_integer() && array[i]["channel"].is_number_integer());
        // An encryption value without a text of its own leaves the cell empty; the JSON then
        // carries the number as a string instead of an empty field.
        std::string encrypt = AccessPointCellText(expected[i], 3);
        EXPECT_EQ(array[i]["encrypt"], encrypt.empty() ? std::to_string(expected[i].encrypt) : encrypt);
    }
}

// One run of the program: the adapters and cameras it finds, its arguments, and the exit code and
// message it must end with. Zero adapters or zero cameras are valid and stand for an empty machine
// or an empty segment.
struct ExitCase {
    const char* pszName;
    int nAdapters;
    int nCameras;
    std::vector<std::string> args;
    int nExit;
    const char* pszMessage;  // part of standard error
};

class ExitCodes : public ::testing::TestWithParam<ExitCase> {};

// Looks for the message as a part of standard error, so a case can quote just the words that
// matter. A successful case is checked the same way, by its count of cameras.
TEST_P(ExitCodes, NameTheFailure)
{
    const ExitCase& c = GetParam();
    // For a case without cameras a segment of one is built and then emptied, so TestSegment is not
    // asked for zero.
    SimSegment cameras = TestSegment(c.nCameras > 0 ? c.nCameras : 1);
    if (c.nCameras == 0)
        cameras.cameras.clear();
    CFakeSegment segment(cameras, SimBehaviour());
    FakeRun run(segment, c.nAdapters);
    EXPECT_EQ(run.Run(c.args), c.nExit) << c.pszName << "\n" << run.err.str();
    EXPECT_NE(run.err.str().find(c.pszMessage), std::string::npos) << c.pszName << ": " << run.err.str();
}

// In these cases 2 means that the command line must be changed, such as an unknown option or no
// choice between two adapters, and 1 that a well-formed command failed, such as a camera that did
// not answer. Adapter indexes start at 0, so "-i 1" and the MAC ending in f0 both pick the second
// adapter. CaseName derives the test's name, since GoogleTest does not accept blanks or commas
// there.
INSTANTIATE_TEST_SUITE_P(
    Program, ExitCodes,
    ::testing::Values(
        ExitCase{"no adapter", 0, 3, {"list", "--wait", "50"}, 1, "no network adapter"},
        ExitCase{"nothing found", 1, 0, {"list", "--wait", "50"}, 1, "0 cameras"},
        ExitCase{"two adapters, none chosen", 2, 3, {"list", "--wait", "50"}, 2, "choose one with -i"},
        ExitCase{"unknown adapter", 2, 3, {"list", "-i", "eth9", "--wait", "50"}, 1, "no adapter \"eth9\""},
        ExitCase{"adapter by index", 2, 3, {"list", "-i", "1", "--wait", "50"}, 0, "3 cameras"},
        ExitCase{"adapter by MAC", 2, 3, {"list", "-i", "52:54:00:ab:cd:f0", "--wait", "50"}, 0, "3 cameras"},
        ExitCase{"unknown option", 1, 3, {"list", "--colour"}, 2, "colour"},
        ExitCase{"no command", 1, 3, {}, 2, "a command is required"},
        ExitCase{"bad format", 1, 3, {"list", "--format", "xml"}, 2, "--format"},
        ExitCase{"two modes", 1, 3, {"set", "02:00:00:00:00:01", "--dhcp", "--static"}, 2, "excludes"},
        ExitCase{"camera not found", 1, 3, {"set", "02:00:00:00:00:99", "--name", "x", "--wait", "50"}, 1,
                 "did not answer"}),
    [](const ::testing::TestParamInfo<ExitCase>& info) { return CaseName(info.param.pszName); });

// Help must work without touching the network, hence no frame at all after the loop. A command is
// covered here once its name is added to the list.
TEST(Help, EveryCommandHasHelpAndExitsZero)
{
    CFakeSegment segment(TestSegment(1), SimBehaviour());
    FakeRun run(segment);
    for (const char* pszCommand : {"adapters", "list", "set", "assign", "apply", "wifi-scan", "wifi-set", "watch"}) {
        EXPECT_EQ(run.Run({pszCommand, "--help"}), 0) << pszCommand;
        EXPECT_NE(run.out.str().find(std::string("kestrova-cli ") + pszCommand), std::string::npos) << run.out.str();
    }
    EXPECT_TRUE(segment.Sent().empty());
}

TEST(Adapters, ListsNameMacStateAndAddresses)
{
    CFakeSegment segment(TestSegment(1), SimBehaviour());
    FakeRun run(segment, 2);
    run.adapters[0].state = LINK_DOWN;
    run.adapters[1].state = LINK_UP;
    const unsigned char ip[4] = {192, 168, 7, 2}, mask[4] = {255, 255, 255, 0};
    AdapterAddress address;
    std::memcpy(address.address, ip, 4);
    std::memcpy(address.mask, mask, 4);
    run.adapters[1].addresses.push_back(address);
    address.address[2] = 8;
    run.adapters[1].addresses.push_back(address);
    ASSERT_EQ(run.Run({"adapters", "--format", "csv"}), 0);
    EXPECT_EQ(run.out.str(), "index,name,mac,state,ipv4\n0,fake0,52:54:00:AB:CD:EF,down,\n"
                             "1,fake1,52:54:00:AB:CD:F0,up,192.168.7.2/24 192.168.8.2/24\n");
}

}  // namespace
