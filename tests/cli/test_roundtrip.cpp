// A listing goes back as a plan: `list --format csv` and `apply` of what it
// printed, on a site as it is found (a camera heard at two addresses, two
// cameras on one factory address). Rows that repeat what their camera
// reports are no part of the plan; what a row changes is sent, and a plan
// that asks for a real conflict is still refused.
#include "fakesegment.h"
#include "testfiles.h"

#include "recordtexts.h"
#include "statustable.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Camera 0 is heard at two addresses, cameras 1 and 2 share one.
SimSegment OrdinarySite()
{
    SimSegment cameras = TestSegment(5);
    AssignChangedAddresses(&cameras, 1);
    std::memcpy(cameras.cameras[2].record.ip, cameras.cameras[1].record.ip, 4);
    return cameras;
}

// The listing's rows (after the header) of a MAC, in order.
std::vector<size_t> RowsOf(const std::vector<std::string>& rows, const CameraRecord& camera)
{
    std::vector<size_t> found;
    for (size_t i = 1; i < rows.size(); ++i) {
        if (rows[i].compare(0, 17, FormatMacColons(camera.mac)) == 0)
            found.push_back(i);
    }
    return found;
}

// The port cell is the one before the conflict cell, the last; the ip cell
// follows the MAC. Neither holds a comma.
void SetPort(std::string* pRow, const char* pszPort)
{
    size_t nConflict = pRow->rfind(',');
    size_t nPort = pRow->rfind(',', nConflict - 1);
    pRow->replace(nPort + 1, nConflict - nPort - 1, pszPort);
}

void SetIp(std::string* pRow, const char* pszIp)
{
    size_t nStart = pRow->find(',') + 1;
    pRow->replace(nStart, pRow->find(',', nStart) - nStart, pszIp);
}

struct RoundTripCase {
    const char* pszName;
    std::function<void(const SimSegment&, std::vector<std::string>*)> edit;
    int nExit;
    int nSets;            // sets the cameras applied
    const char* pszSaid;  // on standard error
    std::vector<int> changedPorts;  // cameras whose port became 8123
};

class RoundTrip : public ::testing::TestWithParam<RoundTripCase> {};

