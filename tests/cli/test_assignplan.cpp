// assign's plan-probe-replan loop on its own, its probes asked over a fake
// segment where other hosts answer ARP: which addresses the cameras end up
// with, what answered, how many rounds went out, and how a failing or
// stopped link or one without ARP ends it.
#include "assignplan.h"
#include "arpframes.h"
#include "fakesegment.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <vector>

// The engine's names this file uses.
using kestrova::cli::ArpHolders;
using kestrova::cli::ArpProbeSettings;
using kestrova::cli::ArpProbeStatus;
using kestrova::cli::AssignPlan;
using kestrova::cli::AssignProbe;
using kestrova::cli::AssignRequest;
using kestrova::cli::HeldAddress;
using kestrova::cli::PlanAroundArpHolders;
using kestrova::cli::ProbeAddresses;

namespace {

const unsigned char PRINTER[6] = {0x00, 0x80, 0x77, 0x10, 0x20, 0x30};
const unsigned char LAPTOP[6] = {0x3c, 0x22, 0xfb, 0x01, 0x02, 0x03};
const uint64_t PRINTER_KEY = 0x008077102030ull;
const uint64_t LAPTOP_KEY = 0x3c22fb010203ull;
const std::vector<uint64_t> CAMERAS = {0x024B0000000Aull, 0x024B0000000Bull, 0x024B0000000Cull};

uint32_t A(unsigned a, unsigned b, unsigned c, unsigned d)
{
    return (a << 24) | (b << 16) | (c << 8) | d;
}

AssignRequest Range(unsigned nFirst, unsigned nLast)
{
    AssignRequest request;
    request.first = A(10, 9, 0, nFirst);
    request.last = A(10, 9, 0, nLast);
    request.mask = A(255, 255, 255, 0);
    request.gateway = A(10, 9, 0, 1);
    request.ownAddresses = {A(10, 9, 0, 2)};
    return request;
}

// A segment without cameras (the loop asks only ARP), its probes as the
// program's, its waits by the segment's clock; every round is counted.
struct ProbedSegment {
    CFakeSegment segment{TestSegment(0), SimBehaviour()};
    std::unique_ptr<ILink> link;
    std::vector<std::vector<uint32_t>> rounds;
    std::function<bool()> stopped;

    ProbedSegment() : link(segment.OpenLink()) {}

