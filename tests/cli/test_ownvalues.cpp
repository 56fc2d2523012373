// What the camera reports and the user did not give: sent back as it is,
// never judged as if typed; a value that cannot go back as it is (port 0,
// fields a cut reply never carried, a 33-byte text) refuses that camera
// alone, naming what to give. And the listing's columns that no request
// carries (mode is one that does).
#include "fakesegment.h"
#include "testfiles.h"

#include "recordtexts.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Set-network requests that went to this camera.
std::vector<std::vector<unsigned char>> SetsTo(const CFakeSegment& segment, const unsigned char* pMac)
{
    // The frames are copied, so the list a test holds does not change when a later run sends more.
    // Sent() goes on collecting across runs of one segment, and a count therefore covers all the
    // runs before it.
    std::vector<std::vector<unsigned char>> frames;
    for (const auto& frame : segment.Sent()) {
        // The length is tested first, so a short frame never reaches the opcode read. Bytes 0 to 5
        // of a frame are its Ethernet destination, which ties a request to the camera it is
        // addressed to.
        if (frame.size() == SCAN_PACKET_SIZE && IsSetNetworkOpcode(frame[OPCODE_OFFSET]) &&
            std::memcmp(frame.data(), pMac, 6) == 0)
            frames.push_back(frame);
    }
    return frames;
}

std::string Mac(const SimSegment& segment, size_t i)
{
    // The same text serves as the argument that picks a camera and as the start of its expected
    // output line. The index is not checked against the segment's size.
    return FormatMacColons(segment.cameras[i].record.mac);
}

void SetAddressing(SimCamera* pCamera, unsigned char status, const char* pszIp)
{
    // An octet that sscanf does not reach stays 0, and each number is narrowed to one byte below.
    // The callers pass complete dotted addresses.
    unsigned int a = 0, b = 0, c = 0, d = 0;
    std::sscanf(pszIp, "%u.%u.%u.%u", &a, &b, &c, &d);
    const unsigned char ip[4] = {static_cast<unsigned char>(a), static_cast<unsigned char>(b),
                                 static_cast<unsigned char>(c), static_cast<unsigned char>(d)};
    const unsigned char mask[4] = {255, 255, 255, 0};
    const unsigned char gateway[4] = {ip[0], ip[1], ip[2], 1};
    std::memcpy(pCamera->record.ip, ip, 4);
    std::memcpy(pCamera->record.netMask, mask, 4);
    std::memcpy(pCamera->record.gateway, gateway, 4);
    pCamera->record.currentStatus = status;
}

// A PPPoE camera with a name and an account, and two plain ones.
SimSegment ThreeCameras()
{
    SimSegment segment = TestSegment(3);
    // Tests choose cameras by these indexes and spell out the addresses .30, .31 and .32 in the
    // output they expect, so the order and the numbers cannot change here alone.
    SetAddressing(&segment.cameras[0], STATUS_ETHERNET_PPPOE, "10.9.0.30");
    std::strcpy(segment.cameras[0].record.cameraName, "shop entrance");
    std::strcpy(segment.cameras[0].record.userName, "dialer");
    std::strcpy(segment.cameras[0].record.password, "dial-secret");
    SetAddressing(&segment.cameras[1], STATUS_ETHERNET_MANUAL, "10.9.0.31");
    SetAddressing(&segment.cameras[2], STATUS_ETHERNET_MANUAL, "10.9.0.32");
    return segment;
}

// Cuts the first discovery reply of a camera to nLength bytes (once: the
// replies that verify come whole).
void CutFirstReply(CFakeSegment* pSegment, const unsigned char* pMac, size_t nLength)
{
    // The lambda outlives this call, so it keeps its own copy of the MAC instead of the pointer.
    // The flag is behind a shared pointer so that copies of the callback agree on whether the cut
    // was made. Setting editReply replaces a callback set earlier.
    std::vector<unsigned char> mac(pMac, pMac + 6);
    auto pDone = std::make_shared<bool>(false);
    pSegment->editReply = [mac, nLength, pDone](std::vector<unsigned char>* pFrame) {
        // In a reply the camera is the sender, so its MAC is at byte 6, the Ethernet source, not
        // at byte 0 as in SetsTo. Other cameras' replies pass through whole.
        if (!*pDone && std::equal(mac.begin(), mac.end(), pFrame->begin() + 6)) {
            // The name starts at byte 57. A length of 60 therefore leaves three of its bytes, and
            // a length of 90 or more leaves all 33.
            pFrame->resize(nLength);
            *pDone = true;
        }
    };
}

}  // namespace

