// Exit codes and reports that say what happened: a plan that sends nothing
// is never "partly done", a report the user asked for is never lost or left
// stale without the exit code saying so, and --expect is a check.
#include "fakesegment.h"
#include "testfiles.h"

#include "recordtexts.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

namespace {

// Reads the bytes as they are, with no line-end translation. A file that cannot be opened gives an
// empty string rather than an error, so callers assert the row count before they index into the
// rows.
std::string ReadText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Spells a camera's address as the command line, the plans and the reports do, so one helper
// serves both the input and the expected rows. The index is not checked here.
std::string Mac(const SimSegment& segment, size_t i)
{
    return FormatMacColons(segment.cameras[i].record.mac);
}

}  // namespace

TEST(ExitCodes, APlanOnlyRunThatMissesACameraIsOneNotThree)
{
    SimSegment cameras = TestSegment(3);
    CFakeSegment segment(cameras, SimBehaviour());
    FakeRun run(segment);
    // One line names a camera on the segment and the other an address that none of the three is
    // expected to have, so the plan is met only in part.
    std::string plan = TempFile("plan-only.csv", "mac,name\n" + Mac(cameras, 0) + ",A\n02:00:00:00:00:77,B\n");
    EXPECT_EQ(run.Run({"apply", plan, "--dry-run", "--wait", "200"}), 1) << run.err.str();
    EXPECT_EQ(run.Run({"assign", "--range", "10.9.0.10-10.9.0.20", "--mask", "255.255.255.0", "--gateway", "10.9.0.1",
                       "--only", Mac(cameras, 0) + ",02:00:00:00:00:77", "--wait", "200"}),
              1)
        << run.err.str();
    // Checked after both commands, so it covers the assign run as well, which was given no
    // --dry-run.
    EXPECT_EQ(segment.Simulator().GetAppliedSets(), 0);
}

TEST(ExitCodes, ExpectShortOfItsCountIsAFailureWithTheCount)
{
    CFakeSegment segment(TestSegment(3), SimBehaviour());
    FakeRun run(segment);
    EXPECT_EQ(run.Run({"list", "--wait", "300", "--expect", "5"}), 1);
    EXPECT_NE(run.err.str().find("kestrova-cli: only 3 of the 5 rows expected (--expect) answered"), std::string::npos)
        << run.err.str();
    // Four lines are the heading and the three cameras that answered; falling short of --expect
    // must not suppress the listing.
    EXPECT_EQ(Lines(run.out.str()).size(), 4u) << "what was heard is printed: " << run.out.str();
}

TEST(Report, ARefusedDryRunStillWritesItsReport)
{
    SimSegment cameras = TestSegment(3);
    CFakeSegment segment(cameras, SimBehaviour());
    FakeRun run(segment);
    // Two lines give one address: the plan is refused as a whole.
    std::string plan = TempFile("refused-dry.csv", "mac,ip,mode\n" + Mac(cameras, 0) + ",10.9.0.40,static\n" +
                                                       Mac(cameras, 1) + ",10.9.0.40,static\n" + Mac(cameras, 2) +
                                                       ",,\n");
    std::string report = TestFolder() + "refused-dry-report.csv";
    {
        // The old content makes an untouched file visible: it would read back as two lines, not
        // four. The inner block closes the stream, so the text is on disk before the run starts.
        std::ofstream stale(report, std::ios::binary);
        stale << "mac,ip,result,detail\nfrom an earlier run\n";
    }
    EXPECT_EQ(run.Run({"apply", plan, "--dry-run", "--report", report, "--wait", "200"}), 2);
    std::vector<std::string> rows = Lines(ReadText(report));
    // The heading and one row for each of the three cameras, including those whose own line was
    // not at fault.
    ASSERT_EQ(rows.size(), 4u) << ReadText(report);
    EXPECT_EQ(rows[1], Mac(cameras, 0) + ",,not sent,the plan was refused,");
    EXPECT_EQ(rows[2], Mac(cameras, 1) + ",,refused,line 3: 10.9.0.40 is also given on line 2; two cameras cannot "
                                         "share an address,");
    EXPECT_EQ(rows[3], Mac(cameras, 2) + ",,not sent,the plan was refused,");
    EXPECT_EQ(segment.Simulator().GetAppliedSets(), 0);
}

TEST(Report, ThatCannotBeWrittenAfterAVerifiedSetIsExitOneWithTheReason)
{
    SimSegment cameras = TestSegment(2);
    CFakeSegment segment(cameras, SimBehaviour());
    FakeRun run(segment);
    // Opens for writing, and every write fails: as a disk that fills up.
    EXPECT_EQ(run.Run({"set", Mac(cameras, 0), "--name", "Kept", "--report", "/dev/full", "--wait", "200",
                       "--timeout", "20"}),
              1);
    // The set itself went through and was verified, so the exit code of 1 comes from the report
    // alone.
    EXPECT_NE(run.out.str().find("  verified"), std::string::npos) << run.out.str();
    EXPECT_NE(run.err.str().find("kestrova-cli: --report: /dev/full: cannot write the report (No space left on device)"),
              std::string::npos)
        << run.err.str();
}

TEST(Report, ACameraThatDidNotTakeItsAddressIsReportedWhereItIs)
{
    SimSegment cameras = TestSegment(3);
    const CameraRecord camera = cameras.cameras[1].record;
    SimBehaviour behaviour;
    // Makes this one camera ignore what it is sent. The quirk has to be in place before the
    // segment is built from the behaviour.
    behaviour.quirks.ignoreSets.insert(MacKey(camera.mac));
    CFakeSegment segment(cameras, behaviour);
    FakeRun run(segment);
    std::string report = TestFolder() + "not-applied-report.csv";
    EXPECT_EQ(run.Run({"set", Mac(cameras, 1), "--static", "--ip", "172.20.1.9", "--report", report, "--timeout",
                       "0.5", "--wait", "200"}),
              1);
    std::vector<std::string> rows = Lines(ReadText(report));
    ASSERT_EQ(rows.size(), 2u) << ReadText(report);
    EXPECT_EQ(rows[0], "mac,ip,result,detail,wanted_ip");
    // The ip column must hold the address the camera had before the run, since it never took the
    // new one; the text of the detail is left open.
    const std::string start = Mac(cameras, 1) + "," + FormatIPv4(camera.ip) + ",not applied,";
    EXPECT_EQ(rows[1].compare(0, start.size(), start), 0) << rows[1];
    EXPECT_EQ(rows[1].substr(rows[1].size() - 11), ",172.20.1.9") << rows[1];
}

TEST(ExitCodes, ListOnAnAdapterWithoutCarrierSaysSo)
{
    SimSegment none;
    CFakeSegment segment(none, SimBehaviour());
    FakeRun run(segment);
    run.adapters[0].state = LINK_NO_CARRIER;
    EXPECT_EQ(run.Run({"list", "--wait", "100"}), 1);
    EXPECT_NE(run.err.str().find("kestrova-cli: no camera answered: fake0 has no carrier (no cable, or nothing at its "
                                 "other end)"),
              std::string::npos)
        << run.err.str();
    // The same run is used again with the link up. No camera answers this time either, so the exit
    // code stays 1, but the carrier must no longer be blamed. The check relies on err holding only
    // the latest run's text.
    run.adapters[0].state = LINK_UP;
    EXPECT_EQ(run.Run({"list", "--wait", "100"}), 1);
    EXPECT_EQ(run.err.str().find("carrier"), std::string::npos) << run.err.str();
}
