// The scanner's phase filter and the merging of replies into its lists.
#include "cameraframes.h"
#include "scanmerge.h"

#include <gtest/gtest.h>

#include <cstring>
#include <future>
#include <thread>
#include <vector>

namespace {

// Builds a 155-byte reply whose sender MAC is 02:00:00:00:00:macLast and whose IP address, at
// offsets 18 to 21, is 10.0.0.ipLast. These two arguments thus settle whether two replies count as
// the same camera; the opcode settles which phase accepts them and the status recorded.
std::vector<unsigned char> Reply(unsigned char opcode, unsigned char macLast, unsigned char ipLast)
{
    std::vector<unsigned char> f(155, 0);
    f[6] = 0x02;  // a station's MAC: locally administered, unicast
    f[11] = macLast;
    f[12] = 0x23;
    f[13] = 0x2A;
    f[17] = opcode;
    f[18] = 10;
    f[21] = ipLast;
    return f;
}

// Builds an access-point list: 19 bytes of header, then 43 per entry, with the last MAC byte at 5
// and the SSID from 10. Entry 1 starts at 62, so its MAC byte is at 67 and its SSID, "B", at 72.
// The letter tells the entry's position, which lets a test see from which frame a kept record
// came. The sender MAC stays all zero.
std::vector<unsigned char> ApList(const std::vector<unsigned char>& macLasts, int claimedCount = -1)
{
    std::vector<unsigned char> f(19 + 43 * macLasts.size(), 0);
    f[12] = 0x23;
    f[13] = 0x2A;
    f[17] = 0x15;
    f[18] = static_cast<unsigned char>(claimedCount >= 0 ? claimedCount : static_cast<int>(macLasts.size()));
    for (size_t i = 0; i < macLasts.size(); ++i) {
        f[19 + 43 * i + 5] = macLasts[i];
        f[19 + 43 * i + 10] = static_cast<unsigned char>('A' + i);
    }
    return f;
}

}  // namespace

TEST(ScanFilter, PhasesAndOpcodes)
{
    struct Case {
        unsigned char opcode;
        bool idle, discovery, config, verify;
    };
    // A test of the low hex digit alone would not pass this table: 0x02 and 0x72 are refused while
    // 0x12, 0x22 and 0x62 are taken, and 0x63 is refused while 0x53 is taken. Verification takes
    // the camera replies and 0x04 but not the access-point list, 0x15.
    const Case cases[] = {
        {0x12, false, true, false, true},   {0x22, false, true, false, true},   {0x62, false, true, false, true},
        {0x72, false, false, false, false}, {0x02, false, false, false, false}, {0x01, false, false, false, false},
        {0x15, false, true, false, false},  {0x05, false, false, false, false}, {0x25, false, false, false, false},
        {0x04, false, false, true, true},   {0x03, false, false, true, false},  {0x33, false, false, true, false},
        {0x53, false, false, true, false},  {0x63, false, false, false, false}, {0x00, false, false, false, false},
        {0xFF, false, false, false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IsAcceptedInPhase(PHASE_IDLE, c.opcode), c.idle) << std::hex << int(c.opcode);
        EXPECT_EQ(IsAcceptedInPhase(PHASE_DISCOVERY, c.opcode), c.discovery) << std::hex << int(c.opcode);
        EXPECT_EQ(IsAcceptedInPhase(PHASE_CONFIG, c.opcode), c.config) << std::hex << int(c.opcode);
        EXPECT_EQ(IsAcceptedInPhase(PHASE_VERIFY, c.opcode), c.verify) << std::hex << int(c.opcode);
        EXPECT_FALSE(IsAcceptedInPhase(7, c.opcode));
    }
}