// --- values the camera reports -------------------------------------------

TEST(OwnValues, APortZeroRefusesThatCameraAloneAndTheBatchGoesOn)
{
    SimSegment cameras = ThreeCameras();
    // Port 0 is put into the record before the segment is built from it, so discovery already
    // reports it.
    cameras.cameras[1].record.port1 = 0;
    CFakeSegment segment(cameras, SimBehaviour());
    FakeRun run(segment);
    // No --port is given, so each request has to carry the port its camera reported. For camera 1
    // that is the 0 which cannot go back.
    int status = run.Run({"assign", "--range", "10.9.0.100-10.9.0.120", "--mask", "255.255.255.0", "--gateway",
                          "10.9.0.1", "--apply", "--wait", "200", "--timeout", "20"});
    // Status 3 is the mixed result: one camera refused, the others set. A single refused camera
    // gives 1 in the tests below, and a refused option or plan gives 2.
    EXPECT_EQ(status, 3) << run.err.str();
    const std::string out = run.out.str();
    EXPECT_NE(out.find(Mac(cameras, 1) + "  10.9.0.1"), std::string::npos) << out;
    EXPECT_NE(out.find("  refused: the camera reports port 0, give --port with kestrova-cli set\n"), std::string::npos)
        << out;
    // One line for each of the three cameras: the refusal takes the place of the result and adds
    // no line.
    EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 3) << out;
    EXPECT_EQ(run.err.str().find("--port"), std::string::npos) << "no option is blamed: " << run.err.str();
    // The refusal comes before sending: camera 1 gets no request at all, while camera 2 gets
    // exactly one, with no repeat.
    EXPECT_TRUE(SetsTo(segment, cameras.cameras[1].record.mac).empty());
    EXPECT_EQ(SetsTo(segment, cameras.cameras[2].record.mac).size(), 1u);
    for (size_t i : {size_t(0), size_t(2)}) {
        size_t n = out.find(Mac(cameras, i) + "  10.9.0.1");
        // An assertion, because the next line calculates with n.
        ASSERT_NE(n, std::string::npos) << out;
        // The offset 29 is 17 characters of MAC, 2 spaces and 10 characters of address such as
        // 10.9.0.100. It holds because every address in the range has a three-digit last octet.
        EXPECT_EQ(out.substr(n + 29, 10), "  verified") << out;
    }
}

TEST(OwnValues, APortZeroIsRefusedForOneSetUnlessThePortIsGiven)
{
    // The same port 0 as in the batch, but for a single camera and twice: first without --port,
    // then with it.
    SimSegment cameras = ThreeCameras();
    cameras.cameras[1].record.port1 = 0;
    CFakeSegment segment(cameras, SimBehaviour());
    FakeRun run(segment);
    EXPECT_EQ(run.Run({"set", Mac(cameras, 1), "--name", "Yard", "--wait", "200", "--timeout", "20"}), 1);
    // The whole output is compared, so nothing else may be printed. The advice is shorter than in
    // the batch, because the user is already running set.
    EXPECT_EQ(run.out.str(), Mac(cameras, 1) + "  10.9.0.31  refused: the camera reports port 0, give --port\n");
    EXPECT_TRUE(SetsTo(segment, cameras.cameras[1].record.mac).empty());
    // With --port 80 the reported 0 is no longer needed, and the same change of name goes through.
    EXPECT_EQ(run.Run({"set", Mac(cameras, 1), "--name", "Yard", "--port", "80", "--wait", "200", "--timeout", "20"}),
              0)
        << run.err.str();
    // Read from the simulator, which holds what the camera took, and not from the local segment
    // the test began with.
    EXPECT_EQ(segment.Simulator().GetSegment().cameras[1].record.port1, 80);
}

