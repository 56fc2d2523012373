// How the simulator answers each request and changes its cameras.
#include "scannermodel.h"
#include "segmentgenerator.h"
#include "simtestutil.h"

#include <gtest/gtest.h>

#include <set>

namespace {

// Gives the tests a generated segment and requests aimed at its cameras. A test builds a simulator
// from m_segment, passes it raw frames and checks the outcome, the replies and the simulator's own
// segment. m_segment itself stays as generated and serves as the state from before the request,
// which is how the tests find both wanted and unwanted changes.
class SimulatorRequests : public ::testing::Test {
protected:
    SimulatorRequests()
    {
        // Twelve cameras are enough for all six statuses to occur, for several wireless cameras,
        // and for the indexes up to 7 that the tests use.
        GenerateSegment(12, 5, &m_segment);
    }

    // The behaviour is the default one, without quirks or ARP hosts, so a set is taken in full and
    // at once.
    CCameraSimulator MakeSimulator() { return CCameraSimulator(m_segment, SimBehaviour()); }

    // A request that changes every field away from camera nCamera's values.
    CameraRecord ChangedRecord(int nCamera, int interfaceType, int addressMode) const
    {
        // Starting from the camera's own record keeps its MAC, which addresses the request. The
        // wireless flag and the current status are also left as they were, and tests that need
        // other values change them afterwards.
        CameraRecord r = m_segment.cameras[static_cast<size_t>(nCamera)].record;
        const unsigned char ip[4] = {172, 16, 5, 9}, mask[4] = {255, 255, 0, 0}, gateway[4] = {172, 16, 0, 1};
        // The second DNS server is all zeros on purpose, so a set must also be able to clear an
        // address.
        const unsigned char dns1[4] = {172, 16, 0, 53}, dns2[4] = {0, 0, 0, 0}, dns3[4] = {4, 4, 4, 4};
        std::memcpy(r.ip, ip, 4);
        std::memcpy(r.netMask, mask, 4);
        std::memcpy(r.gateway, gateway, 4);
        std::memcpy(r.dns1, dns1, 4);
        std::memcpy(r.dns2, dns2, 4);
        std::memcpy(r.dns3, dns3, 4);
        r.port1 = 8081;
        r.port2 = 40000;
        PutText(r.cameraName, sizeof(r.cameraName), "Renamed cam");
        PutText(r.userName, sizeof(r.userName), "newuser");
        PutText(r.password, sizeof(r.password), "n3wSecret!");
        // These two values decide the opcode that SetNetworkRequest puts into the frame, as the
        // table of ModeCase rows shows.
        r.interfaceType = interfaceType;
        r.addressMode = addressMode;
        return r;
    }