// Each camera notes the adapter row it answered on; a reply without one
// (-1) is kept as not known. A camera heard again on another adapter stays
// the camera it was: the record is not rewritten.
TEST(ScanMerge, ACameraNotesTheAdapterItAnsweredOn)
{
    CRecordList<CameraRecord> cameras;
    // The fourth reply repeats MAC 1 from adapter 4; it is not appended, so the first record must
    // still say 0.
    const struct {
        unsigned char macLast;
        int nAdapter;
        bool bAppended;
    } cases[] = {{1, 0, true}, {2, 9, true}, {3, -1, true}, {1, 4, false}, {4, 11, true}};
    for (const auto& c : cases)
        EXPECT_EQ(MergeDiscoveryReply(cameras, 155, Reply(0x12, c.macLast, 5).data(), c.nAdapter), c.bAppended)
            << int(c.macLast);
    const int expected[] = {0, 9, -1, 11};
    ASSERT_EQ(cameras.GetCount(), 4);
    for (int i = 0; i < 4; ++i) {
        CameraRecord r;
        ASSERT_TRUE(cameras.GetAt(i, &r));
        EXPECT_EQ(r.adapter, expected[i]) << i;
    }
    CameraRecord parsed;
    std::vector<unsigned char> frame = Reply(0x12, 7, 5);
    // The parser itself sets -1, so a row number reaches a record only through the merge's last
    // argument.
    ParseDiscoveryReply(155, frame.data(), &parsed);
    EXPECT_EQ(parsed.adapter, -1) << "a parsed reply alone names no adapter";
}

TEST(ScanMerge, CamerasAreKeyedByMacAndIp)
{
    CRecordList<CameraRecord> cameras;
    std::vector<unsigned char> a = Reply(0x12, 1, 5);
    EXPECT_TRUE(MergeDiscoveryReply(cameras, 155, a.data()));
    EXPECT_FALSE(MergeDiscoveryReply(cameras, 155, a.data())) << "same MAC and IP";
    // Opcode 0x22 gives status 2 and 0x12 gives status 1: the status is the opcode's high digit.
    // The new IP address makes this a second row, so the first one keeps status 1.
    std::vector<unsigned char> movedIp = Reply(0x22, 1, 6);
    EXPECT_TRUE(MergeDiscoveryReply(cameras, 155, movedIp.data())) << "same MAC, other IP";
    std::vector<unsigned char> other = Reply(0x12, 2, 5);
    EXPECT_TRUE(MergeDiscoveryReply(cameras, 155, other.data())) << "other MAC, same IP";
    ASSERT_EQ(cameras.GetCount(), 3);

    CameraRecord r;
    ASSERT_TRUE(cameras.GetAt(1, &r));
    EXPECT_EQ(r.ip[3], 6);
    EXPECT_EQ(r.currentStatus, 2);
    ASSERT_TRUE(cameras.GetAt(0, &r));
    EXPECT_EQ(r.currentStatus, 1) << "existing records are never updated";
    EXPECT_FALSE(cameras.GetAt(3, &r));
    EXPECT_FALSE(cameras.GetAt(-1, &r));
}

TEST(ScanMerge, AccessPointsAreKeyedByMac)
{
    CRecordList<AccessPointRecord> aps;
    // The third entry repeats the first within one frame, so entries are checked against those
    // just added as well; the return value counts the additions, here 2.
    std::vector<unsigned char> first = ApList({1, 2, 1});
    EXPECT_EQ(MergeAccessPointList(aps, static_cast<int>(first.size()), first.data()), 2);
    EXPECT_EQ(aps.GetCount(), 2);
    EXPECT_EQ(MergeAccessPointList(aps, static_cast<int>(first.size()), first.data()), 0);

    // Here MAC 2 comes first and so carries the SSID "A", where the earlier frame gave it "B";
    // finding "B" below shows that the old record was left alone.
    std::vector<unsigned char> second = ApList({2, 3});
    EXPECT_EQ(MergeAccessPointList(aps, static_cast<int>(second.size()), second.data()), 1);
    std::vector<AccessPointRecord> all;
    aps.Snapshot(&all);
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(all[0].mac[5], 1);
    EXPECT_EQ(all[1].mac[5], 2);
    EXPECT_EQ(all[1].ssid[0], 'B') << "the first report of an access point stays";
    EXPECT_EQ(all[2].mac[5], 3);

    std::vector<unsigned char> empty = ApList({});
    EXPECT_EQ(MergeAccessPointList(aps, static_cast<int>(empty.size()), empty.data()), 0);
}