TEST(OwnValues, AMaskThatIsNoMaskGoesBackAsItIsUnlessAnAddressNeedsIt)
{
    SimSegment cameras = ThreeCameras();
    const unsigned char odd[4] = {255, 0, 255, 0};
    std::memcpy(cameras.cameras[2].record.netMask, odd, 4);
    CFakeSegment segment(cameras, SimBehaviour());
    FakeRun run(segment);
    // Untouched, the camera's own mask is sent back byte for byte.
    ASSERT_EQ(run.Run({"set", Mac(cameras, 2), "--name", "Odd mask", "--wait", "200", "--timeout", "20"}), 0)
        << run.err.str();
    std::vector<std::vector<unsigned char>> sets = SetsTo(segment, cameras.cameras[2].record.mac);
    // Asserted, since the next check reads sets[0]. Bytes 22 to 25 of the request carry the mask.
    ASSERT_EQ(sets.size(), 1u);
    EXPECT_EQ(0, std::memcmp(&sets[0][22], odd, 4));
    EXPECT_EQ(run.out.str().find("verified") != std::string::npos, true) << run.out.str();
    // A new address cannot be judged under it: that camera is refused, no option blamed.
    EXPECT_EQ(run.Run({"set", Mac(cameras, 2), "--ip", "10.9.0.77", "--wait", "200", "--timeout", "20"}), 1);
    // The reason quotes the camera's mask and asks for --mask. It is printed on standard output as
    // that camera's result, with status 1, not as an option error with status 2.
    EXPECT_NE(run.out.str().find("refused: the camera reports the mask 255.0.255.0, which cannot judge the new address; give --mask\n"), std::string::npos)
        << run.out.str();
    EXPECT_NE(run.out.str().find("give --mask"), std::string::npos) << run.out.str();
    // Still one: this is the request of the first run, so the refused run added none.
    EXPECT_EQ(SetsTo(segment, cameras.cameras[2].record.mac).size(), 1u);
    EXPECT_EQ(run.Run({"set", Mac(cameras, 2), "--ip", "10.9.0.77", "--mask", "255.255.255.0", "--wait", "200",
                       "--timeout", "20"}),
              0)
        << run.err.str();
}

// --- a reply shorter than the layout ---------------------------------------

TEST(CutReply, SendsNoFieldItNeverCarriedAndNamesThem)
{
    SimSegment cameras = ThreeCameras();
    CFakeSegment segment(cameras, SimBehaviour());
    CutFirstReply(&segment, cameras.cameras[0].record.mac, 60);  // "sho" of the name, no account
    FakeRun run(segment);
    EXPECT_EQ(run.Run({"set", Mac(cameras, 0), "--port", "81", "--wait", "200", "--timeout", "20"}), 1)
        << run.err.str();
    // The address lies before the cut, so the line can still show 10.9.0.30. The name counts as
    // missing although its first three bytes came: a part of a field is not used as its value.
    EXPECT_EQ(run.out.str(), Mac(cameras, 0) +
                                 "  10.9.0.30  refused: its discovery reply was cut short: the name, the PPPoE user "
                                 "name and the PPPoE password were not received; give --name, --pppoe-user and "
                                 "--pppoe-password-file\n");
    EXPECT_TRUE(SetsTo(segment, cameras.cameras[0].record.mac).empty());
    // The camera's own record shows that its name and user name were not overwritten with "sho" or
    // blanks.
    const CameraRecord& kept = segment.Simulator().GetSegment().cameras[0].record;
    EXPECT_STREQ(kept.cameraName, "shop entrance");
    EXPECT_STREQ(kept.userName, "dialer");
}

TEST(CutReply, GoesWhenTheMissingFieldsAreGiven)
{
    SimSegment cameras = ThreeCameras();
    CFakeSegment segment(cameras, SimBehaviour());
    CutFirstReply(&segment, cameras.cameras[0].record.mac, 60);
    FakeRun run(segment);
    // The file ends in a line break that is not part of the password: the camera must end up with
    // "new-secret" alone.
    std::string password = TempFile("cut-password.txt", "new-secret\n");
    // Each of the three fields the refusal names is given here, so nothing is left to take from
    // the cut reply. The reply that verifies the change comes whole, because the cut is made once.
    EXPECT_EQ(run.Run({"set", Mac(cameras, 0), "--port", "81", "--name", "Shop", "--pppoe-user", "dialer2",
                       "--pppoe-password-file", password, "--wait", "200", "--timeout", "20"}),
              0)
        << run.err.str();
    const CameraRecord& now = segment.Simulator().GetSegment().cameras[0].record;
    EXPECT_EQ(now.port1, 81);
    EXPECT_STREQ(now.cameraName, "Shop");
    EXPECT_STREQ(now.userName, "dialer2");
    EXPECT_STREQ(now.password, "new-secret");
}

