// drift and watch --keep: cameras of a plan that report other settings than
// their line are named, and put back only when that is safe.
#include "fakesegment.h"
#include "camerasession.h"
#include "plankeeper.h"
#include "planfile.h"
#include "recordtexts.h"
#include "testfiles.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <unistd.h>

using kestrova::cli::CPlanKeeper;
using kestrova::cli::Drift;
using kestrova::cli::FindDrift;
using kestrova::cli::PlanLine;
using kestrova::cli::PlanError;
using kestrova::cli::ReadPlan;

namespace {

// The search resumes one character after each hit, so overlapping hits count separately: "aa" is
// found twice in "aaa".
int Count(const std::string& text, const std::string& word)
{
    int n = 0;
    for (size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1))
        ++n;
    return n;
}

// Frames other than discovery and ARP: the set requests sent.
int SetsSent(const CFakeSegment& segment)
{
    // Whatever is neither a discovery nor an ARP frame counts as a set, so a new kind of frame
    // sent by a command would raise this number. The size is cast before the subtraction to keep
    // the arithmetic signed.
    return static_cast<int>(segment.Sent().size()) - segment.SentWithOpcode(OP_DISCOVER) - segment.SentArp();
}

// The cells must stand in the order of HEADER. Nothing is quoted, so a name with a comma or a
// quote in it would break the row. Mask, gateway, mode and port are fixed; a caller varies the
// address and the name.
std::string PlannedLine(const CameraRecord& camera, const std::string& ip, const std::string& name)
{
    return MacText(camera.mac) + "," + ip + ",255.255.255.0,10.9.0.1,static," + name + ",80\n";
}

const char* const HEADER = "mac,ip,mask,gateway,mode,name,port\n";

// Runs watch with a round every 100 ms until done accepts the standard output so far, then returns
// standard output followed by standard error. Since done sees standard output alone, a text that
// appears just on standard error would never end the run early. pExit may be null when the exit
// code is of no interest.
std::string Watch(CFakeSegment& segment, const std::vector<std::string>& extra,
                  const std::function<bool(const std::string&)>& done, int* pExit = nullptr)
{
    FakeRun run(segment);
    long nAsked = 0;
    // The count is a backstop: an event that never comes ends the run after 2000000 questions, and
    // the caller's expectations then fail instead of the test hanging. The lambda holds references
    // to locals, which is sound because run.Run returns before they go.
    run.env.stop = [&]() { return ++nAsked > 2000000 || done(run.out.str()); };
    std::vector<std::string> args = {"watch", "--interval", "100ms"};
    args.insert(args.end(), extra.begin(), extra.end());
    int nExit = run.Run(args);
    if (pExit != nullptr)
        *pExit = nExit;
    return run.out.str() + run.err.str();
}

}  // namespace

// Sets a plan of three rows against three simulated cameras: one row matches, one differs in its
// name and one has a MAC that no camera has. Exit code 3 stands for differences found, apart from
// the 0 that a matching plan gives below.
TEST(Drift, NamesThePlansCamerasThatAreNotAsPlannedFieldByField)
{
    SimSegment cameras = TestSegment(3);
    const CameraRecord& c0 = cameras.cameras[0].record;
    const CameraRecord& c1 = cameras.cameras[1].record;
    CFakeSegment segment(cameras, SimBehaviour());
    // Camera 0 as it is; camera 1 renamed in the plan; a camera not there.
    const std::string plan = TempFile("drift-plan.csv", std::string("mac,name\n") + MacText(c0.mac) + "," +
                                                            c0.cameraName + "\n" + MacText(c1.mac) +
                                                            ",Planned name\n02:4B:FF:FF:FF:01,Absent\n");
    FakeRun run(segment);
    EXPECT_EQ(run.Run({"drift", plan, "--wait", "300", "--format", "csv"}), 3) << run.err.str();
    std::vector<std::string> lines = Lines(run.out.str());
    // The header and two rows: the camera that matches its line gets no row, while the absent one
    // does.
    ASSERT_EQ(lines.size(), 3u) << run.out.str();
    EXPECT_EQ(lines[0], "mac,line,field");
    EXPECT_EQ(lines[1], MacText(c1.mac) + ",3,\"name \"\"" + c1.cameraName + "\"\" (wanted \"\"Planned name\"\")\"");
    EXPECT_EQ(lines[2], "02:4B:FF:FF:FF:01,4,not found");
    EXPECT_NE(run.err.str().find("2 of 3 cameras not as planned"), std::string::npos) << run.err.str();
    // drift reports and leaves the cameras alone, even where it finds differences.
    EXPECT_EQ(SetsSent(segment), 0);

    // A plan made from the camera's present name has nothing to report, so the exit code is 0. It
    // names one camera of three, and the two it leaves out do not count as drift.
    const std::string asPlanned =
        TempFile("drift-same.csv", std::string("mac,name\n") + MacText(c0.mac) + "," + c0.cameraName + "\n");
    FakeRun same(segment);
    EXPECT_EQ(same.Run({"drift", asPlanned, "--wait", "300"}), 0) << same.err.str();
    EXPECT_EQ(Lines(same.out.str()).size(), 1u) << same.out.str();
}

