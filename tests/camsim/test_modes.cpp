// The robustness modes: duplicates, changed addresses, malformed frames, flood.
#include "extraframes.h"
#include "scannermodel.h"
#include "segmentgenerator.h"
#include "simtestutil.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

namespace {

// Runs the simulator with duplicates, changed addresses, malformed frames or flood and examines
// the frames it returns. Generated uses a fixed seed, so simulators built from equal counts
// describe the same cameras and their bursts can be compared. Many bursts also pass through
// CScannerModel, which shows what a scanner would list: a repeated reply merges, a second address
// adds an entry, and malformed or flood frames add nothing. IsFlood and Without strip the flood,
// so that the remaining replies can be compared in order.
SimSegment Generated(int nCount)
{
    SimSegment segment;
    GenerateSegment(nCount, 11, &segment);
    return segment;
}

// The length test comes first because the type is in bytes 12 and 13, which a shorter frame may
// not have.
bool IsFlood(const Frame& frame)
{
    return frame.size() >= 14 && frame[12] == FLOOD_ETHERTYPE_0 && frame[13] == FLOOD_ETHERTYPE_1;
}

// Drops the frames for which bDrop returns true and keeps the rest in their order, which the
// comparison with a plain burst relies on.
std::vector<Frame> Without(const std::vector<Frame>& frames, bool (*bDrop)(const Frame&))
{
    std::vector<Frame> kept;
    for (const Frame& frame : frames) {
        if (!bDrop(frame))
            kept.push_back(frame);
    }
    return kept;
}

TEST(Duplicates, EveryReplyIsSentTwiceInARow)
{
    SimSegment segment = Generated(9);
    SimBehaviour behaviour;
    behaviour.bDuplicates = true;
    CCameraSimulator simulator(segment, behaviour);
    std::vector<Frame> replies = Handle(simulator, DiscoveryRequest()).replies;
    ASSERT_EQ(18u, replies.size());
    CScannerModel scanner(PHASE_DISCOVERY);
    // Replies i and i + 1 belong to camera i / 2, so indexes 4 and 5 are the two copies for camera
    // 2.
    for (size_t i = 0; i < replies.size(); i += 2) {
        EXPECT_EQ(replies[i], replies[i + 1]);
        EXPECT_EQ(BuildDiscoveryReply(segment.cameras[i / 2], HOST_MAC), replies[i]);
        scanner.Feed(replies[i]);
        scanner.Feed(replies[i + 1]);
    }
    EXPECT_EQ(9u, scanner.Cameras().size());
    // Both copies pass the filter and are counted, 18 in all; it is the merge that reduces them to
    // nine cameras.
    EXPECT_EQ(18, scanner.Accepted());

    std::vector<Frame> lists = Handle(simulator, AccessPointScanRequest()).replies;
    ASSERT_EQ(0u, lists.size() % 2);
    for (size_t i = 0; i < lists.size(); i += 2)
        EXPECT_EQ(lists[i], lists[i + 1]);

    CameraRecord request = segment.cameras[3].record;
    request.interfaceType = 1;
    request.addressMode = 2;
    // Doubling also applies to a setting request, where one reply becomes two.
    EXPECT_EQ(2u, Handle(simulator, SetNetworkRequest(request)).replies.size());
}

TEST(ChangedAddress, SecondRepliesFollowTheBurstWithTheSameMacAndAnotherIp)
{
    SimSegment segment = Generated(10);
    EXPECT_EQ(3, AssignChangedAddresses(&segment, 3));
    CCameraSimulator simulator(segment, SimBehaviour());
    std::vector<Frame> replies = Handle(simulator, DiscoveryRequest()).replies;
    ASSERT_EQ(13u, replies.size());
    for (int k = 0; k < 3; ++k) {
        // The ten normal replies take indexes 0 to 9, so the second replies start at 10, in camera
        // order.
        const Frame& second = replies[static_cast<size_t>(10 + k)];
        const CameraRecord& camera = segment.cameras[static_cast<size_t>(k)].record;
        // In the reply the sender's MAC starts at byte 6 and the camera's address at byte 18,
        // right after the opcode, which puts the last octet at byte 21.
        EXPECT_TRUE(SameMac(camera.mac, &second[6]));
        EXPECT_NE(0, std::memcmp(camera.ip, &second[18], 4));
        // The second address differs in the top bit of the last octet: 5 becomes 133, and 133
        // becomes 5.
        EXPECT_EQ(camera.ip[3] ^ 0x80, second[21]);
    }
    CScannerModel scanner(PHASE_DISCOVERY);
    for (const Frame& frame : replies)
        scanner.Feed(frame);
    // The merge treats the same MAC with another address as a separate camera, so ten cameras with
    // three second replies give 13 entries.
    EXPECT_EQ(13u, scanner.Cameras().size());
}

TEST(ChangedAddress, CountIsCappedAndExistingOnesAreKept)
{
    SimSegment segment = Generated(4);
    segment.cameras[1].hasAltIp = true;
    segment.cameras[1].altIp[0] = 1;
    // Ten are requested, but one of the four cameras already has a second address, so only three
    // can be assigned and the return value says so.
    EXPECT_EQ(3, AssignChangedAddresses(&segment, 10));
    EXPECT_EQ(1, segment.cameras[1].altIp[0]);
    for (const SimCamera& camera : segment.cameras)
        EXPECT_TRUE(camera.hasAltIp);
}

// Holds two simulators over the same segment, one of them with malformed frames. Whatever differs
// between their bursts comes from those frames.
class Malformed : public ::testing::Test {
protected:
    Malformed() : m_segment(Generated(14))
    {
        SimBehaviour behaviour;
        behaviour.bMalformed = true;
        m_pSimulator.reset(new CCameraSimulator(m_segment, behaviour));
        m_pPlain.reset(new CCameraSimulator(m_segment, SimBehaviour()));
    }