    AssignProbe Probe()
    {
        return [this](const std::vector<uint32_t>& addresses, ArpHolders* pHolders) {
            rounds.push_back(addresses);
            ArpProbeSettings settings;
            settings.now = [this]() { return segment.Now(); };
            settings.nGapMs = 10;
            settings.nLastWaitMs = 20;
            return ProbeAddresses(*link, FAKE_ADAPTER_MAC, addresses, settings, stopped, pHolders);
        };
    }
};

TEST(AssignPlanLoop, NothingAnswersOneRoundProbesThePlanAndItsSparesAndThePlanStands)
{
    ProbedSegment s;
    AssignPlan plan = PlanAroundArpHolders(Range(10, 60), {}, CAMERAS, s.Probe());
    ASSERT_EQ(plan.end, kestrova::cli::ASSIGN_PLANNED);
    EXPECT_EQ(plan.addresses, (std::vector<uint32_t>{A(10, 9, 0, 10), A(10, 9, 0, 11), A(10, 9, 0, 12)}));
    EXPECT_TRUE(plan.bProbed);
    EXPECT_TRUE(plan.answered.empty());
    ASSERT_EQ(s.rounds.size(), 1u);
    // The plan's three and four spares after it.
    EXPECT_EQ(s.rounds[0], (std::vector<uint32_t>{A(10, 9, 0, 10), A(10, 9, 0, 11), A(10, 9, 0, 12), A(10, 9, 0, 13),
                                                  A(10, 9, 0, 14), A(10, 9, 0, 15), A(10, 9, 0, 16)}));
}

TEST(AssignPlanLoop, AHeldPlannedAddressMovesTheCamerasOntoSparesAlreadyHeardWithoutAnotherRound)
{
    ProbedSegment s;
    s.segment.AddArpHost("10.9.0.11", PRINTER);
    s.segment.AddArpHost("10.9.0.14", LAPTOP);  // a spare: never planned after this
    AssignPlan plan = PlanAroundArpHolders(Range(10, 60), {}, CAMERAS, s.Probe());
    ASSERT_EQ(plan.end, kestrova::cli::ASSIGN_PLANNED);
    EXPECT_EQ(plan.addresses, (std::vector<uint32_t>{A(10, 9, 0, 10), A(10, 9, 0, 12), A(10, 9, 0, 13)}));
    EXPECT_EQ(plan.answered, (std::map<uint32_t, std::vector<uint64_t>>{{A(10, 9, 0, 11), {PRINTER_KEY}},
                                                                       {A(10, 9, 0, 14), {LAPTOP_KEY}}}));
    // 10.9.0.12 and .13 were probed as spares: the new plan needs no round of its own.
    EXPECT_EQ(s.rounds.size(), 1u);
}

TEST(AssignPlanLoop, APlanMovedBeyondTheSparesProbesOnlyItsNewAddresses)
{
    ProbedSegment s;
    // The whole first round answers: the plan moves past every spare.
    for (const char* pszAddress : {"10.9.0.10", "10.9.0.11", "10.9.0.12", "10.9.0.13", "10.9.0.14", "10.9.0.15",
                                   "10.9.0.16", "10.9.0.18"})
        s.segment.AddArpHost(pszAddress, PRINTER);
    AssignPlan plan = PlanAroundArpHolders(Range(10, 60), {}, CAMERAS, s.Probe());
    ASSERT_EQ(plan.end, kestrova::cli::ASSIGN_PLANNED);
    // Round two asked 17 to 19 and found 18 held; round three asks 20 alone.
    EXPECT_EQ(plan.addresses, (std::vector<uint32_t>{A(10, 9, 0, 17), A(10, 9, 0, 19), A(10, 9, 0, 20)}));
    ASSERT_EQ(s.rounds.size(), 3u);
    EXPECT_EQ(s.rounds[1], (std::vector<uint32_t>{A(10, 9, 0, 17), A(10, 9, 0, 18), A(10, 9, 0, 19)}));
    EXPECT_EQ(s.rounds[2], (std::vector<uint32_t>{A(10, 9, 0, 20)}));
    EXPECT_EQ(plan.answered.size(), 8u);
}

TEST(AssignPlanLoop, ACameraAnsweringForTheAddressItIsPlannedOnKeepsIt)
{
    ProbedSegment s;
    const unsigned char camera[6] = {0x02, 0x4B, 0x00, 0x00, 0x00, 0x0A};
    s.segment.AddArpHost("10.9.0.10", camera);
    std::vector<HeldAddress> held = {HeldAddress{CAMERAS[0], A(10, 9, 0, 10)}};
    AssignPlan plan = PlanAroundArpHolders(Range(10, 60), held, CAMERAS, s.Probe());
    ASSERT_EQ(plan.end, kestrova::cli::ASSIGN_PLANNED);
    EXPECT_EQ(plan.addresses[0], A(10, 9, 0, 10));
    EXPECT_TRUE(plan.answered.empty());
}

TEST(AssignPlanLoop, ARangeThatRunsOutAroundHoldersSaysThoseThatAnswerArp)
{
    ProbedSegment s;
    s.segment.AddArpHost("10.9.0.11", PRINTER);
    AssignPlan plan = PlanAroundArpHolders(Range(10, 12), {}, CAMERAS, s.Probe());
    ASSERT_EQ(plan.end, kestrova::cli::ASSIGN_RANGE_SHORT);
    EXPECT_NE(plan.error.find("too few free addresses"), std::string::npos) << plan.error;
    EXPECT_NE(plan.error.find(" (and those that answer ARP)"), std::string::npos) << plan.error;
    EXPECT_TRUE(plan.addresses.empty());

    // Too small before any probe: nothing goes out, and ARP is not blamed.
    ProbedSegment t;
    plan = PlanAroundArpHolders(Range(10, 11), {}, CAMERAS, t.Probe());
    ASSERT_EQ(plan.end, kestrova::cli::ASSIGN_RANGE_SHORT);
    EXPECT_EQ(plan.error.find("answer ARP"), std::string::npos) << plan.error;
    EXPECT_EQ(t.segment.SentArp(), 0);
}

TEST(AssignPlanLoop, WithoutAProbeTheFirstPlanStandsAndNoArpLeaves)
{
    ProbedSegment s;
    s.segment.AddArpHost("10.9.0.11", PRINTER);
    AssignPlan plan = PlanAroundArpHolders(Range(10, 60), {}, CAMERAS, AssignProbe());
    ASSERT_EQ(plan.end, kestrova::cli::ASSIGN_PLANNED);
    EXPECT_EQ(plan.addresses[1], A(10, 9, 0, 11));
    EXPECT_FALSE(plan.bProbed);
    EXPECT_EQ(s.segment.SentArp(), 0);
}

TEST(AssignPlanLoop, ALinkWithoutArpLeavesThePlanUnprobed)
{
    ProbedSegment s;
    s.segment.bArpCarried = false;
    AssignPlan plan = PlanAroundArpHolders(Range(10, 60), {}, CAMERAS, s.Probe());
    ASSERT_EQ(plan.end, kestrova::cli::ASSIGN_PLANNED);
    EXPECT_EQ(plan.addresses.size(), 3u);
    EXPECT_FALSE(plan.bProbed);
    EXPECT_EQ(s.rounds.size(), 1u);
}

TEST(AssignPlanLoop, AFailingLinkAndAStopEndTheLoopWithoutAPlan)
{
    ProbedSegment failing;
    failing.segment.AddArpHost("10.9.0.10", PRINTER);
    failing.segment.nFailSendAt = 2;  // during the first round
    EXPECT_EQ(PlanAroundArpHolders(Range(10, 60), {}, CAMERAS, failing.Probe()).end,
              kestrova::cli::ASSIGN_LINK_FAILED);

    ProbedSegment stopped;
    stopped.segment.AddArpHost("10.9.0.10", PRINTER);
    stopped.stopped = [&stopped]() { return stopped.segment.SentArp() >= 3; };
    AssignPlan plan = PlanAroundArpHolders(Range(10, 60), {}, CAMERAS, stopped.Probe());
    EXPECT_EQ(plan.end, kestrova::cli::ASSIGN_STOPPED);
    EXPECT_EQ(stopped.rounds.size(), 1u);
}

}  // namespace