    // Tests compare against this after a request, so they must not write to it.
    SimSegment m_segment;
};

TEST_F(SimulatorRequests, DiscoveryIsAnsweredByEveryCameraInOrder)
{
    CCameraSimulator simulator = MakeSimulator();
    FrameResult result = Handle(simulator, DiscoveryRequest());
    EXPECT_EQ(OUTCOME_DISCOVERY, result.outcome);
    ASSERT_EQ(m_segment.cameras.size(), result.replies.size());
    std::set<int> statuses;
    for (size_t i = 0; i < result.replies.size(); ++i) {
        // The whole frame is compared at the same index, which checks the content and the camera
        // order together.
        EXPECT_EQ(BuildDiscoveryReply(m_segment.cameras[i], HOST_MAC), result.replies[i]);
        EXPECT_TRUE(SameMac(HOST_MAC, result.replies[i].data()));
        // The high nibble of the opcode byte is the camera's status. The set collects the
        // different ones, and the count below requires that all six occur.
        statuses.insert(result.replies[i][17] >> 4);
    }
    EXPECT_EQ(6u, statuses.size());
}

TEST_F(SimulatorRequests, DiscoveryListsEveryCameraWithEveryField)
{
    CCameraSimulator simulator = MakeSimulator();
    // Feeding the replies to the scanner model checks what a receiver makes of them, where the
    // test above compares bytes with the builder.
    CScannerModel scanner(PHASE_DISCOVERY);
    for (const Frame& frame : Handle(simulator, DiscoveryRequest()).replies)
        EXPECT_TRUE(scanner.Feed(frame));
    std::vector<CameraRecord> listed = scanner.Cameras();
    ASSERT_EQ(m_segment.cameras.size(), listed.size());
    for (size_t i = 0; i < listed.size(); ++i)
        EXPECT_EQ("", RecordDifference(listed[i], m_segment.cameras[i].record)) << "camera " << i;
}

TEST_F(SimulatorRequests, DiscoveryFromAnySourceAndDestinationIsAnswered)
{
    CCameraSimulator simulator = MakeSimulator();
    std::vector<unsigned char> request = DiscoveryRequest();
    const unsigned char other[6] = {0x00, 0x11, 0x22, 0x33, 0x44, 0x55};
    std::memcpy(&request[6], other, 6);
    // Both addresses are replaced, so the request is no longer addressed as DiscoveryRequest built
    // it. The cameras must still answer, and to the source address they find in the frame.
    std::memcpy(&request[0], other, 6);
    FrameResult result = Handle(simulator, request);
    ASSERT_EQ(m_segment.cameras.size(), result.replies.size());
    EXPECT_TRUE(SameMac(other, result.replies[0].data()));
}

TEST_F(SimulatorRequests, AccessPointScanIsAnsweredByEachWirelessCameraAndListsOverlap)
{
    CCameraSimulator simulator = MakeSimulator();
    FrameResult result = Handle(simulator, AccessPointScanRequest());
    EXPECT_EQ(OUTCOME_ACCESS_POINTS, result.outcome);
    std::vector<Frame> expected;
    size_t nEntries = 0;
    std::set<int> distinct;
    for (const SimCamera& camera : m_segment.cameras) {
        // Cameras without wireless capability send no list at all, not an empty one.
        if (camera.record.wifiCapability == 0)
            continue;
        expected.push_back(BuildAccessPointList(m_segment, camera, HOST_MAC));
        nEntries += camera.accessPoints.size();
        // A camera's list holds indexes into the segment's access points, so the set counts those
        // that are listed at least once, while nEntries counts repeats too.
        distinct.insert(camera.accessPoints.begin(), camera.accessPoints.end());
    }
    // With too few wireless cameras the overlap check below would say little.
    ASSERT_GE(expected.size(), 4u);
    EXPECT_EQ(expected, result.replies);

    CScannerModel scanner(PHASE_DISCOVERY);
    for (const Frame& frame : result.replies)
        scanner.Feed(frame);
    std::vector<AccessPointRecord> merged = scanner.AccessPoints();
    EXPECT_EQ(distinct.size(), merged.size());
    // Without an access point in two lists the scanner would have nothing to merge, and the size
    // check above would pass even if it did not merge.
    EXPECT_LT(merged.size(), nEntries) << "the lists must overlap";
    std::set<uint64_t> macs;
    for (const AccessPointRecord& ap : merged)
        macs.insert(MacKey(ap.mac));
    // Equal sizes mean that no MAC is left twice after merging.
    EXPECT_EQ(merged.size(), macs.size());
}

// One row per pair of interface type and address mode: the opcode byte the request must carry and
// the status the camera must report afterwards.
struct ModeCase {
    int interfaceType;
    int addressMode;
    unsigned char opcode;
    int status;  // 0: the camera keeps its status
};

// Takes the segment and helpers from the fixture and adds the parameter, which is why it derives
// from WithParamInterface and not from TestWithParam, whose own Test base would be a second one.
class SetNetworkModes : public SimulatorRequests, public ::testing::WithParamInterface<ModeCase> {};

TEST_P(SetNetworkModes, ChangesTheCameraExactlyAsTheFrameSays)
{
    const ModeCase& mode = GetParam();
    CCameraSimulator simulator = MakeSimulator();
    // A camera with neighbours on both sides, so a set that lands one place off is noticed.
    const int nCamera = 7;
    CameraRecord request = ChangedRecord(nCamera, mode.interfaceType, mode.addressMode);
    // The request claims the opposite wireless capability. The simulator must not take it over,
    // and this makes a wrong copy visible.
    request.wifiCapability = static_cast<unsigned char>(!request.wifiCapability);
    std::vector<unsigned char> frame = SetNetworkRequest(request);
    // Checks the request itself first, so a wrong frame is not mistaken for a fault in the
    // simulator.
    ASSERT_EQ(mode.opcode, frame[17]);

    FrameResult result = Handle(simulator, frame);
    EXPECT_EQ(OUTCOME_SET_NETWORK, result.outcome);
    EXPECT_EQ(nCamera, result.nCamera);
    ASSERT_EQ(1u, result.replies.size());
    EXPECT_EQ(BuildSetReply(m_segment.cameras[nCamera], HOST_MAC), result.replies[0]);
    EXPECT_EQ(1, simulator.GetAppliedSets());

    // The expected record is the request with two corrections: the capability stays the camera's
    // own, and the status follows from the mode.
    CameraRecord expected = request;
    expected.wifiCapability = m_segment.cameras[nCamera].record.wifiCapability;  // hardware, not settable
    expected.currentStatus = static_cast<unsigned char>(
        mode.status != 0 ? mode.status : m_segment.cameras[nCamera].record.currentStatus);
    EXPECT_EQ("", RecordDifference(expected, simulator.GetSegment().cameras[nCamera].record));
    // The set is addressed to one MAC, so the other cameras must be untouched.
    for (size_t i = 0; i < m_segment.cameras.size(); ++i) {
        if (i != static_cast<size_t>(nCamera)) {
            EXPECT_EQ("", RecordDifference(m_segment.cameras[i].record, simulator.GetSegment().cameras[i].record));
        }
    }
}

// Read a row as interface type, address mode, opcode, status. The pair 2, 3 sends 0x53 and gives
// status 6. Opcode and status do not run in parallel: 1, 3 sends 0x23 but gives 5. The last two
// rows have address mode 0 and send opcode 0x00, which still changes the settings but leaves the
// status alone.
INSTANTIATE_TEST_SUITE_P(AllPairs, SetNetworkModes,
                         ::testing::Values(ModeCase{1, 1, 0x03, 1}, ModeCase{1, 2, 0x13, 2}, ModeCase{1, 3, 0x23, 5},
                                           ModeCase{2, 1, 0x33, 3}, ModeCase{2, 2, 0x43, 4}, ModeCase{2, 3, 0x53, 6},
                                           ModeCase{2, 0, 0x00, 0}, ModeCase{0, 0, 0x00, 0}));

TEST_F(SimulatorRequests, SetNetworkTakesEdgeValues)
{
    CCameraSimulator simulator = MakeSimulator();
    CameraRecord request = ChangedRecord(0, 1, 1);
    request.port1 = 65535;
    request.port2 = 0;
    // 32 characters is the longest text a field takes, and the comparison below needs the stored
    // copy to be terminated.
    PutText(request.cameraName, sizeof(request.cameraName), std::string(32, 'n'));
    // An empty text is a value like the others and must replace the old user name.
    PutText(request.userName, sizeof(request.userName), "");
    PutText(request.password, sizeof(request.password), std::string(32, 'p'));
    Handle(simulator, SetNetworkRequest(request));
    const CameraRecord& r = simulator.GetSegment().cameras[0].record;
    EXPECT_EQ(65535, r.port1);
    EXPECT_EQ(0, r.port2);
    EXPECT_EQ(std::string(32, 'n'), r.cameraName);
    EXPECT_EQ("", std::string(r.userName));
    EXPECT_EQ(std::string(32, 'p'), r.password);
}

TEST_F(SimulatorRequests, SetNetworkReadsNoMoreThan32CharactersOfAFullTextField)
{
    CCameraSimulator simulator = MakeSimulator();
    std::vector<unsigned char> frame = SetNetworkRequest(ChangedRecord(3, 1, 2));
    // The field covers bytes 57 to 89. With all 33 filled, reading up to a terminator would run on
    // into the user name at 90, so the expected result is cut at 32.
    std::memset(&frame[57], 'x', 33);  // name field without terminator
    Handle(simulator, frame);
    EXPECT_EQ(std::string(32, 'x'), simulator.GetSegment().cameras[3].record.cameraName);
}

TEST_F(SimulatorRequests, ThenDiscoveryReportsTheNewState)
{
    CCameraSimulator simulator = MakeSimulator();
    // Interface type 2 with address mode 3 is status 6, so the opcode byte of the next discovery
    // reply becomes 0x62.
    CameraRecord request = ChangedRecord(4, 2, 3);
    Handle(simulator, SetNetworkRequest(request));
    FrameResult result = Handle(simulator, DiscoveryRequest());
    CameraRecord listed;
    // The reply is taken by index, since discovery answers in camera order.
    ParseDiscoveryReply(static_cast<int>(result.replies[4].size()), result.replies[4].data(), &listed);
    // The request still carries the old status, and the simulator derives the new one from the
    // opcode, so the expected value is set here.
    request.currentStatus = STATUS_WIRELESS_PPPOE;
    request.wifiCapability = m_segment.cameras[4].record.wifiCapability;
    EXPECT_EQ("", RecordDifference(request, listed));
    EXPECT_EQ(0x62, result.replies[4][17]);
}

// A name for the test and a function that spoils a good request. A plain function pointer is
// enough because the lambdas below capture nothing.
struct IgnoredCase {
    const char* pszName;
    void (*mutate)(std::vector<unsigned char>& frame);
};

class IgnoredSetNetwork : public SimulatorRequests, public ::testing::WithParamInterface<IgnoredCase> {};

TEST_P(IgnoredSetNetwork, LeavesEveryCameraAlone)
{
    CCameraSimulator simulator = MakeSimulator();
    std::vector<unsigned char> frame = SetNetworkRequest(ChangedRecord(2, 1, 1));
    // The frame is a valid request for camera 2 up to this point, so the mutation alone must be
    // the reason it is not taken.
    GetParam().mutate(frame);
    FrameResult result = Handle(simulator, frame);
    // The cases end in different outcomes, for instance a camera's own source address gives
    // OUTCOME_OWN_FRAME, so the test just rules out the one for a taken set.
    EXPECT_NE(OUTCOME_SET_NETWORK, result.outcome);
    EXPECT_TRUE(result.replies.empty());
    EXPECT_EQ(0, simulator.GetAppliedSets());
    for (size_t i = 0; i < m_segment.cameras.size(); ++i)
        EXPECT_EQ("", RecordDifference(m_segment.cameras[i].record, simulator.GetSegment().cameras[i].record));
}

// The cuts get shorter step by step: 154 bytes is too short for the settings, 17 drops the opcode
// at index 17, 14 leaves the bare Ethernet header and 13 cuts into that. The value 0x63 has the
// low nibble of the set opcodes but lies past 0x53, the highest in use. The last lambda turns the
// case name into the test name, so names must be unique and made of letters, digits or
// underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, IgnoredSetNetwork,
    ::testing::Values(
        IgnoredCase{"UnknownMac", [](std::vector<unsigned char>& f) { f[5] ^= 0x55; }},
        IgnoredCase{"Broadcast", [](std::vector<unsigned char>& f) { std::memset(f.data(), 0xFF, 6); }},
        IgnoredCase{"ShortFrame", [](std::vector<unsigned char>& f) { f.resize(154); }},
        IgnoredCase{"OpcodeBeyondTable", [](std::vector<unsigned char>& f) { f[17] = 0x63; }},
        IgnoredCase{"DiscoveryReplyOpcode", [](std::vector<unsigned char>& f) { f[17] = 0x12; }},
        IgnoredCase{"SetReplyOpcode", [](std::vector<unsigned char>& f) { f[17] = 0x04; }},
        IgnoredCase{"WrongFrameType", [](std::vector<unsigned char>& f) { f[13] = 0x2B; }},
        IgnoredCase{"NoOpcode", [](std::vector<unsigned char>& f) { f.resize(17); }},
        IgnoredCase{"HeaderOnly", [](std::vector<unsigned char>& f) { f.resize(14); }},
        IgnoredCase{"Runt", [](std::vector<unsigned char>& f) { f.resize(13); }},
        IgnoredCase{"FromOneOfOurCameras",
                    [](std::vector<unsigned char>& f) { std::memcpy(&f[6], f.data(), 6); }}),
    [](const ::testing::TestParamInfo<IgnoredCase>& info) { return std::string(info.param.pszName); });