TEST(CutReply, InAPlanRefusesItsLineAndTheOthersGo)
{
    SimSegment cameras = ThreeCameras();
    CFakeSegment segment(cameras, SimBehaviour());
    // The name takes bytes 57 to 89, so 93 bytes hold all of it and three more. That is why the
    // refusal below leaves the name out.
    CutFirstReply(&segment, cameras.cameras[0].record.mac, 93);  // the name came whole, the account did not
    FakeRun run(segment);
    // The plan sets the port alone, so every other field must come from what each camera reported.
    std::string plan = TempFile("cut-plan.csv", "mac,port\n" + Mac(cameras, 0) + ",81\n" + Mac(cameras, 1) + ",82\n");
    EXPECT_EQ(run.Run({"apply", plan, "--wait", "200", "--timeout", "20"}), 3) << run.err.str();
    // A plan's user is sent to the pppoe_user cell instead of --pppoe-user, while the password is
    // still asked for as a file.
    EXPECT_NE(run.out.str().find(Mac(cameras, 0) + "  10.9.0.30  refused: its discovery reply was cut short: the "
                                                   "PPPoE user name and the PPPoE password were not received; fill "
                                                   "the plan's pppoe_user cell and give --pppoe-password-file"),
              std::string::npos)
        << run.out.str();
    EXPECT_NE(run.out.str().find(Mac(cameras, 1) + "  10.9.0.31  verified"), std::string::npos) << run.out.str();
    EXPECT_TRUE(SetsTo(segment, cameras.cameras[0].record.mac).empty());
}

TEST(CutReply, AThirtyThreeByteNameIsNeverCutOnTheWayBack)
{
    SimSegment cameras = ThreeCameras();
    CFakeSegment segment(cameras, SimBehaviour());
    // A copy of the MAC for the lambda. Unlike CutFirstReply, this callback has no flag and edits
    // each reply of the camera, so both the list run and the set run see the long name.
    const std::vector<unsigned char> mac(cameras.cameras[1].record.mac, cameras.cameras[1].record.mac + 6);
    // A station that fills all 33 bytes of the name, without a terminator.
    segment.editReply = [mac](std::vector<unsigned char>* pFrame) {
        if (std::equal(mac.begin(), mac.end(), pFrame->begin() + 6))
            std::memset(pFrame->data() + 57, 'N', 33);
    };
    FakeRun run(segment);
    // A long name is worth a warning, not a failure: list still exits with 0 and shows the first
    // 32 bytes.
    ASSERT_EQ(run.Run({"list", "--wait", "200"}), 0);
    EXPECT_NE(run.err.str().find("warning: " + Mac(cameras, 1) + ": its name is 33 bytes long; the first 32 are shown"),
              std::string::npos)
        << run.err.str();
    EXPECT_EQ(run.Run({"set", Mac(cameras, 1), "--port", "81", "--wait", "200", "--timeout", "1"}), 1);
    // A name typed by the user may have 32 bytes at most. Sending back the first 32 would rename
    // the camera without a word, so the change of port is refused until --name is given.
    EXPECT_NE(run.out.str().find("refused: the camera reports the name 33 bytes long, more than a request carries "
                                 "back; give --name"),
              std::string::npos)
        << run.out.str();
    EXPECT_TRUE(SetsTo(segment, cameras.cameras[1].record.mac).empty());
}

TEST(CutReply, ListSaysWhichCamerasItHeardOnlyInPart)
{
    SimSegment cameras = ThreeCameras();
    CFakeSegment segment(cameras, SimBehaviour());
    CutFirstReply(&segment, cameras.cameras[0].record.mac, 60);
    FakeRun run(segment);
    // A part-heard camera does not fail the listing either. The warning goes to standard error,
    // apart from the listing itself.
    ASSERT_EQ(run.Run({"list", "--wait", "200"}), 0);
    // The same fields are named as when set refuses, but no option is asked for, since list sends
    // no change.
    EXPECT_NE(run.err.str().find("warning: " + Mac(cameras, 0) +
                                 ": its discovery reply was cut short: the name, the PPPoE user "
                                 "name and the PPPoE password were not received"),
              std::string::npos)
        << run.err.str();
}

// --- addresses under DHCP or PPPoE ---------------------------------------

struct DynamicCase {
    const char* pszName;
    unsigned char status;
    // Added after the arguments that all cases share.
    std::vector<std::string> args;
    // 2 when the options are refused, 0 when the change is made.
    int nExit;
    const char* pszMessage;  // on standard error; null: none expected
};