TEST(ScanMerge, AccessPointCountBeyondTheFrameTakesTheEntriesThatFit)
{
    CRecordList<AccessPointRecord> aps;
    // Two hundred entries would need 8619 bytes and the frame has 105, so the merge must bound its
    // reading by the length it is given and not by the count byte.
    std::vector<unsigned char> lying = ApList({7, 8}, 200);
    EXPECT_EQ(MergeAccessPointList(aps, static_cast<int>(lying.size()), lying.data()), 2);
    EXPECT_EQ(aps.GetCount(), 2);
}

TEST(ScanMerge, ClearEmptiesTheList)
{
    CRecordList<CameraRecord> cameras;
    std::vector<unsigned char> a = Reply(0x12, 1, 5);
    MergeDiscoveryReply(cameras, 155, a.data());
    // Clearing has to forget whatever is used to spot repeats along with the records, or the same
    // camera could not be listed again.
    cameras.Clear();
    EXPECT_EQ(cameras.GetCount(), 0);
    EXPECT_TRUE(MergeDiscoveryReply(cameras, 155, a.data()));
}

// A burst of thousands: every camera once per address, in the order the
// replies came, each repeat and each other address told apart by all ten
// bytes of MAC and IP address.
TEST(ScanMerge, ThousandsOfRepliesKeepOrderAndDropOnlyRepeats)
{
    const int N = 10000;
    CRecordList<CameraRecord> cameras;
    // Spreads i over the last two MAC bytes, since one byte tells only 256 cameras apart: 300
    // becomes 1 and 44. With i below 10000 no two numbers share a MAC.
    auto numbered = [](int i, unsigned char ipLast) {
        std::vector<unsigned char> f = Reply(0x12, static_cast<unsigned char>(i & 0xFF), ipLast);
        f[10] = static_cast<unsigned char>(i >> 8);
        return f;
    };
    for (int i = 0; i < N; ++i) {
        std::vector<unsigned char> f = numbered(i, 1);
        EXPECT_TRUE(MergeDiscoveryReply(cameras, 155, f.data())) << i;
        // i / 2 is never greater than i, so the camera asked for is already listed; at i = 0 it is
        // the one just added. At 9999 the repeat is of 4999, far back in the list.
        if (i % 3 == 0) {
            std::vector<unsigned char> earlier = numbered(i / 2, 1);
            EXPECT_FALSE(MergeDiscoveryReply(cameras, 155, earlier.data())) << "repeat of " << i / 2;
        }
    }
    std::vector<unsigned char> moved = numbered(5, 2);
    EXPECT_TRUE(MergeDiscoveryReply(cameras, 155, moved.data())) << "same MAC, other IP";
    // Bytes beyond the key change nothing: a repeat with another name is a repeat.
    std::vector<unsigned char> renamed = numbered(7, 1);
    renamed[57] = 'X';
    EXPECT_FALSE(MergeDiscoveryReply(cameras, 155, renamed.data()));
    // The one extra record is camera 5 at its second address.
    ASSERT_EQ(cameras.GetCount(), N + 1);
    for (int i = 0; i < N; ++i) {
        CameraRecord r;
        ASSERT_TRUE(cameras.GetAt(i, &r));
        ASSERT_EQ(r.mac[5], static_cast<unsigned char>(i & 0xFF));
        ASSERT_EQ(r.mac[4], static_cast<unsigned char>(i >> 8));
        ASSERT_EQ(r.cameraName[0], '\0');
    }
    cameras.Clear();
    std::vector<unsigned char> first = numbered(0, 1);
    EXPECT_TRUE(MergeDiscoveryReply(cameras, 155, first.data())) << "a cleared list knows no repeats";
}