TEST_F(SimulatorRequests, SetWirelessStoresTypeEncryptionSsidAndKey)
{
    CCameraSimulator simulator = MakeSimulator();
    const SimCamera& before = m_segment.cameras[5];
    // SSID and key use 32 and 64 characters, and comparing them as strings below also requires a
    // terminator after them.
    std::string ssid(32, 's');
    std::string key(64, 'k');
    FrameResult result = Handle(simulator, SetWirelessRequest(before.record.mac, WLAN_TYPE_ADHOC,
                                                              WLAN_ENC_WPA_AES, ssid.c_str(), key.c_str()));
    EXPECT_EQ(OUTCOME_SET_WIRELESS, result.outcome);
    ASSERT_EQ(1u, result.replies.size());
    EXPECT_EQ(BuildSetReply(before, HOST_MAC), result.replies[0]);
    const SimCamera& after = simulator.GetSegment().cameras[5];
    EXPECT_EQ(WLAN_TYPE_ADHOC, after.wlanType);
    EXPECT_EQ(WLAN_ENC_WPA_AES, after.wlanEncryption);
    EXPECT_EQ(ssid, after.wlanSsid);
    EXPECT_EQ(key, after.wlanKey);
    // A wireless set must leave addresses, ports, names and status as they were.
    EXPECT_EQ("", RecordDifference(before.record, after.record));

    // The second set is shorter than the first on purpose. If the 32 and 64 characters stored
    // before were not ended properly, their rest would show up after "home" and "abcde".
    Handle(simulator, SetWirelessRequest(before.record.mac, WLAN_TYPE_INFRASTRUCTURE, WLAN_ENC_WEP_5_ASCII, "home",
                                         "abcde"));
    EXPECT_EQ(WLAN_TYPE_INFRASTRUCTURE, simulator.GetSegment().cameras[5].wlanType);
    EXPECT_EQ(std::string("home"), simulator.GetSegment().cameras[5].wlanSsid);
    EXPECT_EQ(std::string("abcde"), simulator.GetSegment().cameras[5].wlanKey);
    EXPECT_EQ(2, simulator.GetAppliedSets());
}