    // Declared first, so the segment exists before the simulators are built from it and outlives
    // them.
    SimSegment m_segment;
    std::unique_ptr<CCameraSimulator> m_pSimulator;
    std::unique_ptr<CCameraSimulator> m_pPlain;
};

TEST_F(Malformed, DiscoveryBurstStillListsExactlyTheValidCamerasInOrder)
{
    std::vector<Frame> frames = Handle(*m_pSimulator, DiscoveryRequest()).replies;
    std::vector<Frame> valid = Handle(*m_pPlain, DiscoveryRequest()).replies;
    ASSERT_GT(frames.size(), valid.size());
    // The burst opens with a valid reply, so malformed frames come after it and do not lead.
    EXPECT_EQ(valid[0], frames[0]);

    CScannerModel scanner(PHASE_DISCOVERY);
    for (const Frame& frame : frames)
        scanner.Feed(frame);
    std::vector<CameraRecord> listed = scanner.Cameras();
    ASSERT_EQ(m_segment.cameras.size(), listed.size());
    // Comparing index by index proves the order as well as the content; a malformed frame that was
    // merged would shift or change an entry.
    for (size_t i = 0; i < listed.size(); ++i)
        EXPECT_EQ("", RecordDifference(m_segment.cameras[i].record, listed[i]));
    EXPECT_TRUE(scanner.AccessPoints().empty());
}

TEST_F(Malformed, EveryKindIsPresent)
{
    std::vector<Frame> frames = Handle(*m_pSimulator, DiscoveryRequest()).replies;
    bool bHeaderOnly = false, bNoOpcode = false, bOverrun = false, bOversized = false, bWrongType = false;
    int nUnknown = 0;
    for (const Frame& frame : frames) {
        int n = static_cast<int>(frame.size());
        // Fourteen bytes are a bare Ethernet header, and 17 end just before the opcode.
        bHeaderOnly |= n == 14;
        bNoOpcode |= n == 17;
        bOversized |= n == MAX_ETHERNET_FRAME;
        bWrongType |= n >= 14 && frame[12] == 0x23 && frame[13] != 0x2A;
        // Byte 18 states the number of entries in a list, so the frame must be longer than 18
        // bytes before it is read. The list overruns when it states more entries than its length
        // can hold.
        if (n > 18 && frame[17] == OP_AP_LIST)
            bOverrun |= frame[18] > AccessPointEntryCount(n, frame.data());
        // An opcode counts as unknown when the frame has the right type but neither phase accepts
        // it.
        if (IsProtocolFrame(n, frame.data()) && n > 17 && !IsAcceptedInPhase(PHASE_DISCOVERY, frame[17]) &&
            !IsAcceptedInPhase(PHASE_CONFIG, frame[17]))
            ++nUnknown;
    }
    EXPECT_TRUE(bHeaderOnly);
    EXPECT_TRUE(bNoOpcode);
    EXPECT_TRUE(bOverrun);
    EXPECT_TRUE(bOversized);
    EXPECT_TRUE(bWrongType);
    EXPECT_GE(nUnknown, 10);
}

TEST_F(Malformed, AccessPointBurstStillListsExactlyTheValidAccessPointsInOrder)
{
    std::vector<Frame> frames = Handle(*m_pSimulator, AccessPointScanRequest()).replies;
    std::vector<Frame> valid = Handle(*m_pPlain, AccessPointScanRequest()).replies;
    CScannerModel withMalformed(PHASE_DISCOVERY), plain(PHASE_DISCOVERY);
    for (const Frame& frame : frames)
        withMalformed.Feed(frame);
    for (const Frame& frame : valid)
        plain.Feed(frame);
    std::vector<AccessPointRecord> expected = plain.AccessPoints();
    std::vector<AccessPointRecord> listed = withMalformed.AccessPoints();
    ASSERT_FALSE(expected.empty());
    ASSERT_EQ(expected.size(), listed.size());
    for (size_t i = 0; i < listed.size(); ++i)
        EXPECT_EQ(0, std::memcmp(&expected[i], &listed[i], sizeof(AccessPointRecord))) << "entry " << i;
    EXPECT_TRUE(withMalformed.Cameras().empty());

    // The overrun list carries one whole entry a lenient parser keeps.
    bool bFound = false;
    for (const Frame& frame : frames) {
        int n = static_cast<int>(frame.size());
        // The frame states 200 entries but has room for one whole entry. As the two lists above
        // are equal, that entry does not bring in a new access point.
        if (n > 18 && frame[17] == OP_AP_LIST && frame[18] == 200) {
            EXPECT_EQ(1, AccessPointEntryCount(n, frame.data()));
            bFound = true;
        }
    }
    EXPECT_TRUE(bFound);
}

TEST_F(Malformed, NoneIsAcceptedWhileConfiguring)
{
    std::vector<Frame> frames = Handle(*m_pSimulator, DiscoveryRequest()).replies;
    std::vector<Frame> lists = Handle(*m_pSimulator, AccessPointScanRequest()).replies;
    frames.insert(frames.end(), lists.begin(), lists.end());
    CScannerModel scanner(PHASE_CONFIG);
    // The bursts contain valid replies too, and these are refused as well, because their opcodes
    // belong to discovery. In the message, the remainder keeps the index inside a short frame: 17
    // bytes show byte 0 and 14 bytes show byte 3.
    for (const Frame& frame : frames)
        EXPECT_FALSE(scanner.Feed(frame)) << "length " << frame.size() << " opcode " << int(frame[17 % frame.size()]);
}

TEST(MalformedWithoutReplies, AreStillSent)
{
    SimSegment segment = Generated(6);
    // With no wireless capability left, no camera has a list to send, so the frames that still
    // arrive are the malformed ones.
    for (SimCamera& camera : segment.cameras)
        camera.record.wifiCapability = 0;
    SimBehaviour behaviour;
    behaviour.bMalformed = true;
    CCameraSimulator simulator(segment, behaviour);
    std::vector<Frame> frames = Handle(simulator, AccessPointScanRequest()).replies;
    EXPECT_FALSE(frames.empty());
    CScannerModel scanner(PHASE_DISCOVERY);
    for (const Frame& frame : frames)
        scanner.Feed(frame);
    // No valid list hides a mistake here: a single entry accepted from a malformed frame would
    // make the result non-empty.
    EXPECT_TRUE(scanner.AccessPoints().empty());
    EXPECT_TRUE(scanner.Cameras().empty());
}

TEST(Flood, FramesOfAnotherTypeAreSpreadAmongTheReplies)
{
    SimSegment segment = Generated(10);
    SimBehaviour behaviour;
    behaviour.nFlood = 35;
    CCameraSimulator simulator(segment, behaviour);
    std::vector<Frame> frames = Handle(simulator, DiscoveryRequest()).replies;
    ASSERT_EQ(45u, frames.size());
    // Handle takes a non-const reference, which cannot bind to a temporary simulator. The
    // dereferenced pointer can be passed, and its object lives until the comparison is done.
    EXPECT_EQ(Handle(*std::make_unique<CCameraSimulator>(segment, SimBehaviour()), DiscoveryRequest()).replies,
              Without(frames, IsFlood));
    // Never more than ceil(35 / 10) flood frames in a row.
    int nRun = 0, nLongest = 0;
    uint32_t nExpectedSequence = 0;
    for (const Frame& frame : frames) {
        if (!IsFlood(frame)) {
            nRun = 0;
            continue;
        }
        // The run grows with each flood frame and restarts at every reply, so the longest run
        // shows how evenly the flood is spread.
        nLongest = std::max(nLongest, ++nRun);
        EXPECT_EQ(static_cast<size_t>(FLOOD_FRAME_SIZE), frame.size());
        // A frame begins with its destination, so the flood is addressed to the host that sent the
        // request.
        EXPECT_TRUE(SameMac(HOST_MAC, frame.data()));
        // The four bytes after the header hold a sequence number, highest byte first: 0, 0, 1, 2
        // is 258.
        uint32_t sequence = (uint32_t(frame[14]) << 24) | (frame[15] << 16) | (frame[16] << 8) | frame[17];
        // The expected number starts at 0 and rises by one per flood frame, so a lost, repeated or
        // reordered frame fails here.
        EXPECT_EQ(nExpectedSequence++, sequence);
    }
    EXPECT_LE(nLongest, 4);
    EXPECT_FALSE(IsFlood(frames[0]));
    CScannerModel scanner(PHASE_DISCOVERY);
    for (const Frame& frame : frames)
        scanner.Feed(frame);
    EXPECT_EQ(10u, scanner.Cameras().size());
}

// An empty burst offers no replies to spread the flood among, yet none of the seven frames may be
// lost.
TEST(Flood, WithoutRepliesAllFloodFramesAreSent)
{
    std::vector<Frame> frames = InterleaveFlood(std::vector<Frame>(), 7, HOST_MAC);
    EXPECT_EQ(7u, frames.size());
}

// Flood belongs to the bursts that answer a scan. The reply to a setting request stays alone, even
// with 100 flood frames configured.
TEST(Flood, SetRepliesAreNotFlooded)
{
    SimSegment segment = Generated(3);
    SimBehaviour behaviour;
    behaviour.nFlood = 100;
    CCameraSimulator simulator(segment, behaviour);
    CameraRecord request = segment.cameras[0].record;
    request.interfaceType = 1;
    request.addressMode = 1;
    EXPECT_EQ(1u, Handle(simulator, SetNetworkRequest(request)).replies.size());
}

}  // namespace