// A reader that must not wait takes what is there, or nothing while the
// list is held.
TEST(ScanMerge, TryCopyFromTakesTheNewElements)
{
    CRecordList<CameraRecord> cameras;
    std::vector<CameraRecord> shown;
    EXPECT_EQ(cameras.TryCopyFrom(0, &shown), 0);
    for (int i = 0; i < 5; ++i) {
        std::vector<unsigned char> f = Reply(0x12, static_cast<unsigned char>(i), 1);
        MergeDiscoveryReply(cameras, 155, f.data());
    }
    EXPECT_EQ(cameras.TryCopyFrom(0, &shown), 5);
    ASSERT_EQ(shown.size(), 5u);
    std::vector<unsigned char> f = Reply(0x12, 9, 1);
    MergeDiscoveryReply(cameras, 155, f.data());
    // The return value is the list's total, not the number copied: from 5 on, one record is copied
    // and 6 comes back. A reader passes the size of what it already has and needs no other
    // bookkeeping. An empty list gives 0, which differs from the -1 of a held one.
    EXPECT_EQ(cameras.TryCopyFrom(shown.size(), &shown), 6);
    ASSERT_EQ(shown.size(), 6u);
    EXPECT_EQ(shown[5].mac[5], 9);
    EXPECT_EQ(cameras.TryCopyFrom(shown.size(), &shown), 6);
    EXPECT_EQ(shown.size(), 6u) << "nothing new, nothing copied";
}

TEST(ScanMerge, TryCopyFromDoesNotWaitForAWriter)
{
    CRecordList<CameraRecord> cameras;
    std::vector<unsigned char> f = Reply(0x12, 1, 1);
    // The list needs exactly one record here: with none the comparison would have nothing to
    // compare, and with two it could be called again, and setting the promise twice would throw.
    MergeDiscoveryReply(cameras, 155, f.data());
    CameraRecord other;
    std::memset(&other, 0, sizeof(other));
    std::promise<void> inside;
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    // A writer that holds the list (its comparison waits) while the reader tries.
    std::thread writer([&] {
        cameras.AppendIfNew(other, [&](const CameraRecord&, const CameraRecord&) {
            inside.set_value();
            released.wait();
            return true;
        });
    });
    // Waits until the writer is inside its comparison, so the list is surely held when the reader
    // tries.
    inside.get_future().wait();
    std::vector<CameraRecord> shown;
    EXPECT_EQ(cameras.TryCopyFrom(0, &shown), -1);
    EXPECT_TRUE(shown.empty());
    // The release has to come before the join, or both threads would wait for ever. EXPECT suits
    // the checks above for a like reason: a failed ASSERT would leave the test with the thread
    // still joinable, and destroying such a std::thread ends the program.
    release.set_value();
    writer.join();
    // The comparison returned true, meaning the record is already there, so the count stays 1.
    EXPECT_EQ(cameras.TryCopyFrom(0, &shown), 1);
    EXPECT_EQ(shown.size(), 1u);
}

// The row key that the window's merge and the command line's discovery both
// use: the MAC and the IP address, nothing else.
TEST(CameraRowKey, IsTheMacAndTheAddressAlone)
{
    CameraRecord a;
    std::memset(&a, 0, sizeof(a));
    const unsigned char mac[6] = {0x02, 0x4B, 0x00, 0x00, 0x00, 0x0A}, ip[4] = {10, 0, 0, 5};
    std::memcpy(a.mac, mac, 6);
    std::memcpy(a.ip, ip, 4);
    // The length of 10 must be given, because a string made from the literal alone would stop
    // before the zero that is its third byte.
    EXPECT_EQ(CameraRowKey(a), std::string("\x02\x4B\x00\x00\x00\x0A\x0A\x00\x00\x05", 10));

    struct Case {
        const char* pszName;
        void (*edit)(CameraRecord*);
        bool bSameRow;
    };
    const Case cases[] = {
        {"same record", [](CameraRecord*) {}, true},
        {"other name, status, ports, mask, adapter",
         [](CameraRecord* r) {
             std::strcpy(r->cameraName, "renamed");
             r->currentStatus = 6;
             r->port1 = 81;
             r->netMask[0] = 255;
             r->adapter = 2;
         },
         true},
        {"other address", [](CameraRecord* r) { r->ip[3] ^= 0x80; }, false},
        {"address's first byte", [](CameraRecord* r) { r->ip[0] = 0; }, false},
        {"other MAC", [](CameraRecord* r) { r->mac[5] = 0x0B; }, false},
        {"MAC's first byte", [](CameraRecord* r) { r->mac[0] = 0; }, false},
        // A zero byte inside the key is a byte like any other.
        {"zero address", [](CameraRecord* r) { std::memset(r->ip, 0, 4); }, false},
    };
    for (const Case& c : cases) {
        CameraRecord b = a;
        c.edit(&b);
        EXPECT_EQ(CameraRowKey(a) == CameraRowKey(b), c.bSameRow) << c.pszName;
        EXPECT_EQ(CameraRowKey(b).size(), 10u) << c.pszName;
    }
}