TEST_P(RoundTrip, AListingGoesBackAsAPlan)
{
    const RoundTripCase& c = GetParam();
    SimSegment cameras = OrdinarySite();
    CFakeSegment segment(cameras, SimBehaviour());
    FakeRun run(segment);
    ASSERT_EQ(run.Run({"list", "--wait", "200", "--format", "csv"}), 0) << run.err.str();
    std::vector<std::string> rows = Lines(run.out.str());
    ASSERT_EQ(rows.size(), 7u) << run.out.str();  // header, 5 cameras, one of them twice
    ASSERT_EQ(RowsOf(rows, cameras.cameras[0].record).size(), 2u);
    c.edit(cameras, &rows);
    std::string text;
    for (const std::string& row : rows)
        text += row + "\n";
    std::string plan = TempFile("roundtrip.csv", text);
    size_t nSentBefore = segment.Sent().size();
    int nArpBefore = segment.SentArp();
    // The site has PPPoE cameras: their rows need the password at hand.
    std::string password = TempFile("roundtrip.secret", "pppoe-secret\n");
    EXPECT_EQ(run.Run({"apply", plan, "--wait", "200", "--timeout", "2", "--pppoe-password-file", password}), c.nExit)
        << run.err.str() << text;
    EXPECT_NE(run.err.str().find(c.pszSaid), std::string::npos) << run.err.str();
    EXPECT_EQ(segment.Simulator().GetAppliedSets(), c.nSets) << run.err.str();
    if (c.nSets == 0) {
        // One discovery and nothing else: no probe, no set.
        EXPECT_EQ(segment.Sent().size() - nSentBefore, 1u);
        EXPECT_EQ(segment.SentArp(), nArpBefore);
    }
    const SimSegment& now = segment.Simulator().GetSegment();
    for (size_t i = 0; i < now.cameras.size(); ++i) {
        bool bChanged = std::find(c.changedPorts.begin(), c.changedPorts.end(), int(i)) != c.changedPorts.end();
        EXPECT_EQ(now.cameras[i].record.port1, bChanged ? 8123 : cameras.cameras[i].record.port1) << "camera " << i;
        EXPECT_EQ(std::memcmp(now.cameras[i].record.ip, cameras.cameras[i].record.ip, 4), 0) << "camera " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Apply, RoundTrip,
    ::testing::Values(
        RoundTripCase{"Unchanged", [](const SimSegment&, std::vector<std::string>*) {}, 0, 0,
                      "every line repeats what its camera reports; nothing to send", {}},
        RoundTripCase{"OneRowChanged",
                      [](const SimSegment& s, std::vector<std::string>* p) {
                          SetPort(&(*p)[RowsOf(*p, s.cameras[3].record)[0]], "8123");
                      },
                      0, 1, "5 line(s) repeat what their camera reports and are left out", {3}},
        // The row keeps the address it shares with camera 2: that is no
        // new conflict of the plan's.
        RoundTripCase{"ARowOnASharedAddressChanged",
                      [](const SimSegment& s, std::vector<std::string>* p) {
                          SetPort(&(*p)[RowsOf(*p, s.cameras[1].record)[0]], "8123");
                      },
                      0, 1, "5 line(s) repeat", {1}},
        // The camera's row at its first address changes; the other only repeats.
        RoundTripCase{"OneOfTwoRowsOfACameraChanged",
                      [](const SimSegment& s, std::vector<std::string>* p) {
                          SetPort(&(*p)[RowsOf(*p, s.cameras[0].record)[0]], "8123");
                      },
                      0, 1, "5 line(s) repeat", {0}},
        RoundTripCase{"BothRowsOfACameraChanged",
                      [](const SimSegment& s, std::vector<std::string>* p) {
                          std::vector<size_t> twice = RowsOf(*p, s.cameras[0].record);
                          SetPort(&(*p)[twice[0]], "8123");
                          SetPort(&(*p)[twice[1]], "8123");
                      },
                      2, 0, "is also planned on line", {}},
        RoundTripCase{"TwoCamerasOntoOneNewAddress",
                      [](const SimSegment& s, std::vector<std::string>* p) {
                          SetIp(&(*p)[RowsOf(*p, s.cameras[3].record)[0]], "10.77.0.5");
                          SetIp(&(*p)[RowsOf(*p, s.cameras[4].record)[0]], "10.77.0.5");
                      },
                      2, 0, "address conflict(s); nothing was sent", {}},
        RoundTripCase{"OntoAnAddressAnUnchangedCameraHolds",
                      [](const SimSegment& s, std::vector<std::string>* p) {
                          SetIp(&(*p)[RowsOf(*p, s.cameras[3].record)[0]], FormatIPv4(s.cameras[4].record.ip).c_str());
                      },
                      2, 0, "address conflict(s); nothing was sent", {}}),
    [](const ::testing::TestParamInfo<RoundTripCase>& info) { return std::string(info.param.pszName); });

// A listing of a site with PPPoE cameras, applied back from standard input
// with no password given: the password is asked for only when a row that
// still goes out is a pppoe row, once, after discovery.
TEST(RoundTripPassword, IsAskedOnlyForAChangedPppoeRowAndOnce)
{
    SimSegment cameras = OrdinarySite();
    int nPppoe = -1, nOther = -1;
    for (int i = 0; i < static_cast<int>(cameras.cameras.size()); ++i) {
        bool bPppoe = AddressModeOfStatus(cameras.cameras[i].record.currentStatus) == ADDRESS_PPPOE;
        (bPppoe ? nPppoe : nOther) = i;
    }
    ASSERT_GE(nPppoe, 0);
    ASSERT_GE(nOther, 0);
    CFakeSegment segment(cameras, SimBehaviour());
    FakeRun run(segment);
    std::vector<std::string> prompts;
    run.env.promptHidden = [&prompts](const char* pszPrompt, std::string* pLine) {
        prompts.push_back(pszPrompt);
        *pLine = "typed-secret";
        return PROMPT_READ;
    };
    size_t nSentBefore = 0;
    // The site as it is now, listed, edited and applied back.
    auto applyBack = [&](const std::function<void(std::vector<std::string>*)>& edit) {
        EXPECT_EQ(run.Run({"list", "--wait", "200", "--format", "csv"}), 0) << run.err.str();
        std::vector<std::string> rows = Lines(run.out.str());
        nSentBefore = segment.Sent().size();
        edit(&rows);
        std::string text;
        for (const std::string& row : rows)
            text += row + "\n";
        std::istringstream in(text);
        run.env.pIn = &in;
        prompts.clear();
        return run.Run({"apply", "-", "--wait", "200", "--timeout", "2"});
    };

    EXPECT_EQ(applyBack([](std::vector<std::string>*) {}), 0) << run.err.str();
    EXPECT_TRUE(prompts.empty());
    EXPECT_EQ(segment.Sent().size() - nSentBefore, 1u);  // the discovery, nothing else
    EXPECT_EQ(segment.Simulator().GetAppliedSets(), 0);

    // A row of a camera without PPPoE changed: still nothing to ask.
    EXPECT_EQ(applyBack([&](std::vector<std::string>* p) {
                  SetPort(&(*p)[RowsOf(*p, cameras.cameras[nOther].record)[0]], "8123");
              }),
              0)
        << run.err.str();
    EXPECT_TRUE(prompts.empty());
    EXPECT_EQ(segment.Simulator().GetAppliedSets(), 1);

    EXPECT_EQ(applyBack([&](std::vector<std::string>* p) {
                  SetPort(&(*p)[RowsOf(*p, cameras.cameras[nPppoe].record)[0]], "8123");
              }),
              0)
        << run.err.str();
    EXPECT_EQ(prompts, std::vector<std::string>{"PPPoE password: "});
    EXPECT_EQ(segment.Simulator().GetAppliedSets(), 2);
    const CameraRecord& after = segment.Simulator().GetSegment().cameras[static_cast<size_t>(nPppoe)].record;
    EXPECT_EQ(after.port1, 8123);
    EXPECT_STREQ(after.password, "typed-secret");
    EXPECT_EQ((run.out.str() + run.err.str()).find("typed-secret"), std::string::npos);
}

}  // namespace
