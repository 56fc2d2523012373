// Address conflicts: the probe that asks who answers for an address, and the
// commands that skip or refuse an address another device holds.
#include "arpframes.h"
#include "addressconflicts.h"
#include "arpprobe.h"
#include "cameraframes.h"
#include "fakesegment.h"
#include "testfiles.h"
#include "recordtexts.h"
#include "watchconflicts.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <set>
#include <sstream>

// The engine's names this file uses.
using kestrova::cli::ArpProbeSettings;
using kestrova::cli::ArpHolders;
using kestrova::cli::ARP_PROBE_DONE;
using kestrova::cli::ARP_PROBE_UNSUPPORTED;
using kestrova::cli::ARP_PROBE_LINK_FAILED;
using kestrova::cli::ARP_PROBE_STOPPED;
using kestrova::cli::ProbeAddresses;
using kestrova::cli::OtherHolders;
using kestrova::cli::MacKeysText;
using kestrova::cli::ConflictEvent;
using kestrova::cli::CConflictWatch;
using kestrova::cli::ConflictEventText;
using kestrova::cli::ConflictEventJson;

namespace {

// PRINTER starts with 0x00 and LAPTOP with 0x3c, so PRINTER sorts first. The tests that expect
// MACs in ascending order depend on that.
const unsigned char PRINTER[6] = {0x00, 0x80, 0x77, 0x10, 0x20, 0x30};
const unsigned char LAPTOP[6] = {0x3c, 0x22, 0xfb, 0x01, 0x02, 0x03};

// The first number goes to the top byte: A(10, 9, 0, 50) is 0x0A090032. Counting up by one
// therefore gives the next address.
uint32_t A(unsigned a, unsigned b, unsigned c, unsigned d)
{
    return (a << 24) | (b << 16) | (c << 8) | d;
}

// Packs the six bytes, first byte highest, into the low 48 bits: PRINTER becomes 0x008077102030.
// Comparing keys as numbers thus orders them like the MACs.
uint64_t Key(const unsigned char* pMac)
{
    uint64_t key = 0;
    for (int i = 0; i < 6; ++i)
        key = (key << 8) | pMac[i];
    return key;
}

bool Has(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

// Counts set requests by what went over the link, whatever came of them. It runs over every frame
// sent since the segment was made, so the count adds up over several runs on one segment.
int SetsSent(const CFakeSegment& segment)
{
    int n = 0;
    // The size is tested first, as the opcode byte may be read only from a frame long enough to
    // hold it. Sent() also records ARP probes, and IsProtocolFrame keeps their bytes from being
    // taken for an opcode.
    for (const auto& frame : segment.Sent())
        n += frame.size() > OPCODE_OFFSET && IsProtocolFrame(static_cast<int>(frame.size()), frame.data()) && IsSetNetworkOpcode(frame[OPCODE_OFFSET]);
    return n;
}

// Short waits, measured by the segment's clock: they pass at once.
ArpProbeSettings Quick(const CFakeSegment& segment)
{
    ArpProbeSettings settings;
    // The lambda keeps a reference, so the segment has to outlive the settings and any probe that
    // uses them.
    settings.now = [&segment]() { return segment.Now(); };
    settings.nGapMs = 10;
    settings.nLastWaitMs = 20;
    return settings;
}

// The frames: what the probe carries, and what the reader refuses.
TEST(ArpFrames, AProbeCarriesTheAdaptersMacAndNoSenderAddress)
{
    std::vector<unsigned char> frame = BuildArpProbe(FAKE_ADAPTER_MAC, A(10, 9, 0, 50));
    // An Ethernet header of 14 bytes and an ARP message of 28 make 42. The frame is padded to 60,
    // the shortest Ethernet frame without its checksum.
    ASSERT_EQ(frame.size(), 60u);
    // The destination is broadcast, since the probe is there to find out which MAC, if any, holds
    // the address.
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(frame[i], 0xFF);
    ArpMessage message;
    ASSERT_TRUE(ParseArp(static_cast<int>(frame.size()), frame.data(), &message));
    EXPECT_EQ(message.op, 1);
    EXPECT_EQ(std::memcmp(message.senderMac, FAKE_ADAPTER_MAC, 6), 0);
    // A sender address of 0 claims nothing: hosts that hear the probe do not learn the adapter's
    // MAC as the owner of some address.
    EXPECT_EQ(message.senderIp, 0u);
    EXPECT_EQ(message.targetIp, A(10, 9, 0, 50));
    const unsigned char zero[6] = {0, 0, 0, 0, 0, 0};
    // The target MAC is what the probe asks for, so it is left as zeros.
    EXPECT_EQ(std::memcmp(message.targetMac, zero, 6), 0);
}

// One way to spoil a good frame. For the short frame value is not used.
struct BadArpCase {
    const char* pszWhat;
    int nOffset;  // byte changed, -1: frame cut to 41 bytes
    unsigned char value;
};

class BadArpFrames : public ::testing::TestWithParam<BadArpCase> {};

// Every case starts from a complete ARP reply and spoils one thing, so a refusal can be put down
// to that one check in ParseArp. The cut frame, at 41 bytes, is one short of the 42 that header
// and message need.
TEST_P(BadArpFrames, AreNotRead)
{
    std::vector<unsigned char> frame = BuildArpReply(PRINTER, A(10, 9, 0, 50), FAKE_ADAPTER_MAC, 0);
    if (GetParam().nOffset < 0)
        frame.resize(41);
    else
        frame[GetParam().nOffset] = GetParam().value;
    ArpMessage message;
    EXPECT_FALSE(ParseArp(static_cast<int>(frame.size()), frame.data(), &message)) << GetParam().pszWhat;
}

// Offsets count from the start of the Ethernet frame. Writing 0x00 at 13 turns the type 0x0806
// (ARP) into 0x0800 (IPv4). Bytes 14 to 17 hold the hardware and protocol types, 18 and 19 their
// address lengths, and 20 and 21 the operation, where 1 is a request and 2 a reply.
INSTANTIATE_TEST_SUITE_P(Arp, BadArpFrames,
                         ::testing::Values(BadArpCase{"cut short", -1, 0}, BadArpCase{"not ARP", 13, 0x00},
                                           BadArpCase{"not Ethernet", 15, 0x06}, BadArpCase{"not IPv4", 16, 0x86},
                                           BadArpCase{"hardware length 8", 18, 8},
                                           BadArpCase{"protocol length 16", 19, 16},
                                           BadArpCase{"operation 3", 21, 3}),
                         [](const ::testing::TestParamInfo<BadArpCase>& info) { return CaseName(info.param.pszWhat); });

// The probe over the fake segment.
TEST(ArpProbe, ProbesEveryAddressInEachRoundAndNamesOnlyThoseThatAnswer)
{
    CFakeSegment segment(TestSegment(2), SimBehaviour());
    segment.AddArpHost("10.9.0.57", PRINTER);
    segment.AddArpHost("10.9.0.130", LAPTOP);
    segment.AddArpHost("10.9.1.7", LAPTOP);  // not probed: never named
    std::vector<uint32_t> addresses;
    for (unsigned i = 10; i < 210; ++i)
        addresses.push_back(A(10, 9, 0, i));
    std::unique_ptr<ILink> link = segment.OpenLink();
    ArpHolders holders;
    ASSERT_EQ(ProbeAddresses(*link, FAKE_ADAPTER_MAC, addresses, Quick(segment), nullptr, &holders), ARP_PROBE_DONE);
    // The size has to be checked before the lookups below, because operator[] on a map adds an
    // entry for an address it does not find.
    ASSERT_EQ(holders.size(), 2u);
    EXPECT_EQ(holders[A(10, 9, 0, 57)], std::vector<uint64_t>{Key(PRINTER)});
    EXPECT_EQ(holders[A(10, 9, 0, 130)], std::vector<uint64_t>{Key(LAPTOP)});
    // Three rounds, each over every address in order before the next begins.
    ASSERT_EQ(segment.SentArp(), 600);
    // Equal to the ARP count, so the probe sent nothing but ARP, and the hosts' replies are not in
    // this list.
    ASSERT_EQ(segment.Sent().size(), 600u);
    for (size_t i = 0; i < 600; ++i) {
        ArpMessage message;
        const auto& frame = segment.Sent()[i];
        ASSERT_TRUE(ParseArp(static_cast<int>(frame.size()), frame.data(), &message));
        // Frame i belongs to round i / 200 and address i % 200: frames 0, 200 and 400 all ask for
        // 10.9.0.10. A probe that asked one address three times in a row would fail at frame 1.
        EXPECT_EQ(message.targetIp, addresses[i % 200]);
        EXPECT_EQ(message.senderIp, 0u);
    }
}

TEST(ArpProbe, TwoDevicesOnOneAddressAreBothNamedAndTheCameraItselfCanBeLeftOut)
{
    CFakeSegment segment(TestSegment(1), SimBehaviour());
    // The higher MAC is added first, so the sorted list expected below cannot come merely from the
    // order in which the hosts were added.
    segment.AddArpHost("10.9.0.20", LAPTOP);
    segment.AddArpHost("10.9.0.20", PRINTER);
    std::unique_ptr<ILink> link = segment.OpenLink();
    ArpHolders holders;
    ASSERT_EQ(ProbeAddresses(*link, FAKE_ADAPTER_MAC, {A(10, 9, 0, 20)}, Quick(segment), nullptr, &holders), ARP_PROBE_DONE);
    std::vector<uint64_t> both = {Key(PRINTER), Key(LAPTOP)};
    std::sort(both.begin(), both.end());
    EXPECT_EQ(holders[A(10, 9, 0, 20)], both);
    // OtherHolders leaves out the MAC passed to it. That is how a camera answering for its own
    // address is kept from counting as a conflict with itself.
    EXPECT_EQ(OtherHolders(holders, A(10, 9, 0, 20), Key(LAPTOP)), std::vector<uint64_t>{Key(PRINTER)});
    // An address nobody answered for has no entry in holders, and that reads as no other holder
    // instead of an error.
    EXPECT_TRUE(OtherHolders(holders, A(10, 9, 0, 21), Key(LAPTOP)).empty());
    EXPECT_EQ(MacKeysText(both), FormatMacColons(PRINTER) + ", " + FormatMacColons(LAPTOP));
}

// The two outcomes are kept apart because callers treat them differently: without ARP a plan can
// still go ahead unprobed, while a failed link ends the work.
TEST(ArpProbe, ALinkWithoutArpSendsNothingAndAFailedLinkIsReported)
{
    CFakeSegment segment(TestSegment(1), SimBehaviour());
    segment.AddArpHost("10.9.0.20", LAPTOP);
    segment.bArpCarried = false;
    std::unique_ptr<ILink> link = segment.OpenLink();
    ArpHolders holders;
    EXPECT_EQ(ProbeAddresses(*link, FAKE_ADAPTER_MAC, {A(10, 9, 0, 20)}, Quick(segment), nullptr, &holders),
              ARP_PROBE_UNSUPPORTED);
    EXPECT_TRUE(segment.Sent().empty());

    segment.bArpCarried = true;
    // A round has two frames here, so the first round gets through whole and the failure comes in
    // the second. One completed round is not enough for the probe to count as done.
    segment.nFailSendAt = 3;
    EXPECT_EQ(ProbeAddresses(*link, FAKE_ADAPTER_MAC, {A(10, 9, 0, 20), A(10, 9, 0, 21)}, Quick(segment), nullptr, &holders),
              ARP_PROBE_LINK_FAILED);
    // The probe's return value says just that the link failed; the reason stays with the link.
    EXPECT_NE(link->LastError().find("cannot send"), std::string::npos);
}

TEST(ArpProbe, AStopEndsTheProbeBeforeItsNextFrame)
{
    CFakeSegment segment(TestSegment(1), SimBehaviour());
    std::unique_ptr<ILink> link = segment.OpenLink();
    ArpHolders holders;
    int nAsked = 0;
    // The first five calls answer no and the sixth yes. With exactly five frames sent below, stop
    // is asked once before each frame, and the sixth is held back. 40 addresses make sure this
    // happens within the first round.
    auto stop = [&]() { return ++nAsked > 5; };
    std::vector<uint32_t> addresses;
    for (unsigned i = 10; i < 50; ++i)
        addresses.push_back(A(10, 9, 0, i));
    EXPECT_EQ(ProbeAddresses(*link, FAKE_ADAPTER_MAC, addresses, Quick(segment), stop, &holders), ARP_PROBE_STOPPED);
    EXPECT_EQ(segment.SentArp(), 5);
}

TEST(ArpProbe, ProtocolFramesNeverReachTheArpHandlerNorArpTheProtocolHandler)
{
    CFakeSegment segment(TestSegment(3), SimBehaviour());
    segment.AddArpHost("10.9.0.20", LAPTOP);
    std::unique_ptr<ILink> link = segment.OpenLink();
    int nArp = 0, nProtocol = 0, nWrong = 0;
    // Set before anything is sent, so that the reply to the probe has a handler to go to.
    ASSERT_TRUE(link->SetArpHandler([&](int n, const unsigned char* p) {
        ++nArp;
        nWrong += IsArpFrame(n, p) ? 0 : 1;
    }));
    // Both kinds of request are sent before the one Receive, so ARP and protocol replies are
    // waiting together and the link has to sort them.
    std::vector<unsigned char> probe = BuildArpProbe(FAKE_ADAPTER_MAC, A(10, 9, 0, 20));
    ASSERT_TRUE(link->Send(probe.data(), static_cast<int>(probe.size())));
    CDiscoveryPacket discover;
    BuildDiscoveryRequest(discover);
    ASSERT_TRUE(link->Send(discover.m_buffer, SCAN_PACKET_SIZE));
    ASSERT_TRUE(link->Receive(10, [&](int n, const unsigned char* p) {
        ++nProtocol;
        nWrong += IsArpFrame(n, p) ? 1 : 0;
    }));
    // One host answers the probe and three cameras answer the discovery. The exact counts show
    // that nothing was lost or delivered twice, and nWrong that nothing went to the other handler.
    EXPECT_EQ(nArp, 1);
    EXPECT_EQ(nProtocol, 3);
    EXPECT_EQ(nWrong, 0);
}

// The commands.
TEST(Conflicts, AssignSkipsAnAddressAnotherHostAnswersForAndSaysWhoHoldsIt)
{
    CFakeSegment segment(TestSegment(4), SimBehaviour());
    segment.AddArpHost("10.9.0.11", PRINTER);
    FakeRun run(segment);
    ASSERT_EQ(run.Run({"assign", "--range", "10.9.0.10-10.9.0.20", "--mask", "255.255.255.0", "--gateway",
                       "10.9.0.1", "--wait", "200"}),
              0)
        << run.err.str();
    std::string out = run.out.str();
    EXPECT_TRUE(Has(out, "10.9.0.11  skipped: held by " + FormatMacColons(PRINTER) + " (it answers ARP)")) << out;
    EXPECT_FALSE(Has(out, "-> 10.9.0.11 ")) << out;
    for (const char* psz : {"-> 10.9.0.10 ", "-> 10.9.0.12 ", "-> 10.9.0.13 ", "-> 10.9.0.14 "})
        EXPECT_TRUE(Has(out, psz)) << psz << "\n" << out;
    EXPECT_TRUE(Has(out, "arp: no answer")) << out;
    // A run without --apply has discovery and ARP on the link but no set request.
    EXPECT_EQ(SetsSent(segment), 0);
    // One probe of the four planned addresses and four spares (10.9.0.10-17),
    // three rounds: the replacement was probed already, so no second probe.
    EXPECT_EQ(segment.SentArp(), 3 * 8);

    ASSERT_EQ(run.Run({"assign", "--range", "10.9.0.10-10.9.0.20", "--mask", "255.255.255.0", "--gateway",
                       "10.9.0.1", "--wait", "200", "--apply", "--timeout", "20"}),
              0)
        << run.err.str();
    // With --apply the note about the skipped address goes to standard error, so that standard
    // output holds just the four result lines counted below.
    EXPECT_TRUE(Has(run.err.str(), "10.9.0.11  skipped: held by " + FormatMacColons(PRINTER))) << run.err.str();
    for (const SimCamera& camera : segment.Simulator().GetSegment().cameras)
        EXPECT_NE(FormatIPv4(camera.record.ip), "10.9.0.11");
    EXPECT_EQ(Lines(run.out.str()).size(), 4u);
}

// The printer holds the very first address of the range, yet it is planned: without a probe,
// assign knows just the addresses that the cameras report. The "not probed" text tells the user
// that this was not looked into.
TEST(Conflicts, AssignWithNoProbeSendsNoArpAndSaysSo)
{
    CFakeSegment segment(TestSegment(2), SimBehaviour());
    segment.AddArpHost("10.9.0.10", PRINTER);
    FakeRun run(segment);
    ASSERT_EQ(run.Run({"assign", "--range", "10.9.0.10-10.9.0.20", "--mask", "255.255.255.0", "--gateway",
                       "10.9.0.1", "--wait", "200", "--no-probe"}),
              0)
        << run.err.str();
    EXPECT_EQ(segment.SentArp(), 0);
    EXPECT_TRUE(Has(run.out.str(), "-> 10.9.0.10 ")) << run.out.str();
    EXPECT_TRUE(Has(run.out.str(), "arp: not probed")) << run.out.str();
}

// Two addresses for two cameras would be enough, but the printer on .11 leaves one. The shortage
// shows only after the probe, and the run still ends with exit code 2 before any set.
TEST(Conflicts, AssignRunsOutWhenHeldAddressesLeaveTooFew)
{
    CFakeSegment segment(TestSegment(2), SimBehaviour());
    segment.AddArpHost("10.9.0.11", PRINTER);
    FakeRun run(segment);
    EXPECT_EQ(run.Run({"assign", "--range", "10.9.0.10-10.9.0.11", "--mask", "255.255.255.0", "--gateway", "10.9.0.1",
                       "--wait", "200", "--apply"}),
              2);
    EXPECT_TRUE(Has(run.err.str(), "too few free addresses")) << run.err.str();
    EXPECT_TRUE(Has(run.err.str(), "nothing was sent")) << run.err.str();
    // Set frames are counted instead of all frames, as the discovery and the probe have already
    // gone out by now.
    EXPECT_EQ(SetsSent(segment), 0);
}

// Three runs on one segment, so SetsSent adds up: 0 after the refusal, 1 after the free address, 2
// after the forced one.
TEST(Conflicts, SetToAHeldAddressIsRefusedAndSendsNothingUnlessForced)
{
    SimSegment cameras = TestSegment(2);
    std::string mac = FormatMacColons(cameras.cameras[0].record.mac);
    CFakeSegment segment(cameras, SimBehaviour());
    segment.AddArpHost("10.9.0.50", LAPTOP);
    FakeRun run(segment);
    EXPECT_EQ(run.Run({"set", mac, "--static", "--ip", "10.9.0.50", "--wait", "200"}), 2);
    EXPECT_TRUE(Has(run.err.str(), "--ip: 10.9.0.50 is held by " + FormatMacColons(LAPTOP) + " (it answers ARP)"))
        << run.err.str();
    EXPECT_TRUE(Has(run.err.str(), "nothing was sent")) << run.err.str();
    EXPECT_EQ(SetsSent(segment), 0);

    // The same command with a free address goes through, which shows that the refusal came from
    // the holder and not from the other options.
    EXPECT_EQ(run.Run({"set", mac, "--static", "--ip", "10.9.0.51", "--wait", "200", "--timeout", "20"}), 0) << run.err.str();
    EXPECT_EQ(SetsSent(segment), 1);

    EXPECT_EQ(run.Run({"set", mac, "--static", "--ip", "10.9.0.50", "--wait", "200", "--timeout", "20", "--force"}), 0)
        << run.err.str();
    // --force does not skip the probe: the address is still asked for and the holder reported, and
    // then the set is sent all the same.
    EXPECT_TRUE(Has(run.err.str(), "sent anyway (--force)")) << run.err.str();
    EXPECT_EQ(SetsSent(segment), 2);
}

TEST(Conflicts, SetWithNoProbeSendsNoArp)
{
    SimSegment cameras = TestSegment(1);
    std::string mac = FormatMacColons(cameras.cameras[0].record.mac);
    CFakeSegment segment(cameras, SimBehaviour());
    segment.AddArpHost("10.9.0.50", LAPTOP);
    FakeRun run(segment);
    EXPECT_EQ(run.Run({"set", mac, "--static", "--ip", "10.9.0.50", "--wait", "200", "--timeout", "20", "--no-probe"}), 0)
        << run.err.str();
    EXPECT_EQ(segment.SentArp(), 0);
    EXPECT_EQ(SetsSent(segment), 1);
}

TEST(Conflicts, APlanGivingAHeldAddressIsRefusedWhole)
{
    SimSegment cameras = TestSegment(3);
    std::string a = FormatMacColons(cameras.cameras[0].record.mac);
    std::string b = FormatMacColons(cameras.cameras[1].record.mac);
    std::string path = TestFolder() + "conflictplan.csv";
    std::ofstream(path, std::ios::binary) << a << ",10.7.0.2,255.255.0.0,10.7.0.1,static,,\n"
                                          << b << ",10.7.0.3,255.255.0.0,10.7.0.1,static,,\n";
    CFakeSegment segment(cameras, SimBehaviour());
    segment.AddArpHost("10.7.0.3", PRINTER);
    FakeRun run(segment);
    // The first camera's address is free, but it is not set either: one held address refuses the
    // whole plan.
    EXPECT_EQ(run.Run({"apply", path, "--wait", "200"}), 2);
    EXPECT_TRUE(Has(run.err.str(), "line 2")) << run.err.str();
    // Named by its plan column, refused or sent anyway.
    const std::string held = "line 2: column ip: 10.7.0.3 is held by " + FormatMacColons(PRINTER);
    EXPECT_TRUE(Has(run.err.str(), held)) << run.err.str();
    EXPECT_TRUE(Has(run.err.str(), "nothing was sent")) << run.err.str();
    EXPECT_EQ(SetsSent(segment), 0);

    EXPECT_EQ(run.Run({"apply", path, "--wait", "200", "--timeout", "20", "--force"}), 0) << run.err.str();
    EXPECT_TRUE(Has(run.err.str(), held + " (it answers ARP); sent anyway (--force)")) << run.err.str();
    // Both rows are sent now, the held one included. The refused run added nothing to this count.
    EXPECT_EQ(SetsSent(segment), 2);
}

SimSegment FactorySegment()
{
    // Three cameras fresh from the box on one factory address, three others apart.
    SimSegment cameras = TestSegment(6);
    const unsigned char factory[4] = {192, 168, 0, 10};
    for (int i = 0; i < 3; ++i)
        std::memcpy(cameras.cameras[static_cast<size_t>(i)].record.ip, factory, 4);
    return cameras;
}

TEST(Conflicts, ListNamesTheOtherCamerasOnOneAddressAndCountsThem)
{
    SimSegment cameras = FactorySegment();
    CFakeSegment segment(cameras, SimBehaviour());
    FakeRun run(segment);
    ASSERT_EQ(run.Run({"list", "--wait", "200", "--format", "json"}), 0) << run.err.str();
    nlohmann::json array = nlohmann::json::parse(run.out.str());
    ASSERT_EQ(array.size(), 6u);
    for (size_t i = 0; i < 6; ++i) {
        std::string conflict = array[i]["conflict"];
        std::string self = array[i]["mac"];
        if (array[i]["ip"] != "192.168.0.10") {
            // A camera without a conflict still has the field, as an empty string, so a reader of
            // the JSON can rely on finding it.
            EXPECT_EQ(conflict, "") << self;
            continue;
        }
        int nNamed = 0;
        // The first three cameras are the ones put on the factory address, so each of them has to
        // name the two others and leave itself out.
        for (int k = 0; k < 3; ++k) {
            std::string other = FormatMacColons(cameras.cameras[static_cast<size_t>(k)].record.mac);
            if (other != self) {
                EXPECT_TRUE(Has(conflict, other)) << conflict;
                ++nNamed;
            }
        }
        EXPECT_EQ(nNamed, 2);
        // Two MACs of 17 characters and one separator make 35, so there is no room for a third MAC
        // or a repeated one.
        EXPECT_EQ(conflict.size(), 17u * 2 + 1) << conflict;
        EXPECT_FALSE(Has(conflict, self)) << conflict;
    }
    // Matched as one piece, which also fixes the order: the total first and the conflicts on the
    // line straight after it.
    EXPECT_TRUE(Has(run.err.str(), "6 cameras\n3 cameras in an address conflict\n")) << run.err.str();
    EXPECT_EQ(segment.SentArp(), 0);  // without --probe, no ARP
    ASSERT_EQ(run.Run({"list", "--wait", "200"}), 0) << run.err.str();
    std::vector<std::string> table = Lines(run.out.str());
    // A header line and six cameras.
    ASSERT_EQ(table.size(), 7u);
    EXPECT_TRUE(Has(table[0], "  conflict")) << table[0];
}

// Who else holds each camera's address, over one list with every kind of
// row: alone, sharing with one and with two others, heard at two addresses,
// without an address, and answered for by the probe (itself, another, both).
TEST(Conflicts, EachCameraGetsExactlyTheOtherMacsAtItsAddressInAscendingOrder)
{
    // One camera as it was heard. The MAC is a small number here to keep the expected lists
    // readable, and address 0 stands for none.
    struct Row {
        uint64_t mac;
        uint32_t address;
    };
    const Row rows[] = {
        {0x0A, A(10, 0, 0, 1)},  // alone
        {0x0B, A(10, 0, 0, 2)}, {0x0C, A(10, 0, 0, 2)},                          // two on one address
        {0x0F, A(10, 0, 0, 3)}, {0x0D, A(10, 0, 0, 3)}, {0x0E, A(10, 0, 0, 3)},  // three, not in order
        {0x0D, A(10, 0, 0, 4)},  // 0x0D heard at a second address, alone there
        {0x10, 0}, {0x11, 0},    // no address: never a conflict
        {0x12, A(10, 0, 0, 5)},  // the probe heard only itself
        {0x13, A(10, 0, 0, 6)},  // the probe heard another host
        {0x14, A(10, 0, 0, 2)},  // a third on 10.0.0.2, which the probe heard answered by 0x0B and a host
    };
    std::vector<CameraRecord> cameras;
    for (const Row& row : rows) {
        CameraRecord camera;
        // Clears the whole record, as just the MAC and the address are filled in below and the
        // other fields would hold whatever was in memory.
        std::memset(&camera, 0, sizeof(camera));
        // Splits the numbers into bytes, highest first: MAC 0x0A becomes 00:00:00:00:00:0A, and
        // the address gives 10, 0, 0, 1 by shifts of 24, 16, 8 and 0.
        for (int i = 0; i < 6; ++i)
            camera.mac[i] = static_cast<unsigned char>(row.mac >> (8 * (5 - i)));
        for (int i = 0; i < 4; ++i)
            camera.ip[i] = static_cast<unsigned char>(row.address >> (8 * (3 - i)));
        cameras.push_back(camera);
    }
    const uint64_t HOST = Key(PRINTER);
    ArpHolders holders;
    holders[A(10, 0, 0, 5)] = {0x12};
    holders[A(10, 0, 0, 6)] = {HOST};
    // Out of order on purpose: HOST is 0x008077102030, far above 0x0B. The expected lists have
    // HOST last, so the result has to be sorted and not just appended. 0x0B is also both a listed
    // camera and an answering MAC, and may be named only once.
    holders[A(10, 0, 0, 2)] = {HOST, 0x0B};
    typedef std::vector<uint64_t> Macs;
    const std::vector<Macs> unprobed = {
        {}, {0x0C, 0x14}, {0x0B, 0x14}, {0x0D, 0x0E}, {0x0E, 0x0F}, {0x0D, 0x0F}, {}, {}, {}, {}, {}, {0x0B, 0x0C},
    };
    const std::vector<Macs> probed = {
        {}, {0x0C, 0x14, HOST}, {0x0B, 0x14, HOST}, {0x0D, 0x0E}, {0x0E, 0x0F}, {0x0D, 0x0F}, {}, {}, {}, {}, {HOST},
        {0x0B, 0x0C, HOST},
    };
    // Passing nullptr means no probe was made, so conflicts come from the cameras' own reports
    // alone.
    EXPECT_EQ(FindAddressConflicts(cameras, nullptr), unprobed);
    EXPECT_EQ(FindAddressConflicts(cameras, &holders), probed);
}

TEST(Conflicts, ListWithProbeNamesAnotherHostAnsweringForACamerasAddress)
{
    SimSegment cameras = TestSegment(4);
    // Taken from a camera of the segment, so the printer answers for an address that is really in
    // use there. No two cameras need to share one for this conflict.
    std::string held = FormatIPv4(cameras.cameras[2].record.ip);
    CFakeSegment segment(cameras, SimBehaviour());
    segment.AddArpHost(held.c_str(), PRINTER);
    FakeRun run(segment);
    ASSERT_EQ(run.Run({"list", "--wait", "200", "--format", "csv", "--probe"}), 0) << run.err.str();
    std::vector<std::string> lines = Lines(run.out.str());
    ASSERT_EQ(lines.size(), 5u);
    // The conflict column comes last, so the text after a line's last comma is its value.
    EXPECT_EQ(lines[0].substr(lines[0].rfind(',') + 1), "conflict");
    int nConflicting = 0;
    for (size_t i = 1; i < lines.size(); ++i) {
        std::string conflict = lines[i].substr(lines[i].rfind(',') + 1);
        // Searched with a comma on both sides, so that an address cannot match as the beginning or
        // end of a longer one.
        if (lines[i].find("," + held + ",") != std::string::npos) {
            EXPECT_EQ(conflict, FormatMacColons(PRINTER));
            ++nConflicting;
        } else {
            EXPECT_EQ(conflict, "") << lines[i];
        }
    }
    EXPECT_EQ(nConflicting, 1);
    EXPECT_TRUE(Has(run.err.str(), "1 camera in an address conflict")) << run.err.str();
    EXPECT_EQ(segment.SentArp(), 3 * 4);  // every camera's address, three rounds
}

TEST(Conflicts, AssignGivesEachCameraOnTheFactoryAddressItsOwn)
{
    CFakeSegment segment(FactorySegment(), SimBehaviour());
    FakeRun run(segment);
    // The range begins at the shared address itself, so a plan that simply counted up from the
    // first address would hand it out.
    ASSERT_EQ(run.Run({"assign", "--range", "192.168.0.10-192.168.0.40", "--mask", "255.255.255.0", "--gateway",
                       "192.168.0.1", "--wait", "200", "--apply", "--timeout", "20"}),
              0)
        << run.err.str();
    std::set<std::string> addresses;
    // A set keeps equal addresses once, so six entries for six cameras mean that no two share one.
    for (const SimCamera& camera : segment.Simulator().GetSegment().cameras)
        addresses.insert(FormatIPv4(camera.record.ip));
    EXPECT_EQ(addresses.size(), 6u);
    // The shared address goes to none of them: each holder would still collide.
    EXPECT_EQ(addresses.count("192.168.0.10"), 0u);
    // A fresh discovery over the same segment, to confirm through the program's own conflict check
    // that the collision is gone.
    ASSERT_EQ(run.Run({"list", "--wait", "200", "--format", "csv"}), 0);
    EXPECT_FALSE(Has(run.err.str(), "conflict")) << run.err.str();
}

// A reply from camera 02:4B:00:00:00:last at 192.168.0.ipLast. All other fields are zero.
CameraRecord Camera(unsigned char last, unsigned char ipLast)
{
    CameraRecord record{};
    const unsigned char mac[6] = {0x02, 0x4b, 0, 0, 0, last};
    std::memcpy(record.mac, mac, 6);
    const unsigned char ip[4] = {192, 168, 0, ipLast};
    if (ipLast != 0)  // 0: no address at all
        std::memcpy(record.ip, ip, 4);
    return record;
}

TEST(WatchConflicts, ReportEachConflictWhenItAppearsAndWhenItEnds)
{
    // Replies are forgotten after 3000 ms. The watch is given every time as an argument, so the
    // test sets the clock and waits for nothing.
    CConflictWatch watch(3000);
    // Round 1: two cameras on .10, one on .11.
    watch.OnReply(Camera(1, 10), 0);
    watch.OnReply(Camera(2, 10), 0);
    watch.OnReply(Camera(3, 11), 0);
    // OnReply just takes replies in; events come out of Update. .11 with its single camera brings
    // none.
    std::vector<ConflictEvent> events = watch.Update(100);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_TRUE(events[0].bBegins);
    EXPECT_EQ(ConflictEventText(events[0], "T"), "T conflict ip=192.168.0.10 macs=02:4B:00:00:00:01,02:4B:00:00:00:02");
    EXPECT_EQ(ConflictEventJson(events[0], "T"),
              "{\"time\":\"T\",\"event\":\"conflict\",\"ip\":\"192.168.0.10\",\"macs\":[\"02:4B:00:00:00:01\","
              "\"02:4B:00:00:00:02\"]}");
    // Round 2: the same: nothing new.
    watch.OnReply(Camera(1, 10), 1000);
    watch.OnReply(Camera(2, 10), 1000);
    EXPECT_TRUE(watch.Update(1100).empty());
    // Round 3: a third camera joins: the old set ends, the new one begins.
    watch.OnReply(Camera(3, 10), 2000);
    events = watch.Update(2100);
    ASSERT_EQ(events.size(), 2u);
    EXPECT_FALSE(events[0].bBegins);
    EXPECT_TRUE(events[1].bBegins);
    EXPECT_EQ(events[1].macs.size(), 3u);
    // Cameras 2 and 3 are given their own addresses; camera 1 keeps .10. Once
    // the old replies are past the forget time the conflict ends.
    // (Each forgotten camera changes the set: its end and the smaller set's beginning.)
    std::vector<ConflictEvent> all;
    // Replies from the new addresses do not wipe out the old ones on .10; those have to grow too
    // old. Camera 2 was last heard there at 1000 and camera 3 at 2000. At 4100 the first is 3100
    // ms old and dropped: three MACs end, two begin. At 5100 the second goes too and the conflict
    // ends. That makes the three events expected below.
    for (long long t = 3000; t <= 8000; t += 1000) {
        watch.OnReply(Camera(1, 10), t);
        watch.OnReply(Camera(2, 20), t);
        watch.OnReply(Camera(3, 21), t);
        events = watch.Update(t + 100);
        all.insert(all.end(), events.begin(), events.end());
    }
    ASSERT_EQ(all.size(), 3u);
    EXPECT_FALSE(all[0].bBegins);
    EXPECT_TRUE(all[1].bBegins);
    EXPECT_EQ(all[1].macs.size(), 2u);
    EXPECT_FALSE(all[2].bBegins);
    // 35 characters reach just into "macs=", enough to check the event's name and address.
    EXPECT_EQ(ConflictEventText(all[2], "T").substr(0, 35), "T conflict-ended ip=192.168.0.10 ma");
    // An ended conflict is reported once and not again in later rounds.
    EXPECT_TRUE(watch.Update(9100).empty());
}

// A conflict needs two different MACs on one address. Camera 1 answering twice from .10 is still
// one MAC, its reply from .11 belongs to another address, and cameras 2 and 3 share nothing but
// having no address.
TEST(WatchConflicts, ACameraHeardAtTwoAddressesIsNoConflictOfItsOwn)
{
    CConflictWatch watch(3000);
    watch.OnReply(Camera(1, 10), 0);
    watch.OnReply(Camera(1, 10), 0);
    watch.OnReply(Camera(1, 11), 0);
    watch.OnReply(Camera(2, 0), 0);  // no address
    watch.OnReply(Camera(3, 0), 0);
    EXPECT_TRUE(watch.Update(100).empty());
}

TEST(WatchConflicts, WatchPrintsAConflictOnTheSegment)
{
    CFakeSegment segment(FactorySegment(), SimBehaviour());
    FakeRun run(segment);
    int nRounds = 0;
    // Stops as soon as the conflict is printed. The limit of 400 polls ends the run if it never
    // is, so the test then fails instead of hanging. The spaces around the word keep
    // "conflict-ended" from matching.
    run.env.stop = [&]() { return ++nRounds > 400 || run.out.str().find(" conflict ") != std::string::npos; };
    run.Run({"watch", "--interval", "0.2"});
    std::string out = run.out.str();
    EXPECT_TRUE(Has(out, " conflict ip=192.168.0.10 macs=")) << out;
}

}  // namespace
