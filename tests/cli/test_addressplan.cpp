// Address planning on its own: which addresses a camera may be given, how a
// range is planned around the gateway, the adapter and the cameras that
// hold addresses, and what a plan may not give twice.
#include "addressplan.h"
#include "fakesegment.h"
#include "planfile.h"
#include "recordtexts.h"

#include <gtest/gtest.h>

#include <algorithm>

// The engine's names this file uses.
using kestrova::cli::AddressText;
using kestrova::cli::CheckHostAddress;
using kestrova::cli::CheckUsableMask;
using kestrova::cli::CheckGateway;
using kestrova::cli::CheckNameServer;
using kestrova::cli::HeldAddress;
using kestrova::cli::AssignRequest;
using kestrova::cli::CheckAssignRequest;
using kestrova::cli::TakeRange;
using kestrova::cli::RangeInSubnet;
using kestrova::cli::PlanAssign;
using kestrova::cli::AddressesToProbe;
using kestrova::cli::PassedOver;
using kestrova::cli::UniqueMacs;
using kestrova::cli::PlannedAddress;
using kestrova::cli::AddressConflict;
using kestrova::cli::CheckPlanDuplicates;
using kestrova::cli::CheckPlanHeld;
using kestrova::cli::PlanLine;
using kestrova::cli::PlanError;
using kestrova::cli::ReadPlan;
using kestrova::cli::FormatPlanError;