// A discovery reply from a group or all-zero MAC is no camera's: the filter
// drops it and the merge never lists it. Other replies are not judged by
// their source (an access-point list's reporter is not recorded).
TEST(ScanMerge, RepliesFromGroupAndZeroMacsAreNoCameras)
{
    // The group bit is the lowest bit of the first byte: set in 0x01, 0x03, 0x33 and 0xFF, clear
    // in 0x02 and 0xFE. All zeros have it clear too, so that address needs a check of its own, and
    // over all six bytes, since a MAC with only its last byte set is a camera's.
    struct Case {
        const char* pszName;
        unsigned char mac[6];
        bool bCamera;
    } cases[] = {
        {"broadcast", {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, false},
        {"IPv4 multicast", {0x01, 0x00, 0x5E, 0x00, 0x00, 0x0A}, false},
        {"IPv6 multicast", {0x33, 0x33, 0x00, 0x00, 0x00, 0x01}, false},
        {"any group bit", {0x03, 0x4B, 0x00, 0x00, 0x00, 0x0A}, false},
        {"all zeros", {0x00, 0x00, 0x00, 0x00, 0x00, 0x00}, false},
        {"vendor unicast", {0x00, 0x0C, 0x5A, 0x10, 0x20, 0x01}, true},
        {"locally administered", {0x02, 0x4B, 0x00, 0x00, 0x00, 0x0A}, true},
        {"zero but the last byte", {0x00, 0x00, 0x00, 0x00, 0x00, 0x01}, true},
        {"all ones but the group bit", {0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pszName);
        std::vector<unsigned char> reply = Reply(0x12, 0, 1);
        std::memcpy(&reply[6], c.mac, 6);
        EXPECT_EQ(FilterReply(PHASE_DISCOVERY, 155, reply.data()), c.bCamera ? REPLY_TAKEN : REPLY_FROM_GROUP_MAC);
        // The phase is judged before the sender: in the configuration phase even a group MAC gives
        // REPLY_NOT_EXPECTED.
        EXPECT_EQ(FilterReply(PHASE_CONFIG, 155, reply.data()), REPLY_NOT_EXPECTED);
        CRecordList<CameraRecord> cameras;
        // The merge refuses such a sender by itself and does not rely on the filter having run.
        EXPECT_EQ(MergeDiscoveryReply(cameras, 155, reply.data()), c.bCamera);
        EXPECT_EQ(cameras.GetCount(), c.bCamera ? 1 : 0);
        // The same source on an access-point list or a set reply is taken.
        std::vector<unsigned char> list = ApList({1});
        std::memcpy(&list[6], c.mac, 6);
        EXPECT_EQ(FilterReply(PHASE_DISCOVERY, static_cast<int>(list.size()), list.data()), REPLY_TAKEN);
        std::vector<unsigned char> setReply = Reply(OP_SET_REPLY, 0, 0);
        std::memcpy(&setReply[6], c.mac, 6);
        EXPECT_EQ(FilterReply(PHASE_CONFIG, 155, setReply.data()), REPLY_TAKEN);
    }
}
