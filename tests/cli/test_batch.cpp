// assign and apply: many cameras, checked whole before anything is sent.
#include "fakesegment.h"
#include "testfiles.h"

#include "recordtexts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>

namespace {

// The pointers returned point into segment.cameras, so they hold only while that vector lives and
// is not resized. Sorting compares the six MAC bytes as unsigned values from the first byte on,
// which is ascending numeric MAC order.
std::vector<const CameraRecord*> InMacOrder(const SimSegment& segment)
{
    std::vector<const CameraRecord*> cameras;
    // Taken by reference on purpose: a loop over copies would store the address of a record that
    // is gone after each step.
    for (const SimCamera& camera : segment.cameras)
        cameras.push_back(&camera.record);
    std::sort(cameras.begin(), cameras.end(),
              [](const CameraRecord* a, const CameraRecord* b) { return std::memcmp(a->mac, b->mac, 6) < 0; });
    return cameras;
}

TEST(Assign, GivesAddressesInMacOrderSkippingThoseOtherCamerasUseAndSendsNothingWithoutApply)
{
    SimSegment cameras = TestSegment(5);
    std::vector<const CameraRecord*> ordered = InMacOrder(cameras);
    // The third camera in MAC order already uses the range's second address.
    const unsigned char taken[4] = {10, 9, 0, 11};
    // The camera is found by the identity of its record, not by its contents. The result needs no
    // check against end() because ordered[2] was taken from this same vector.
    SimCamera& user = *std::find_if(cameras.cameras.begin(), cameras.cameras.end(),
                                    [&](const SimCamera& c) { return &c.record == ordered[2]; });
    std::memcpy(user.record.ip, taken, 4);
    CFakeSegment segment(cameras, SimBehaviour());
    FakeRun run(segment);
    ASSERT_EQ(run.Run({"assign", "--range", "10.9.0.10-10.9.0.20", "--mask", "255.255.255.0", "--gateway",
                       "10.9.0.1", "--wait", "200"}),
              0)
        << run.err.str();
    std::vector<std::string> plan = Lines(run.out.str());
    ASSERT_EQ(plan.size(), 5u);
    // 10.9.0.11 is in use when its turn comes, so it is skipped.
    const char* const expected[] = {"10.9.0.10", "10.9.0.12", "10.9.0.13", "10.9.0.14", "10.9.0.15"};
    for (size_t i = 0; i < 5; ++i) {
        // A MAC with colons takes 6 * 2 digits + 5 colons = 17 characters, and line i has to
        // belong to camera i in MAC order.
        EXPECT_EQ(plan[i].substr(0, 17), FormatMacColons(ordered[i]->mac));
        EXPECT_NE(plan[i].find(std::string("-> ") + expected[i] + " "), std::string::npos) << plan[i];
    }
    EXPECT_EQ(segment.SentWithOpcode(OP_DISCOVER), 1);
    EXPECT_EQ(segment.Simulator().GetAppliedSets(), 0);
    // This run gives its adapter no address, unlike the next test. That is reported on standard
    // error and still leaves the exit code at 0.
    EXPECT_NE(run.err.str().find("no IPv4 address"), std::string::npos);
}

TEST(Assign, WithApplySetsAndVerifiesEveryCameraAndWarnsOutsideTheAdaptersSubnet)
{
    SimSegment cameras = TestSegment(6);
    CFakeSegment segment(cameras, SimBehaviour());
    FakeRun run(segment);
    const unsigned char own[4] = {192, 168, 1, 5}, mask[4] = {255, 255, 255, 0};
    AdapterAddress address;
    std::memcpy(address.address, own, 4);
    std::memcpy(address.mask, mask, 4);
    run.adapters[0].addresses.push_back(address);
    ASSERT_EQ(run.Run({"assign", "-i", "fake0", "--range", "10.9.0.10-10.9.0.20", "--mask", "255.255.255.0",
                       "--gateway", "10.9.0.1", "--apply", "--timeout", "20", "--wait", "200"}),
              0)
        << run.err.str();
    // A warning and no refusal: the run above returned 0 and the sets below were still made.
    EXPECT_NE(run.err.str().find("outside every subnet of fake0 (192.168.1.5/24)"), std::string::npos);
    std::vector<std::string> results = Lines(run.out.str());
    ASSERT_EQ(results.size(), 6u);
    for (const std::string& line : results)
        EXPECT_NE(line.find("  verified"), std::string::npos) << line;
    // The end state is read from the simulated cameras themselves, so a result line that claims
    // too much would not pass.
    for (const SimCamera& camera : segment.Simulator().GetSegment().cameras) {
        EXPECT_EQ(FormatIPv4(camera.record.ip).substr(0, 8), "10.9.0.1");
        // Wired and wireless cameras report a static address by different states, and either one
        // will do here.
        EXPECT_EQ(camera.record.currentStatus == STATUS_ETHERNET_MANUAL ||
                      camera.record.currentStatus == STATUS_WIRELESS_MANUAL,
                  true);
    }
}

// The range .10 to .12 holds three addresses for four cameras. Even with --apply the three that
// would fit are not set: the plan goes out whole or not at all.
TEST(Assign, ARangeTooSmallSendsNothing)
{
    CFakeSegment segment(TestSegment(4), SimBehaviour());
    FakeRun run(segment);
    EXPECT_EQ(run.Run({"assign", "--range", "10.9.0.10-10.9.0.12", "--mask", "255.255.255.0", "--gateway", "10.9.0.1",
                       "--apply", "--wait", "200"}),
              2);
    EXPECT_NE(run.err.str().find("too few free addresses"), std::string::npos);
    EXPECT_EQ(segment.Simulator().GetAppliedSets(), 0);
}

TEST(Apply, APlanWithBadLinesNamesFileLineColumnAndReasonAndSendsNothing)
{
    SimSegment cameras = TestSegment(3);
    std::string a = FormatMacColons(cameras.cameras[0].record.mac);
    std::string b = FormatMacColons(cameras.cameras[1].record.mac);
    std::string plan = TempFile("badplan.csv", "mac,ip,mask,gateway,mode,name,port\n" + a +
                                                   ",10.1.1.300,,,,,\n"
                                                   "# a comment\n" +
                                                   b + ",10.1.1.5,255.0.255.0,,fast,,70000\n" + a + ",,,,,,\n");
    CFakeSegment segment(cameras, SimBehaviour());
    FakeRun run(segment);
    EXPECT_EQ(run.Run({"apply", plan}), 2);
    const std::string err = run.err.str();
    const char* const expected[] = {
        "badplan.csv, line 2, column 2 (ip): each of the four numbers must be 0 to 255",
        "badplan.csv, line 4, column 3 (mask): ",
        "badplan.csv, line 4, column 5 (mode): mode must be static, dhcp or pppoe",
        "badplan.csv, line 4, column 7 (port): a port number from 1 to 65535",
        "nothing was sent"};
    for (const char* pszPart : expected)
        EXPECT_NE(err.find(pszPart), std::string::npos) << pszPart << "\n" << err;
    // Stricter than counting sets: not even a discovery may leave, since the plan is refused from
    // its text alone.
    EXPECT_TRUE(segment.Sent().empty());
}

TEST(Apply, SetsEachPlannedCameraAndKeepsTheReport)
{
    SimSegment cameras = TestSegment(4);
    std::string a = FormatMacColons(cameras.cameras[0].record.mac);
    std::string b = FormatMacColons(cameras.cameras[2].record.mac);
    // Covers what a spreadsheet may write: no header line, CRLF line ends and a quoted name with a
    // comma in it. The last row names a camera that is not on the segment.
    std::string plan = TempFile("plan.csv", a + ",10.7.0.2,255.255.0.0,10.7.0.1,static,\"Hall, east\",8080\r\n" + b +
                                                ",,,,dhcp,,\r\n02:00:00:00:00:77,10.7.0.9,,,,,\r\n");
    std::string report = TestFolder() + "report.csv";
    // Removes what an earlier run may have left, so the four rows read below can come from this
    // run alone.
    std::remove(report.c_str());
    CFakeSegment segment(cameras, SimBehaviour());
    FakeRun run(segment);
    // Exit code 3 although two of the three cameras are verified: the missing one does not stop
    // the others, but it shows in the exit code.
    EXPECT_EQ(run.Run({"apply", plan, "--report", report, "--timeout", "2", "--wait", "300"}), 3) << run.err.str();
    std::vector<std::string> results = Lines(run.out.str());
    ASSERT_EQ(results.size(), 3u);
    EXPECT_EQ(results[0], a + "  10.7.0.2  verified");
    // Just the MAC and the result are compared, because the plan gives a camera set to dhcp no
    // address to expect.
    EXPECT_EQ(results[1].substr(0, 17), b);
    EXPECT_NE(results[1].find("  verified"), std::string::npos);
    EXPECT_EQ(results[2], "02:00:00:00:00:77  -  not found");
    const CameraRecord& first = segment.Simulator().GetSegment().cameras[0].record;
    EXPECT_STREQ(first.cameraName, "Hall, east");
    EXPECT_EQ(first.port1, 8080);

    std::ifstream in(report);
    std::stringstream text;
    text << in.rdbuf();
    std::vector<std::string> rows = Lines(text.str());
    // The header and one row per planned camera, the one not found included.
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[0], "mac,ip,result,detail,wanted_ip");
    EXPECT_EQ(rows[1], a + ",10.7.0.2,verified,,10.7.0.2");
    // Address, detail and wanted_ip all stay empty for a camera that was not found, but their
    // commas remain, so the row keeps its five columns.
    EXPECT_EQ(rows[3], "02:00:00:00:00:77,,not found,,");
}