namespace {

// Turns a dotted literal into the number the planning functions take. The check is an EXPECT
// because gtest's ASSERT macros need a function that returns void; a mistyped literal therefore
// fails the test with its text but does not stop it.
uint32_t A(const char* pszText)
{
    unsigned char bytes[4];
    EXPECT_TRUE(TakeAddress(SettingField::IP_ADDRESS, pszText, bytes).empty()) << pszText;
    return AddressValue(bytes);
}

// One row of the host address table. pszReason holds just the start of the expected wording after
// the address, so a row need not repeat the full sentence.
struct HostCase {
    const char* pszAddress;
    const char* pszMask;
    const char* pszReason;  // nullptr: usable
};

class HostAddresses : public ::testing::TestWithParam<HostCase> {};

TEST_P(HostAddresses, AreRefusedWithTheReason)
{
    const HostCase& c = GetParam();
    // GATEWAY is an arbitrary choice of field: the check is told which field it judges and must
    // hand that same field back with a refusal.
    FieldProblem problem = CheckHostAddress(SettingField::GATEWAY, A(c.pszAddress), A(c.pszMask));
    if (c.pszReason == nullptr) {
        EXPECT_EQ(problem.reason, "") << c.pszAddress;
    } else {
        EXPECT_EQ(problem.field, SettingField::GATEWAY);
        EXPECT_EQ(problem.reason.find(std::string(c.pszAddress) + " " + c.pszReason), 0u)
            << c.pszAddress << ": " << problem.reason;
        EXPECT_EQ(problem.reason.back(), '.');
    }
}

INSTANTIATE_TEST_SUITE_P(
    AddressPlan, HostAddresses,
    ::testing::Values(HostCase{"0.0.0.0", "255.255.255.0", "is no address"},
                      HostCase{"0.1.2.3", "255.255.255.0", "is in 0.0.0.0/8"},
                      HostCase{"255.255.255.255", "255.255.255.0", "is the broadcast address"},
                      HostCase{"127.0.0.1", "255.0.0.0", "is a loopback address"},
                      HostCase{"224.0.0.1", "255.255.255.0", "is a multicast address"},
                      HostCase{"239.255.255.250", "255.255.255.0", "is a multicast address"},
                      HostCase{"240.0.0.1", "255.255.255.0", "is in the reserved range"},
                      HostCase{"192.168.10.0", "255.255.255.0", "is the network address of 192.168.10.0/24"},
                      HostCase{"192.168.10.255", "255.255.255.0", "is the broadcast address of 192.168.10.0/24"},
                      HostCase{"10.1.0.0", "255.255.0.0", "is the network address of 10.1.0.0/16"},
                      HostCase{"10.1.255.255", "255.255.0.0", "is the broadcast address of 10.1.0.0/16"},
                      HostCase{"192.168.10.255", "255.255.254.0", nullptr},
                      HostCase{"192.168.10.4", "255.255.255.254", nullptr},  // a /31 pair: both usable
                      HostCase{"192.168.10.5", "255.255.255.254", nullptr},
                      HostCase{"169.254.3.4", "255.255.0.0", nullptr},
                      HostCase{"192.168.10.2", "255.255.255.0", nullptr}));

TEST(AddressPlan, MasksSlashZeroAndSlashThirtyTwoAreRefusedAndTheRestKept)
{
    // The problem itself does not depend on where the value came from. Worded puts the source in
    // front, "--mask" for an option and "column mask" for a plan cell, so both spellings are
    // pinned here.
    EXPECT_EQ(Worded(CheckUsableMask(A("0.0.0.0")), Words::OPTIONS),
              "--mask: 0.0.0.0 (/0) leaves no room for a camera and its gateway.");
    EXPECT_EQ(Worded(CheckUsableMask(A("255.255.255.255")), Words::PLAN),
              "column mask: 255.255.255.255 (/32) leaves no room for a camera and its gateway.");
    // These run from /1 to /31. The last is the narrowest mask that still holds two usable
    // addresses, one for the camera and one for the gateway.
    for (const char* psz : {"128.0.0.0", "255.0.0.0", "255.255.255.0", "255.255.255.252", "255.255.255.254"})
        EXPECT_TRUE(CheckUsableMask(A(psz)).empty()) << psz;
    // A gateway may be none, never the camera itself or an unusable address.
    EXPECT_TRUE(CheckGateway(0, A("255.255.255.0"), A("10.0.0.5")).empty());
    EXPECT_EQ(Worded(CheckGateway(A("10.0.0.5"), A("255.255.255.0"), A("10.0.0.5")), Words::OPTIONS),
              "--gateway: 10.0.0.5 is the camera's own address.");
    EXPECT_NE(CheckGateway(A("10.0.0.255"), A("255.255.255.0"), A("10.0.0.5")).reason.find("broadcast"),
              std::string::npos);
    EXPECT_EQ(Worded(CheckNameServer(A("224.0.0.251"), true), Words::PLAN),
              "column dns: 224.0.0.251 is a multicast address.");
    EXPECT_FALSE(CheckNameServer(0, false).empty());
    EXPECT_TRUE(CheckNameServer(0, true).empty());
}

// One request as a user could type it. pszMessage is a part of the expected error, looked for
// anywhere in the text.
struct RequestCase {
    const char* pszName;
    const char* pszFirst;
    const char* pszLast;
    const char* pszMask;
    const char* pszGateway;
    const char* pszMessage;  // nullptr: accepted
};

class AssignRequests : public ::testing::TestWithParam<RequestCase> {};

TEST_P(AssignRequests, AreCheckedBeforeAnyCameraIsAsked)
{
    const RequestCase& c = GetParam();
    // ownAddresses stays empty in these rows, so the outcome rests on the range, the mask and the
    // gateway alone.
    AssignRequest r;
    r.first = A(c.pszFirst);
    r.last = A(c.pszLast);
    r.mask = A(c.pszMask);
    r.gateway = A(c.pszGateway);
    // The check reports through its return value: an empty string accepts the request, anything
    // else is the message for the user.
    std::string error = CheckAssignRequest(r);
    if (c.pszMessage == nullptr)
        EXPECT_EQ(error, "") << c.pszName;
    else
        EXPECT_NE(error.find(c.pszMessage), std::string::npos) << c.pszName << ": " << error;
}

INSTANTIATE_TEST_SUITE_P(
    AddressPlan, AssignRequests,
    ::testing::Values(
        RequestCase{"inside", "192.168.10.0", "192.168.10.20", "255.255.255.0", "192.168.10.1", nullptr},
        RequestCase{"subnet crossing", "192.168.10.250", "192.168.11.5", "255.255.255.0", "192.168.10.1",
                    "--range: 192.168.10.250-192.168.11.5 leaves the subnet 192.168.10.0/24 (it reaches into "
                    "192.168.11.0/24)"},
        RequestCase{"gateway outside", "192.168.11.10", "192.168.11.20", "255.255.255.0", "192.168.10.1",
                    "--gateway: 192.168.10.1 is outside the range's subnet 192.168.11.0/24"},
        RequestCase{"gateway is the broadcast", "10.0.0.10", "10.0.0.20", "255.255.255.0", "10.0.0.255",
                    "--gateway: 10.0.0.255 is the broadcast address of 10.0.0.0/24."},
        RequestCase{"gateway none", "10.0.0.10", "10.0.0.20", "255.255.255.0", "0.0.0.0", "--gateway"},
        RequestCase{"mask /0", "10.0.0.10", "10.0.0.20", "0.0.0.0", "10.0.0.1", "--mask: 0.0.0.0 (/0) leaves no room"},
        RequestCase{"mask /32", "10.0.0.10", "10.0.0.10", "255.255.255.255", "10.0.0.10", "(/32)"},
        RequestCase{"backwards", "10.0.0.20", "10.0.0.10", "255.255.255.0", "10.0.0.1", "comes after the last"},
        RequestCase{"loopback", "127.0.0.10", "127.0.0.20", "255.0.0.0", "127.0.0.1", "loopback"}),
    [](const ::testing::TestParamInfo<RequestCase>& info) { return CaseName(info.param.pszName); });

// A request together with what is known of the network, and the addresses that must come out of
// it.
struct PlanCase {
    const char* pszName;
    const char* pszFirst;
    const char* pszLast;
    const char* pszMask;
    const char* pszGateway;
    // Addresses of the adapter itself; they are copied into the request and may not be given to a
    // camera.
    std::vector<const char*> own;
    // Pairs of camera key and the address that camera holds now. A key also listed in cameras
    // belongs to a camera being planned; other keys belong to bystanders whose addresses are
    // taken.
    std::vector<std::pair<uint64_t, const char*>> held;
    std::vector<uint64_t> cameras;
    // The order matters: entry i is the address for cameras[i].
    std::vector<const char*> expected;  // empty: the range runs out
};

class AssignPlans : public ::testing::TestWithParam<PlanCase> {};

TEST_P(AssignPlans, SkipEveryAddressThatIsNotFree)
{
    const PlanCase& c = GetParam();
    AssignRequest r;
    r.first = A(c.pszFirst);
    r.last = A(c.pszLast);
    r.mask = A(c.pszMask);
    r.gateway = A(c.pszGateway);
    for (const char* psz : c.own)
        r.ownAddresses.push_back(A(psz));
    std::vector<HeldAddress> held;
    for (const auto& h : c.held) {
        HeldAddress entry;
        entry.macKey = h.first;
        entry.address = A(h.second);
        held.push_back(entry);
    }
    // PlanAssign is tried with requests that CheckAssignRequest accepts, the order a caller has to
    // follow. A row with a broken request stops here and is not mistaken for a planning failure.
    ASSERT_EQ(CheckAssignRequest(r), "") << c.pszName;
    std::vector<uint32_t> addresses;
    std::string error;
    bool bPlanned = PlanAssign(r, held, c.cameras, &addresses, &error);
    if (c.expected.empty()) {
        EXPECT_FALSE(bPlanned) << c.pszName;
        EXPECT_NE(error.find("too few free addresses"), std::string::npos) << error;
        // A failed plan is all or nothing. In "broadcast not handed out" the addresses .253 and
        // .254 would serve two of the three cameras, yet the list must stay empty.
        EXPECT_TRUE(addresses.empty());
        return;
    }
    ASSERT_TRUE(bPlanned) << c.pszName << ": " << error;
    // Fatal on purpose: the loop below indexes expected by the size of addresses, so a longer
    // result would read past its end.
    ASSERT_EQ(addresses.size(), c.expected.size()) << c.pszName;
    for (size_t i = 0; i < addresses.size(); ++i)
        EXPECT_EQ(AddressText(addresses[i]), c.expected[i]) << c.pszName << " camera " << i;
}

INSTANTIATE_TEST_SUITE_P(
    AddressPlan, AssignPlans,
    ::testing::Values(
        // The reproduced case: network address, gateway and the adapter's own address come first.
        PlanCase{"network gateway and own address", "192.168.10.0", "192.168.10.20", "255.255.255.0",
                 "192.168.10.1", {"192.168.10.2"}, {}, {1, 2, 3}, {"192.168.10.3", "192.168.10.4", "192.168.10.5"}},
        PlanCase{"broadcast at the end", "192.168.10.252", "192.168.10.255", "255.255.255.0", "192.168.10.1", {}, {},
                 {1, 2, 3}, {"192.168.10.252", "192.168.10.253", "192.168.10.254"}},
        PlanCase{"broadcast not handed out", "192.168.10.253", "192.168.10.255", "255.255.255.0", "192.168.10.1",
                 {}, {}, {1, 2, 3}, {}},
        PlanCase{"held by other cameras", "10.9.0.10", "10.9.0.20", "255.255.255.0", "10.9.0.1", {},
                 {{7, "10.9.0.10"}, {8, "10.9.0.12"}}, {1, 2}, {"10.9.0.11", "10.9.0.13"}},
        PlanCase{"a camera may keep its own", "10.9.0.10", "10.9.0.20", "255.255.255.0", "10.9.0.1", {},
                 {{1, "10.9.0.10"}, {2, "10.9.0.11"}}, {1, 2}, {"10.9.0.10", "10.9.0.11"}},
        PlanCase{"two cameras on one address", "10.9.0.10", "10.9.0.20", "255.255.255.0", "10.9.0.1", {},
                 {{1, "10.9.0.10"}, {2, "10.9.0.10"}}, {1, 2}, {"10.9.0.11", "10.9.0.12"}},
        PlanCase{"a /31 has no network or broadcast", "10.9.0.4", "10.9.0.5", "255.255.255.254", "10.9.0.4", {},
                 {}, {1}, {"10.9.0.5"}},
        PlanCase{"runs out", "10.9.0.1", "10.9.0.3", "255.255.255.0", "10.9.0.2", {"10.9.0.3"}, {}, {1, 2}, {}}),
    [](const ::testing::TestParamInfo<PlanCase>& info) { return CaseName(info.param.pszName); });

// A null pszFirst marks a refused text; pszMessage is read in that case alone.
struct RangeCase {
    const char* pszText;
    const char* pszFirst;    // nullptr: refused
    const char* pszLast;
    const char* pszMessage;  // part of the refusal
};

class Ranges : public ::testing::TestWithParam<RangeCase> {};

TEST_P(Ranges, AreTwoAddressesAroundOneDash)
{
    const RangeCase& c = GetParam();
    // Two marker values that no row expects as a result, so a write by a refused call would show.
    uint32_t first = 0x01010101u, last = 0x02020202u;
    std::string error = TakeRange(c.pszText, &first, &last);
    if (c.pszFirst == nullptr) {
        EXPECT_NE(error.find(c.pszMessage), std::string::npos) << c.pszText << ": " << error;
        // A refused range leaves the caller's values alone.
        EXPECT_EQ(first, 0x01010101u);
        EXPECT_EQ(last, 0x02020202u);
        return;
    }
    ASSERT_EQ(error, "") << c.pszText;
    EXPECT_EQ(AddressText(first), c.pszFirst);
    EXPECT_EQ(AddressText(last), c.pszLast);
}

INSTANTIATE_TEST_SUITE_P(
    AddressPlan, Ranges,
    ::testing::Values(RangeCase{"192.168.1.100-192.168.1.160", "192.168.1.100", "192.168.1.160", nullptr},
                      // Backwards is taken here; CheckAssignRequest names it.
                      RangeCase{"10.0.0.20-10.0.0.10", "10.0.0.20", "10.0.0.10", nullptr},
                      RangeCase{"10.0.0.5", nullptr, nullptr, "--range must be FIRST-LAST"},
                      RangeCase{"", nullptr, nullptr, "--range must be FIRST-LAST"},
                      RangeCase{"10.0.0.5-", nullptr, nullptr, "--range: four numbers 0 to 255"},
                      RangeCase{"-10.0.0.5", nullptr, nullptr, "--range: four numbers 0 to 255"},
                      RangeCase{"10.0.0.5-10.0.0.9-10.0.0.12", nullptr, nullptr, "--range: four numbers 0 to 255"},
                      RangeCase{"10.0.0.256-10.0.0.9", nullptr, nullptr,
                                "--range: each of the four numbers must be 0 to 255 (256 was given)."},
                      RangeCase{"=cmd|' /C calc'!A0-10.0.0.9", nullptr, nullptr, "--range: four numbers 0 to 255"}));

TEST(AddressPlan, ARangeIsInTheAdaptersSubnetOnlyWhenBothEndsAre)
{
    const uint32_t own = A("192.168.10.2"), mask24 = A("255.255.255.0");
    // Containment is about the subnet and not about usable hosts: the network address .0 and the
    // broadcast address .255 as ends are still inside.
    EXPECT_TRUE(RangeInSubnet(A("192.168.10.0"), A("192.168.10.255"), own, mask24));
    EXPECT_TRUE(RangeInSubnet(A("192.168.10.2"), A("192.168.10.2"), own, mask24));
    EXPECT_FALSE(RangeInSubnet(A("192.168.11.10"), A("192.168.11.20"), own, mask24));
    // Here the first address is inside and the last is not; the next line has it the other way
    // round. A check of one end alone would let one of the two through.
    EXPECT_FALSE(RangeInSubnet(A("192.168.10.250"), A("192.168.11.5"), own, mask24));
    EXPECT_FALSE(RangeInSubnet(A("192.168.9.250"), A("192.168.10.5"), own, mask24));
    // The same range under the adapter's wider mask is inside.
    EXPECT_TRUE(RangeInSubnet(A("192.168.9.250"), A("192.168.11.5"), own, A("255.255.0.0")));
}

TEST(AddressPlan, TheFirstProbeTakesSparesAfterThePlanSkippingWhatIsNotFree)
{
    // PlanAssign walks up from .10: .10 is free, .11 is held by camera 7, .12 is free, which
    // completes the plan for two cameras. The spares continue from there: .13 is the gateway, .15
    // the adapter and .16 is held by camera 8, leaving .14, .17, .18 and .19.
    AssignRequest r;
    r.first = A("10.9.0.10");
    r.last = A("10.9.0.200");
    r.mask = A("255.255.255.0");
    r.gateway = A("10.9.0.13");
    r.ownAddresses = {A("10.9.0.15")};
    std::vector<HeldAddress> held = {{7, A("10.9.0.11")}, {8, A("10.9.0.16")}};
    std::vector<uint64_t> cameras = {1, 2};
    std::vector<uint32_t> planned;
    std::string error;
    // AddressesToProbe takes the finished plan together with the same request, held list and
    // cameras, so planning has to succeed first.
    ASSERT_TRUE(PlanAssign(r, held, cameras, &planned, &error)) << error;
    std::vector<std::string> texts;
    for (uint32_t address : AddressesToProbe(r, held, cameras, planned))
        texts.push_back(AddressText(address));
    // The plan's two, then four spares past the gateway, the adapter and the held address.
    EXPECT_EQ(texts, (std::vector<std::string>{"10.9.0.10", "10.9.0.12", "10.9.0.14", "10.9.0.17", "10.9.0.18",
                                               "10.9.0.19"}));

    // One more spare for every sixteen cameras, and never more than 64.
    for (size_t nCameras : {15u, 16u, 40u, 1000u, 1100u}) {
        r.first = A("10.0.0.1");
        r.last = A("10.15.255.254");
        r.mask = A("255.240.0.0");
        r.gateway = A("10.15.255.254");
        std::vector<uint64_t> many;
        for (size_t i = 0; i < nCameras; ++i)
            many.push_back(0x024b00000000ull + i);
        // The vector planned is used again in each round, so PlanAssign must replace its contents;
        // if it appended, the size check below would fail.
        ASSERT_TRUE(PlanAssign(r, {}, many, &planned, &error)) << error;
        std::vector<uint32_t> probe = AddressesToProbe(r, {}, many, planned);
        // The division drops the remainder: 15 cameras get 4 spares, 16 get 5 and 40 get 6. For
        // 1000 the formula gives 66 and for 1100 it gives 72, both cut to 64.
        EXPECT_EQ(probe.size(), nCameras + std::min<size_t>(64, nCameras / 16 + 4)) << nCameras;
        // The plan must lead the probe list in unchanged order, with the spares behind it.
        EXPECT_TRUE(std::equal(planned.begin(), planned.end(), probe.begin())) << nCameras;
    }
}

TEST(AddressPlan, ARangeWithoutRoomForSparesProbesThePlanAlone)
{
    // The range has five addresses and its gateway lies outside. Three cameras take .10 to .12,
    // which leaves .13 and .14.
    AssignRequest r;
    r.first = A("10.9.0.10");
    r.last = A("10.9.0.14");
    r.mask = A("255.255.255.0");
    r.gateway = A("10.9.0.1");
    std::vector<uint64_t> cameras = {1, 2, 3};
    std::vector<uint32_t> planned;
    std::string error;
    ASSERT_TRUE(PlanAssign(r, {}, cameras, &planned, &error)) << error;
    // Three cameras would call for four spares and two addresses are left. These two are not
    // probed either: the result is exactly the plan.
    EXPECT_EQ(AddressesToProbe(r, {}, cameras, planned), planned);
}

TEST(AddressPlan, OnlyAddressesUpToThePlansHighestWerePassedOver)
{
    // The highest address stands in the middle of the list on purpose, so taking the last element,
    // .14, as the limit would fail for .19 and .20.
    std::vector<uint32_t> planned = {A("10.9.0.12"), A("10.9.0.20"), A("10.9.0.14")};
    // There is no lower limit: .11 lies below the lowest planned address and still counts. An
    // empty plan has no highest address, so it passed over nothing.
    EXPECT_TRUE(PassedOver(planned, A("10.9.0.11")));
    EXPECT_TRUE(PassedOver(planned, A("10.9.0.19")));
    EXPECT_TRUE(PassedOver(planned, A("10.9.0.20")));
    EXPECT_FALSE(PassedOver(planned, A("10.9.0.21")));
    EXPECT_FALSE(PassedOver(std::vector<uint32_t>(), A("10.9.0.1")));
}

// texts are the MAC addresses as typed, keys the numbers expected from them, in order.
struct OnlyCase {
    std::vector<std::string> texts;
    std::vector<uint64_t> keys;  // empty: refused
};

class OnlyLists : public ::testing::TestWithParam<OnlyCase> {};

TEST_P(OnlyLists, NameEachCameraOnceWhateverTheSpelling)
{
    const OnlyCase& c = GetParam();
    std::vector<uint64_t> keys;
    std::string error;
    bool bOk = UniqueMacs(c.texts, &keys, &error);
    if (c.keys.empty()) {
        EXPECT_FALSE(bOk);
        // One bad entry refuses the list, even when the entries before it are good.
        EXPECT_NE(error.find("is not a MAC address"), std::string::npos) << error;
        return;
    }
    ASSERT_TRUE(bOk) << error;
    EXPECT_EQ(keys, c.keys);
}

// A key is the MAC read as one 48-bit number, so letter case and the choice of colon or dash do
// not make a new camera. The second row shows that the order of first mention is kept and not
// sorted: 0b was typed first and stays in front of 0a, and its repeat is dropped.
INSTANTIATE_TEST_SUITE_P(
    AddressPlan, OnlyLists,
    ::testing::Values(OnlyCase{{"02:4b:00:00:00:0a", "02:4B:00:00:00:0A", "02-4b-00-00-00-0a"}, {0x024b0000000aull}},
                      OnlyCase{{"02:4b:00:00:00:0b", "02:4b:00:00:00:0a", "02-4B-00-00-00-0B"},
                               {0x024b0000000bull, 0x024b0000000aull}},
                      OnlyCase{{"02:4b:00:00:00:0a", ""}, {}},
                      OnlyCase{{"02:4b:00:00:00:0a", "02:4b:00:00:00"}, {}}));

TEST(AddressPlan, APlanGivingOneAddressTwiceNamesBothLinesAndHeldAddressesNameTheCamera)
{
    // The fields are the plan's line number, the camera key and the address.
    std::vector<PlannedAddress> planned = {
        {2, 0xA1, A("10.7.0.2")}, {3, 0xA2, A("10.7.0.3")}, {5, 0xA3, A("10.7.0.2")}, {6, 0xA4, A("10.7.0.9")},
        {7, 0xA5, A("10.7.0.200")}};
    std::vector<AddressConflict> duplicates = CheckPlanDuplicates(planned, {A("10.7.0.200")});
    ASSERT_EQ(duplicates.size(), 2u);
    EXPECT_EQ(duplicates[0].nLine, 5);
    EXPECT_NE(duplicates[0].reason.find("10.7.0.2 is also given on line 2"), std::string::npos);
    EXPECT_EQ(duplicates[1].nLine, 7);
    EXPECT_NE(duplicates[1].reason.find("the adapter's own address"), std::string::npos);

    // 10.7.0.3 is held by a camera the plan moves (allowed), 10.7.0.9 by one it does not name.
    std::vector<HeldAddress> held = {{0xA2, A("10.7.0.3")}, {0xA1, A("10.7.0.3")}, {0x024b000000ffull, A("10.7.0.9")}};
    std::vector<AddressConflict> taken = CheckPlanHeld(planned, held);
    ASSERT_EQ(taken.size(), 1u);
    EXPECT_EQ(taken[0].nLine, 6);
    EXPECT_NE(taken[0].reason.find("10.7.0.9 is held by camera 02:4B:00:00:00:FF, which the plan does not name"),
              std::string::npos)
        << taken[0].reason;
}

TEST(PlanColumns, NameServersAndThePppoeUserAreRead)
{
    std::vector<PlanLine> lines;
    std::vector<PlanError> errors;
    // The header has dns1 and dns3 but no dns2, which shows that columns are matched by name and
    // may be left out. The second row has empty cells throughout after the MAC.
    ASSERT_TRUE(ReadPlan("mac,mode,pppoe_user,dns1,dns3\n"
                         "02:4b:00:00:00:01,pppoe,dialer,10.0.0.53,0.0.0.0\n"
                         "02:4b:00:00:00:02,,,,\n",
                         &lines, &errors))
        << (errors.empty() ? "" : FormatPlanError("p", errors[0]));
    ASSERT_EQ(lines.size(), 2u);
    const NetworkChange& c = lines[0].change;
    EXPECT_TRUE(c.hasUser);
    EXPECT_EQ(c.user, "dialer");
    // dns1 and dns3 land in slots 0 and 2. Slot 1 stays unmarked because it had no column.
    EXPECT_TRUE(c.hasDns[0] && !c.hasDns[1] && c.hasDns[2]);
    EXPECT_EQ(FormatIPv4(c.dns[0]), "10.0.0.53");
    EXPECT_EQ(FormatIPv4(c.dns[2]), "0.0.0.0");  // clears that slot
    EXPECT_FALSE(lines[1].change.hasUser || lines[1].change.hasDns[0]);
}

// A row of a plan with one bad cell. nColumn counts from 1, so mac is 1 and dns1 is 5.
struct CellCase {
    const char* pszText;
    int nColumn;
    const char* pszReason;
};

class UnusableCells : public ::testing::TestWithParam<CellCase> {};

TEST_P(UnusableCells, AreRefusedByThePlanReader)
{
    const CellCase& c = GetParam();
    std::vector<PlanLine> lines;
    std::vector<PlanError> errors;
    EXPECT_FALSE(ReadPlan(std::string("mac,ip,mask,gateway,dns1\n") + c.pszText + "\n", &lines, &errors));
    // Exactly one error is wanted: the bad cell must not cause follow-up errors for the empty
    // cells beside it. The check is fatal because errors[0] is read next.
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].nLine, 2);
    EXPECT_EQ(errors[0].nColumn, c.nColumn);
    EXPECT_NE(errors[0].reason.find(c.pszReason), std::string::npos) << errors[0].reason;
}

// The bad ip and gateway cells stand in rows with an empty mask, so they must be refused for what
// they are, without a subnet to compare them with.
INSTANTIATE_TEST_SUITE_P(
    AddressPlan, UnusableCells,
    ::testing::Values(CellCase{"02:4b:00:00:00:01,0.0.0.0,,,", 2, "is no address"},
                      CellCase{"02:4b:00:00:00:01,255.255.255.255,,,", 2, "broadcast"},
                      CellCase{"02:4b:00:00:00:01,127.0.0.1,,,", 2, "loopback"},
                      CellCase{"02:4b:00:00:00:01,224.0.0.1,,,", 2, "multicast"},
                      CellCase{"02:4b:00:00:00:01,,0.0.0.0,,", 3, "(/0)"},
                      CellCase{"02:4b:00:00:00:01,,255.255.255.255,,", 3, "(/32)"},
                      CellCase{"02:4b:00:00:00:01,,,239.1.1.1,", 4, "multicast"},
                      CellCase{"02:4b:00:00:00:01,,,,127.0.0.53", 5, "loopback"}));

}  // namespace