TEST_F(SimulatorRequests, SetWirelessForAnUnknownMacOrCutShortIsIgnored)
{
    CCameraSimulator simulator = MakeSimulator();
    unsigned char stranger[6];
    std::memcpy(stranger, m_segment.cameras[5].record.mac, 6);
    // Changing one bit of the first byte gives a MAC that belongs to none of the cameras.
    stranger[0] ^= 0x04;
    EXPECT_TRUE(Handle(simulator, SetWirelessRequest(stranger, 1, 1, "x", "0123456789")).replies.empty());
    std::vector<unsigned char> shortFrame = SetWirelessRequest(m_segment.cameras[5].record.mac, 1, 1, "x", "k");
    // The MAC is a known one this time, so the length is the sole reason to ignore the frame.
    shortFrame.resize(116);
    EXPECT_TRUE(Handle(simulator, shortFrame).replies.empty());
    EXPECT_EQ(0, simulator.GetAppliedSets());
    EXPECT_EQ(std::string(m_segment.cameras[5].wlanSsid), simulator.GetSegment().cameras[5].wlanSsid);
}

TEST_F(SimulatorRequests, OwnRepliesSeenOnTheSegmentAreIgnored)
{
    CCameraSimulator simulator = MakeSimulator();
    Frame reply = BuildDiscoveryReply(m_segment.cameras[0], HOST_MAC);
    // A simulator that listens on the segment can see what it sent itself, and must not treat it
    // as a request.
    EXPECT_EQ(OUTCOME_OWN_FRAME, Handle(simulator, reply).outcome);
    // Even a request with a camera's source address gets no answer.
    std::vector<unsigned char> request = DiscoveryRequest();
    // The frame is otherwise a valid discovery request, so the source address must be checked
    // before the opcode is acted on.
    std::memcpy(&request[6], m_segment.cameras[1].record.mac, 6);
    FrameResult result = Handle(simulator, request);
    EXPECT_EQ(OUTCOME_OWN_FRAME, result.outcome);
    EXPECT_TRUE(result.replies.empty());
}