TEST(Apply, DryRunFindsTheCamerasAndSendsNoSet)
{
    SimSegment cameras = TestSegment(2);
    std::string a = FormatMacColons(cameras.cameras[1].record.mac);
    std::string plan = TempFile("dry.csv", a + ",10.7.0.3,,,static,,\n");
    CFakeSegment segment(cameras, SimBehaviour());
    FakeRun run(segment);
    EXPECT_EQ(run.Run({"apply", plan, "--dry-run", "--wait", "200"}), 0) << run.err.str();
    EXPECT_EQ(run.out.str(), a + "  10.7.0.3  planned\n");
    EXPECT_EQ(segment.Simulator().GetAppliedSets(), 0);
    // One discovery, and the planned address probed over ARP.
    EXPECT_EQ(segment.Sent().size() - static_cast<size_t>(segment.SentArp()), 1u);
    // One planned address asked in three rounds gives three ARP frames. With the discovery, four
    // frames leave in all.
    EXPECT_EQ(segment.SentArp(), 3);
}

}  // namespace

namespace {

TEST(Progress, ShowsTheCameraCounterAndStepOnATerminalAndNothingOnAPipe)
{
    // Each check below compares "was it found" with bTerminal, so one line demands the text on a
    // terminal and forbids it on a pipe.
    for (bool bTerminal : {true, false}) {
        CFakeSegment segment(TestSegment(3), SimBehaviour());
        FakeRun run(segment);
        run.env.bProgress = bTerminal;
        ASSERT_EQ(run.Run({"assign", "--range", "10.9.0.10-10.9.0.20", "--mask", "255.255.255.0", "--gateway",
                           "10.9.0.1", "--apply", "--timeout", "20", "--wait", "200"}),
                  0);
        const std::string err = run.err.str();
        EXPECT_EQ(err.find("\r[3/3] ") != std::string::npos, bTerminal) << err;
        EXPECT_EQ(err.find(": sending") != std::string::npos, bTerminal) << err;
        // The carriage return is looked for by itself as well, so a pipe may not receive even an
        // empty redraw of the progress line.
        EXPECT_EQ(err.find('\r') != std::string::npos, bTerminal) << err;
        // The result lines are the same either way.
        const std::string out = run.out.str();
        // One result line per camera on standard output in both cases, as progress is written to
        // standard error.
        EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 3);
    }
}

}  // namespace