// Calls FindDrift without the program around it. All three cameras are heard but the plan has a
// line for the first alone, so exactly one Drift may come back, with that camera's MAC and at
// least one differing field.
TEST(Drift, OnlyThePlansCamerasAreLookedAt)
{
    SimSegment cameras = TestSegment(3);
    std::vector<PlanLine> plan;
    std::vector<PlanError> errors;
    ASSERT_TRUE(ReadPlan(std::string(HEADER) + PlannedLine(cameras.cameras[0].record, "10.9.0.11", "Gate"), &plan,
                         &errors));
    std::vector<CameraRecord> heard;
    for (const SimCamera& camera : cameras.cameras)
        heard.push_back(camera.record);
    std::vector<Drift> drifts = FindDrift(plan, heard);
    ASSERT_EQ(drifts.size(), 1u);
    EXPECT_EQ(std::memcmp(drifts[0].camera.mac, cameras.cameras[0].record.mac, 6), 0);
    EXPECT_FALSE(drifts[0].fields.empty());
}

// Drives the keeper with made-up times instead of a clock, so ten minutes pass at once. The steps
// share one keeper and build on each other; reordering them changes the expected numbers.
TEST(PlanKeeper, OneAttemptPerCameraPerIntervalAndAFewAtOnce)
{
    SimSegment cameras = TestSegment(6);
    std::string text = HEADER;
    for (const SimCamera& camera : cameras.cameras)
        text += PlannedLine(camera.record, "10.9.0." + std::to_string(20 + (&camera - &cameras.cameras[0])), "P");
    std::vector<PlanLine> plan;
    std::vector<PlanError> errors;
    ASSERT_TRUE(ReadPlan(text, &plan, &errors));
    std::vector<CameraRecord> heard;
    for (const SimCamera& camera : cameras.cameras)
        heard.push_back(camera.record);
    std::vector<Drift> drifts = FindDrift(plan, heard);
    ASSERT_EQ(drifts.size(), 6u);

    // An interval of 600000 ms per camera and at most four attempts in one call.
    CPlanKeeper keeper(600000, 4);
    struct Step {
        long long nowMs;
        size_t nAttempts;
    };
    // Six cameras drift. At 0 four are taken, at 1000 the two left over, and then none is due. At
    // 600000 the first four have waited exactly the interval and come again; the other two, tried
    // at 1000, are due at 601000.
    for (const Step& step : std::vector<Step>{{0, 4}, {1000, 2}, {2000, 0}, {599999, 0}, {600000, 4}, {601000, 2}})
        EXPECT_EQ(keeper.TakeAttempts(drifts, step.nowMs).size(), step.nAttempts) << step.nowMs;

    // A drift is said once, again only when it differs.
    EXPECT_TRUE(keeper.IsNews(drifts[0]));
    EXPECT_FALSE(keeper.IsNews(drifts[0]));
    Drift other = drifts[0];
    other.fields.push_back("port 81 (wanted 80)");
    EXPECT_TRUE(keeper.IsNews(other));
    // Reporting the camera as planned drops what was remembered of it, so the very same drift is
    // news when it returns.
    keeper.AsPlanned(kestrova::cli::CameraMacKey(other.pLine->mac));
    EXPECT_TRUE(keeper.IsNews(other));
}