// No set-up of its own: each case builds a fresh segment and run in the test body.
class AddressUnderDynamicMode : public ::testing::TestWithParam<DynamicCase> {};

TEST_P(AddressUnderDynamicMode, NeedsStatic)
{
    const DynamicCase& c = GetParam();
    SimSegment cameras = ThreeCameras();
    cameras.cameras[1].record.currentStatus = c.status;
    CFakeSegment segment(cameras, SimBehaviour());
    FakeRun run(segment);
    // Supplies a PPPoE password, so the PPPoE case needs none among its arguments and differs from
    // the others in its address option alone.
    run.environment["KESTROVA_PPPOE_PASSWORD"] = "pw";
    std::vector<std::string> args = {"set", Mac(cameras, 1), "--wait", "200", "--timeout", "20", "--no-probe"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    EXPECT_EQ(run.Run(args), c.nExit) << c.pszName << ": " << run.err.str();
    // The message decides which outcome is checked: with one, nothing may have been sent to the
    // camera; without one, exactly one request must have gone out.
    if (c.pszMessage != nullptr) {
        EXPECT_NE(run.err.str().find(c.pszMessage), std::string::npos) << c.pszName << ": " << run.err.str();
        EXPECT_TRUE(SetsTo(segment, cameras.cameras[1].record.mac).empty()) << c.pszName;
    } else {
        EXPECT_EQ(SetsTo(segment, cameras.cameras[1].record.mac).size(), 1u) << c.pszName;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Set, AddressUnderDynamicMode,
    ::testing::Values(
        DynamicCase{"dhcp camera, ip", STATUS_ETHERNET_DHCP, {"--ip", "10.9.0.60"}, 2,
                    ": --ip: the camera uses DHCP, which gives it its address; add --static to set a fixed one"},
        DynamicCase{"pppoe camera, gateway", STATUS_WIRELESS_PPPOE, {"--gateway", "10.9.0.254"}, 2,
                    ": --gateway: the camera uses PPPoE, which gives it its address; add --static"},
        DynamicCase{"dhcp asked with a mask", STATUS_ETHERNET_MANUAL, {"--dhcp", "--mask", "255.255.0.0"}, 2,
                    ": --mask: under DHCP the camera is given its address; add --static"},
        DynamicCase{"dhcp camera with static", STATUS_ETHERNET_DHCP, {"--static", "--ip", "10.9.0.60"}, 0, nullptr},
        DynamicCase{"dhcp camera, its own address", STATUS_ETHERNET_DHCP, {"--ip", "10.9.0.31", "--name", "x"}, 0,
                    nullptr}),
    [](const ::testing::TestParamInfo<DynamicCase>& info) { return CaseName(info.param.pszName); });

// --- the listing's columns as a plan -------------------------------------

TEST(ListingAsPlan, TheModeColumnIsReadAndChangesTheAddressing)
{
    SimSegment cameras = ThreeCameras();
    // Set before the listing is made, so that the row reads Ethernet_DHCP and dhcp.
    cameras.cameras[1].record.currentStatus = STATUS_ETHERNET_DHCP;
    CFakeSegment segment(cameras, SimBehaviour());
    FakeRun run(segment);
    run.environment["KESTROVA_PPPOE_PASSWORD"] = "dial-secret";  // the PPPoE camera's line
    ASSERT_EQ(run.Run({"list", "--wait", "200", "--format", "csv", "--sort", "mac"}), 0);
    std::string listing = run.out.str();
    const std::string dhcpRow = Mac(cameras, 1) + ",10.9.0.31,255.255.255.0,10.9.0.1,";
    // Finding the row first and searching on from there keeps the edit away from the rows before
    // camera 1.
    size_t nRow = listing.find(dhcpRow);
    ASSERT_NE(nRow, std::string::npos) << listing;
    // Status and mode stand side by side in the listing. Just the mode is edited: the status cell
    // still repeats what the camera reports, which a plan must do.
    size_t nMode = listing.find(",Ethernet_DHCP,dhcp,", nRow);
    ASSERT_NE(nMode, std::string::npos) << listing;
    // The installer fixes the DHCP camera on its address: mode manual.
    listing.replace(nMode, std::strlen(",Ethernet_DHCP,dhcp,"), ",Ethernet_DHCP,manual,");
    std::string plan = TempFile("mode-plan.csv", listing);
    // The plan holds all three cameras. The rows left as listed must not fail, or the status would
    // not be 0.
    EXPECT_EQ(run.Run({"apply", plan, "--wait", "200", "--timeout", "20"}), 0) << run.err.str();
    EXPECT_EQ(segment.Simulator().GetSegment().cameras[1].record.currentStatus, STATUS_ETHERNET_MANUAL);
    // The address is the one the camera had under DHCP, now fixed.
    EXPECT_NE(run.out.str().find(Mac(cameras, 1) + "  10.9.0.31  verified"), std::string::npos) << run.out.str();
}

struct ListedCase {
    const char* pszName;
    // One column name, or several joined by commas. The cells below must match it in number.
    std::string header;
    // "{0}" and "{2}" stand for the MACs of the first and third camera, which are known only once
    // the segment exists.
    std::string cells;     // after the MAC
    const char* pszError;  // null: the plan is taken
};

class ListedColumns : public ::testing::TestWithParam<ListedCase> {};

TEST_P(ListedColumns, AreRefusedByNameUnlessTheyRepeatTheCamera)
{
    const ListedCase& c = GetParam();
    SimSegment cameras = ThreeCameras();
    // Makes the listing's wifi value NO for this camera, so YES is the changed value in the cases
    // below.
    cameras.cameras[1].record.wifiCapability = 0;
    // The second and third camera share an address.
    std::memcpy(cameras.cameras[2].record.ip, cameras.cameras[1].record.ip, 4);
    CFakeSegment segment(cameras, SimBehaviour());
    FakeRun run(segment);
    // The case is shared and const, so the MACs are filled into a copy. One occurrence of each
    // mark is replaced.
    std::string cells = c.cells;
    for (const auto& entry : {std::make_pair(std::string("{0}"), Mac(cameras, 0)),
                              std::make_pair(std::string("{2}"), Mac(cameras, 2))}) {
        size_t n = cells.find(entry.first);
        if (n != std::string::npos)
            cells.replace(n, entry.first.size(), entry.second);
    }
    std::string plan = TempFile("listed.csv", "mac," + c.header + ",name\n" + Mac(cameras, 1) + "," + cells +
                                                   ",Listed\n");
    // A dry run, so even an accepted plan sends nothing and the last check holds for every case.
    int status = run.Run({"apply", plan, "--dry-run", "--wait", "200"});
    if (c.pszError == nullptr) {
        EXPECT_EQ(status, 0) << c.pszName << ": " << run.err.str();
    } else {
        // One cell that differs from the camera refuses the plan as a whole with status 2, unlike
        // a refusal of one camera, which gives 3.
        EXPECT_EQ(status, 2) << c.pszName;
        EXPECT_NE(run.err.str().find(c.pszError), std::string::npos) << c.pszName << ": " << run.err.str();
    }
    EXPECT_TRUE(SetsTo(segment, cameras.cameras[1].record.mac).empty());
}

INSTANTIATE_TEST_SUITE_P(
    Apply, ListedColumns,
    ::testing::Values(
        ListedCase{"status as listed", "status", "Ethernet_Manual", nullptr},
        ListedCase{"status in another case", "status", "ethernet_manual", nullptr},
        ListedCase{"status changed", "status", "Ethernet_DHCP",
                   "line 2, column 2 (status): the status cannot be set: the camera reports Ethernet_Manual "
                   "(\"Ethernet_DHCP\" was given); the mode column sets the addressing"},
        ListedCase{"wifi as listed", "wifi", "NO", nullptr},
        ListedCase{"wifi changed", "wifi", "YES",
                   "line 2, column 2 (wifi): wifi is the camera's hardware and cannot be set"},
        ListedCase{"conflict as listed", "conflict", "{2}", nullptr},
        ListedCase{"conflict with a host a probe found", "conflict", "{2} 3C:22:FB:01:02:03", nullptr},
        ListedCase{"conflict cleared by hand", "status,conflict", "Ethernet_Manual,",
                   nullptr},  // an empty cell leaves it as it is
        ListedCase{"conflict naming another camera", "conflict", "{0}",
                   "line 2, column 2 (conflict): a conflict cannot be set: the cameras heard at 10.9.0.31 besides "
                   "it are "},
        ListedCase{"conflict that is no list", "conflict", "many",
                   "line 2, column 2 (conflict): a conflict cannot be set"}),
    [](const ::testing::TestParamInfo<ListedCase>& info) { return CaseName(info.param.pszName); });