TEST_F(SimulatorRequests, RepliesOfOtherStationsAreNotRequests)
{
    CCameraSimulator simulator = MakeSimulator();
    SimCamera stranger = m_segment.cameras[0];
    // With a changed MAC the source is no longer one of the simulated cameras. The own-frame check
    // does not apply, and the frames must be ignored because their opcodes are replies.
    stranger.record.mac[2] ^= 0xFF;
    EXPECT_TRUE(Handle(simulator, BuildDiscoveryReply(stranger, HOST_MAC)).replies.empty());
    EXPECT_TRUE(Handle(simulator, BuildAccessPointList(m_segment, stranger, HOST_MAC)).replies.empty());
    EXPECT_TRUE(Handle(simulator, BuildSetReply(stranger, HOST_MAC)).replies.empty());
}

}  // namespace

#include "arpframes.h"
#include "camerasimulator.h"

#include <cstring>

namespace {

TEST(ArpHosts, AnswerRequestsForTheirAddressOnlyAndToTheRequester)
{
    SimBehaviour behaviour;
    SimArpHost printer;
    // The address is a number with the first octet in the highest byte, so 0x0A, 0x09, 0x00 and
    // 0x32 read as 10, 9, 0 and 50.
    printer.address = 0x0A090032;  // 10.9.0.50
    const unsigned char printerMac[6] = {0x00, 0x80, 0x77, 0x10, 0x20, 0x30};
    std::memcpy(printer.mac, printerMac, 6);
    behaviour.arpHosts.push_back(printer);
    SimSegment segment;
    GenerateSegment(3, 1, &segment);
    CCameraSimulator simulator(segment, behaviour);
    const unsigned char asker[6] = {0x52, 0x54, 0x00, 0xab, 0xcd, 0xef};

    FrameResult result;
    // An ARP probe asks for an address while leaving its own sender address zero.
    std::vector<unsigned char> probe = BuildArpProbe(asker, 0x0A090032);
    simulator.HandleFrame(static_cast<int>(probe.size()), probe.data(), &result);
    ASSERT_EQ(result.outcome, OUTCOME_ARP_ANSWERED);
    ASSERT_EQ(result.replies.size(), 1u);
    ArpMessage reply;
    ASSERT_TRUE(ParseArp(static_cast<int>(result.replies[0].size()), result.replies[0].data(), &reply));
    EXPECT_EQ(reply.op, 2);
    EXPECT_EQ(reply.senderIp, 0x0A090032u);
    EXPECT_EQ(std::memcmp(reply.senderMac, printerMac, 6), 0);
    EXPECT_EQ(std::memcmp(result.replies[0].data(), asker, 6), 0);  // to the asker, not broadcast
    // The target address of the reply is the sender address of the request, which is zero in a
    // probe.
    EXPECT_EQ(reply.targetIp, 0u);

    // Another address, a reply (never answered), and a cut frame: nothing.
    std::vector<unsigned char> other = BuildArpProbe(asker, 0x0A090033);
    // The same result object is passed in again, so an empty list also shows that HandleFrame
    // drops the replies of the call before.
    simulator.HandleFrame(static_cast<int>(other.size()), other.data(), &result);
    EXPECT_TRUE(result.replies.empty());
    // This names the printer's own address but is a reply, so matching the address is not enough
    // to get an answer.
    std::vector<unsigned char> answer = BuildArpReply(asker, 0x0A090032, printerMac, 0x0A090032);
    simulator.HandleFrame(static_cast<int>(answer.size()), answer.data(), &result);
    EXPECT_TRUE(result.replies.empty());
    // An Ethernet header and an ARP message take 14 + 28 = 42 bytes, so 30 bytes of the good probe
    // end in the middle of the message.
    simulator.HandleFrame(30, probe.data(), &result);
    EXPECT_TRUE(result.replies.empty());
    EXPECT_EQ(result.outcome, OUTCOME_IGNORED);
}

}  // namespace