// Follows one camera through the whole repair: the drift is seen, the planned settings are sent,
// the result is verified, and the history database holds the same story afterwards.
TEST(WatchKeep, ACameraBackOnItsFactoryAddressIsPutBackAndVerified)
{
    SimSegment cameras = TestSegment(3);
    const CameraRecord c0 = cameras.cameras[0].record;
    CFakeSegment segment(cameras, SimBehaviour());
    const std::string plan = TempFile("keep-plan.csv", std::string(HEADER) + PlannedLine(c0, "10.9.0.11", "Gate"));
    const std::string db = TestFolder() + "keep-history.db";
    // The database lies at a fixed path, so rows of an earlier run would upset the count of three
    // below. SQLite's -wal and -shm companions go too; a file that does not exist is no error
    // here.
    for (const char* suffix : {"", "-wal", "-shm"})
        std::remove((db + suffix).c_str());
    std::string out = Watch(segment, {"--keep", plan, "--no-probe", "--db", db},
                            [](const std::string& o) { return o.find(" keep ") != std::string::npos; });
    // The drift is announced once, however many rounds pass before the outcome is printed.
    EXPECT_EQ(Count(out, " drift " + MacText(c0.mac)), 1) << out;
    EXPECT_NE(out.find(" keep " + MacText(c0.mac) + " verified"), std::string::npos) << out;
    const CameraRecord& now = segment.Simulator().GetSegment().cameras[0].record;
    EXPECT_EQ(FormatIPv4(now.ip), "10.9.0.11");
    EXPECT_STREQ(now.cameraName, "Gate");
    // The other cameras were never sent anything.
    EXPECT_EQ(SetsSent(segment), 1);
    // Compares the whole record byte by byte, so a change to any field of the neighbouring camera
    // would show.
    EXPECT_EQ(std::memcmp(&segment.Simulator().GetSegment().cameras[1].record, &cameras.cameras[1].record,
                          sizeof(CameraRecord)),
              0);

    // The history tells it: the drift, then the outcome of putting it back.
    FakeRun history(segment);
    // Read after watch has returned, from the same database. With --no-header the first line is
    // already an event, and the rows come in the order in which things happened.
    ASSERT_EQ(history.Run({"history", MacText(c0.mac), "--db", db, "--format", "csv", "--no-header"}), 0)
        << history.err.str();
    std::vector<std::string> lines = Lines(history.out.str());
    ASSERT_EQ(lines.size(), 3u) << history.out.str();
    EXPECT_NE(lines[0].find(",appeared,"), std::string::npos) << lines[0];
    EXPECT_NE(lines[1].find(",drift,"), std::string::npos) << lines[1];
    EXPECT_NE(lines[1].find("(wanted 10.9.0.11)"), std::string::npos) << lines[1];
    EXPECT_NE(lines[2].find(",keep,"), std::string::npos) << lines[2];
    EXPECT_NE(lines[2].find("verified"), std::string::npos) << lines[2];
}

// Both ways of learning that an address is taken must stop the repair: another camera's discovery
// reply, and a host that answers ARP. The second needs the probe, so --no-probe must not be added
// to this run.
TEST(WatchKeep, AHeldAddressIsAConflictAndNothingIsSent)
{
    SimSegment cameras = TestSegment(3);
    const CameraRecord c0 = cameras.cameras[0].record;
    const std::string held = FormatIPv4(cameras.cameras[1].record.ip);
    struct Case {
        const char* pszName;
        std::string ip;
        bool bArpHost;
    };
    for (const Case& c : std::vector<Case>{{"held by a camera heard", held, false},
                                           {"held by a host answering ARP", "10.9.0.50", true}}) {
        // A new segment for each case, so the ARP host and the count of frames sent do not carry
        // over from one to the next.
        CFakeSegment segment(cameras, SimBehaviour());
        const unsigned char hostMac[6] = {0x02, 0x99, 0, 0, 0, 0x50};
        if (c.bArpHost)
            segment.AddArpHost("10.9.0.50", hostMac);
        const std::string plan = TempFile("keep-held.csv", std::string(HEADER) + PlannedLine(c0, c.ip, "Gate"));
        std::string out = Watch(segment, {"--keep", plan},
                                [](const std::string& o) { return o.find(" conflict ") != std::string::npos; });
        EXPECT_NE(out.find(" conflict " + MacText(c0.mac) + " ip=" + c.ip + " is held by"), std::string::npos)
            << c.pszName << "\n"
            << out;
        EXPECT_EQ(SetsSent(segment), 0) << c.pszName;
    }
}

TEST(WatchKeep, DryRunNamesTheDriftAndSendsNothing)
{
    SimSegment cameras = TestSegment(2);
    const CameraRecord c0 = cameras.cameras[0].record;
    CFakeSegment segment(cameras, SimBehaviour());
    const std::string plan = TempFile("keep-dry.csv", std::string(HEADER) + PlannedLine(c0, "10.9.0.11", "Gate"));
    std::string out = Watch(segment, {"--keep", plan, "--dry-run", "--format", "json"},
                            [](const std::string& o) { return o.find("dry run") != std::string::npos; });
    EXPECT_NE(out.find("\"event\":\"drift\""), std::string::npos) << out;
    EXPECT_NE(out.find("\"detail\":\"not sent (dry run): would send line 2\""), std::string::npos) << out;
    EXPECT_EQ(SetsSent(segment), 0);
    EXPECT_EQ(segment.SentArp(), 0);

    // Without --keep there is nothing that could be sent, so --dry-run is refused as a usage error
    // with exit code 2.
    FakeRun alone(segment);
    EXPECT_EQ(alone.Run({"watch", "--dry-run"}), 2);
    EXPECT_NE(alone.err.str().find("--dry-run goes with --keep"), std::string::npos) << alone.err.str();
}
