// Cameras that fall short of a set: a restart delay, ignored sets and sets
// taken only in part.
#include "commandline.h"
#include "segmentgenerator.h"
#include "simtestutil.h"

#include <gtest/gtest.h>

namespace {

// The flags put one camera's MAC into the quirk sets and say which parts of a set it should then
// take. The parameterised test sends such a camera one set, expects an acknowledgement in every
// row and compares its record before and after. The restart test steps an injected clock instead,
// and the option test checks that the same quirks can be given on the command line.
struct QuirkCase {
    const char* pszName;
    bool bIgnore;
    bool bPartial;
    bool bAddressTaken;
    bool bNameTaken;
};

class SetQuirkCases : public ::testing::TestWithParam<QuirkCase> {};

TEST_P(SetQuirkCases, TakeWhatTheirKindTakesAndAlwaysAcknowledge)
{
    const QuirkCase& c = GetParam();
    SimSegment segment;
    GenerateSegment(3, 5, &segment);
    SimBehaviour behaviour;
    // A copy by value, so it still holds the old address and name after the set has been handled.
    const CameraRecord before = segment.cameras[1].record;
    if (c.bIgnore)
        behaviour.quirks.ignoreSets.insert(MacKey(before.mac));
    if (c.bPartial)
        behaviour.quirks.partialSets.insert(MacKey(before.mac));
    CCameraSimulator simulator(segment, behaviour);

    CameraRecord wanted = before;
    // Flipping one bit gives an address that differs from the old one whatever that was: 10
    // becomes 74, and 74 becomes 10.
    wanted.ip[3] = static_cast<unsigned char>(before.ip[3] ^ 0x40);
    PutText(wanted.cameraName, sizeof(wanted.cameraName), "Quirk test");
    wanted.interfaceType = INTERFACE_ETHERNET;
    wanted.addressMode = ADDRESS_MANUAL;
    FrameResult result = Handle(simulator, SetNetworkRequest(wanted));
    // The ignored row expects a reply as well, so an acknowledgement does not prove that a set was
    // taken. The assert also keeps the next line from indexing an empty list.
    ASSERT_EQ(result.replies.size(), 1u) << c.pszName;
    EXPECT_EQ(result.replies[0][OPCODE_OFFSET], OP_SET_REPLY);

    const CameraRecord& after = simulator.GetSegment().cameras[1].record;
    EXPECT_EQ(std::memcmp(after.ip, c.bAddressTaken ? wanted.ip : before.ip, 4), 0) << c.pszName;
    EXPECT_STREQ(after.cameraName, c.bNameTaken ? "Quirk test" : before.cameraName) << c.pszName;
    // A set taken in part counts as applied, an ignored one does not.
    EXPECT_EQ(simulator.GetAppliedSets(), c.bIgnore ? 0 : 1) << c.pszName;
}

INSTANTIATE_TEST_SUITE_P(Quirks, SetQuirkCases,
                         ::testing::Values(QuirkCase{"full", false, false, true, true},
                                           QuirkCase{"ignored", true, false, false, false},
                                           QuirkCase{"addresses only", false, true, true, false}));

TEST(RestartDelay, CameraIsSilentUntilTheDelayHasPassedThenAnswersWithTheNewValues)
{
    SimSegment segment;
    GenerateSegment(4, 9, &segment);
    SimBehaviour behaviour;
    behaviour.quirks.nRestartMs = 5000;
    CCameraSimulator simulator(segment, behaviour);
    long long now = 1000;
    // The lambda reads now by reference, so assigning to now moves the simulator's time without
    // sleeping.
    simulator.SetClock([&now]() { return now; });

    CameraRecord wanted = segment.cameras[2].record;
    wanted.ip[3] = static_cast<unsigned char>(wanted.ip[3] ^ 0x40);
    wanted.interfaceType = INTERFACE_ETHERNET;
    wanted.addressMode = ADDRESS_DHCP;
    // The set arrives at 1000 with a delay of 5000, so the camera is silent up to 5999 and answers
    // again at 6000.
    ASSERT_EQ(Handle(simulator, SetNetworkRequest(wanted)).replies.size(), 1u);

    // While restarting: three cameras answer, and a second set is not taken.
    for (long long t : {1000LL, 5999LL}) {
        now = t;
        FrameResult discovery = Handle(simulator, DiscoveryRequest());
        ASSERT_EQ(discovery.replies.size(), 3u) << t;
        // Bytes 6 to 11 hold the Ethernet source address, so this shows that the missing reply is
        // the restarted camera's and not a neighbour's.
        for (const Frame& reply : discovery.replies)
            EXPECT_NE(std::memcmp(reply.data() + 6, wanted.mac, 6), 0) << t;
    }
    // This request carries the old values. Had it been taken, the address check after the restart
    // would find the old address.
    EXPECT_TRUE(Handle(simulator, SetNetworkRequest(segment.cameras[2].record)).replies.empty());

    now = 6000;
    FrameResult discovery = Handle(simulator, DiscoveryRequest());
    ASSERT_EQ(discovery.replies.size(), 4u);
    CameraRecord reported;
    // Replies come in camera order, so index 2 is the restarted camera again.
    ParseDiscoveryReply(static_cast<int>(discovery.replies[2].size()), discovery.replies[2].data(), &reported);
    EXPECT_EQ(std::memcmp(reported.ip, wanted.ip, 4), 0);
    EXPECT_EQ(reported.currentStatus, STATUS_ETHERNET_DHCP);
}

TEST(QuirkOptions, AreReadFromTheCommandLine)
{
    const char* argv[] = {"camsim", "--iface", "x", "--restart-ms", "2500", "--ignore-sets",
                          "02:4b:00:00:00:01,02:4B:00:00:00:02", "--partial-sets", "02:4b:00:00:00:03"};
    SimConfig config;
    std::string error;
    ASSERT_TRUE(ParseCommandLine(9, argv, &config, &error)) << error;
    EXPECT_EQ(config.quirks.nRestartMs, 2500);
    EXPECT_EQ(config.quirks.ignoreSets.size(), 2u);
    const unsigned char third[6] = {0x02, 0x4b, 0, 0, 0, 3};
    EXPECT_EQ(config.quirks.HandlingOf(third), SET_ADDRESSES_ONLY);

    // One malformed entry fails the whole list although the first entry is good, and the error
    // quotes the faulty text.
    const char* bad[] = {"camsim", "--iface", "x", "--ignore-sets", "02:4b:00:00:00:01,nonsense"};
    EXPECT_FALSE(ParseCommandLine(5, bad, &config, &error));
    EXPECT_NE(error.find("nonsense"), std::string::npos);
}

}  // namespace
