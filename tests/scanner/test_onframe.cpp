// The scanner's filter and dispatch: which frames reach the lists and the
// listener in which phase, in which order, and what the listener sees.
#include "camerascanner.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// A zeroed frame with a source MAC starting 02, the EtherType 0x232A in bytes 12 and 13 and the
// opcode in byte 17. The length checks allow frames too short for these fields: at 13 bytes the
// frame is all zero.
std::vector<unsigned char> Frame(unsigned char opcode, size_t length = 155)
{
    std::vector<unsigned char> f(length, 0);
    if (length >= 14) {
        f[6] = 0x02;  // from a station: locally administered, unicast
        f[12] = 0x23;
        f[13] = 0x2A;
    }
    if (length > 17)
        f[17] = opcode;
    return f;
}

// The opcode byte carries the status in its high half and 2 in its low half, so status 1 gives
// 0x12. Byte 11 ends the source MAC, and bytes 18 to 21 hold the address, 10.0.0.ipLast.
std::vector<unsigned char> Reply(unsigned char status, unsigned char macLast, unsigned char ipLast)
{
    std::vector<unsigned char> f = Frame(static_cast<unsigned char>((status << 4) | 2));
    f[11] = macLast;
    f[18] = 10;
    f[21] = ipLast;
    return f;
}

// A 19-byte head, whose last byte is the entry count, then 43 bytes per entry: two entries make
// 105 bytes. Entries differ only in the last byte of their MAC, so equal values in macLasts stand
// for the same access point.
std::vector<unsigned char> ApList(const std::vector<unsigned char>& macLasts)
{
    std::vector<unsigned char> f = Frame(0x15, 19 + 43 * macLasts.size());
    f[18] = static_cast<unsigned char>(macLasts.size());
    for (size_t i = 0; i < macLasts.size(); ++i)
        f[19 + 43 * i + 5] = macLasts[i];
    return f;
}

// Records every callback, and what the scanner says of the list flag at the
// moment of OnScanReply.
class CRecorder : public IScanListener {
public:
    explicit CRecorder(CCameraScanner* pScanner) : m_pScanner(pScanner) {}
    void OnFrameReceived(int nLength, const unsigned char*) override
    {
        m_events += "F" + std::to_string(nLength) + " ";
    }
    // The flag is read inside the callback, so a scanner that set it only after calling the
    // listener would be caught.
    void OnScanReply() override { m_events += m_pScanner->IsAccessPointList() ? "S(ap) " : "S(cam) "; }
    void OnSetReply() override { m_events += "C "; }

    // Empties the record as well, so each expectation covers only the events since the previous
    // Take().
    std::string Take()
    {
        std::string e = m_events;
        m_events.clear();
        return e;
    }

private:
    CCameraScanner* m_pScanner;
    std::string m_events;
};

class ScannerFilter : public testing::Test {
protected:
    // The recorder is not attached here. Each test calls SetListener itself, which lets one of
    // them feed a frame before any listener is set.
    ScannerFilter() : m_listener(&m_scanner) {}

    void Feed(const std::vector<unsigned char>& frame)
    {
        // OnFrame gets a copy, so the caller's frame can be fed again unchanged whatever happens
        // to the buffer.
        std::vector<unsigned char> copy(frame);
        m_scanner.OnFrame(static_cast<int>(copy.size()), copy.data());
    }

    CCameraScanner m_scanner;
    CRecorder m_listener;
};

}  // namespace

TEST_F(ScannerFilter, NothingReachesAListenerBeforeOneIsSet)
{
    m_scanner.Discover();
    // The phase and the frame are both right for a camera; only the missing listener keeps it out
    // of the list.
    Feed(Reply(1, 1, 1));
    EXPECT_EQ(m_scanner.m_cameras.GetCount(), 0);
    m_scanner.SetListener(&m_listener);
    Feed(Frame(0x12, 13));  // too short to be a protocol frame
    EXPECT_EQ(m_listener.Take(), "");
    EXPECT_EQ(m_scanner.m_cameras.GetCount(), 0);
}

TEST_F(ScannerFilter, IdleAcceptsNothing)
{
    m_scanner.SetListener(&m_listener);
    EXPECT_EQ(m_scanner.GetPhase(), PHASE_IDLE);
    // One well-formed frame of each kind, a camera reply, an access-point list and a set reply, so
    // that only the phase can be the reason for dropping them.
    Feed(Reply(1, 1, 1));
    Feed(ApList({1}));
    Feed(Frame(0x04));
    EXPECT_EQ(m_listener.Take(), "");
    EXPECT_EQ(m_scanner.m_cameras.GetCount(), 0);
    EXPECT_EQ(m_scanner.m_accessPoints.GetCount(), 0);
}

// A discovery reply from a group or all-zero MAC is no camera: no record, no
// listener call, as the command line drops it.
TEST_F(ScannerFilter, RepliesFromGroupAddressesAreDropped)
{
    m_scanner.SetListener(&m_listener);
    m_scanner.Discover();
    // Broadcast, multicast and all-zero. The lowest bit of the first byte marks a group address;
    // 0xFF and 0x01 have it, the 0x02 of Frame() does not.
    const unsigned char macs[3][6] = {{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF},
                                      {0x01, 0x00, 0x5E, 0x00, 0x00, 0x0A},
                                      {0x00, 0x00, 0x00, 0x00, 0x00, 0x00}};
    for (const auto& mac : macs) {
        std::vector<unsigned char> reply = Reply(1, 0, 9);
        std::memcpy(&reply[6], mac, 6);
        Feed(reply);
    }
    EXPECT_EQ(m_listener.Take(), "");
    EXPECT_EQ(m_scanner.m_cameras.GetCount(), 0);
    // The same reply from a station address gets through, so the earlier ones failed for their MAC
    // and not for the phase or the opcode.
    Feed(Reply(1, 7, 9));
    EXPECT_EQ(m_listener.Take(), "F155 S(cam) ");
    EXPECT_EQ(m_scanner.m_cameras.GetCount(), 1);
}

TEST_F(ScannerFilter, PhasesDecideWhatIsAccepted)
{
    struct Case {
        unsigned char opcode;
        const char* discovery;  // events while discovering
        const char* config;     // events while configuring
    };
    // Discovery takes low half 2 with status 1 and 6, but not 0 or 7. Configuration takes low
    // halves 3 and 4, with 0x53 accepted and 0x63 refused. The 0x05 and 0x25 rows are access-point
    // opcodes with a status other than the 1 of a real list, and neither phase takes them.
    const Case cases[] = {
        {0x12, "F155 S(cam) ", ""}, {0x62, "F155 S(cam) ", ""}, {0x72, "", ""},    {0x02, "", ""},
        {0x01, "", ""},             {0x05, "", ""},             {0x25, "", ""},    {0x04, "", "F155 C "},
        {0x03, "", "F155 C "},      {0x33, "", "F155 C "},      {0x53, "", "F155 C "}, {0x63, "", ""},
        {0x00, "", ""},             {0xFF, "", ""},
    };
    m_scanner.SetListener(&m_listener);
    for (const Case& c : cases) {
        // Needed for every case, since the SetNetwork below left the scanner configuring.
        m_scanner.Discover();
        Feed(Frame(c.opcode));
        EXPECT_EQ(m_listener.Take(), c.discovery) << std::hex << int(c.opcode);
        CameraRecord r;
        std::memset(&r, 0, sizeof(r));
        r.interfaceType = 1;
        r.addressMode = 1;
        m_scanner.SetNetwork(r);
        Feed(Frame(c.opcode));
        EXPECT_EQ(m_listener.Take(), c.config) << std::hex << int(c.opcode);
    }
    EXPECT_EQ(m_scanner.m_accessPoints.GetCount(), 0);
}

TEST_F(ScannerFilter, OtherFrameTypesAreDroppedAtTheDoor)
{
    m_scanner.SetListener(&m_listener);
    m_scanner.Discover();
    std::vector<unsigned char> ipv4 = Reply(1, 1, 1);
    ipv4[12] = 0x08;
    ipv4[13] = 0x00;
    Feed(ipv4);
    std::vector<unsigned char> swapped = Reply(1, 1, 1);
    // The right two bytes in the wrong order: the type must be compared in network byte order.
    swapped[12] = 0x2A;
    swapped[13] = 0x23;
    Feed(swapped);
    EXPECT_EQ(m_listener.Take(), "");
    EXPECT_EQ(m_scanner.m_cameras.GetCount(), 0);
}

TEST_F(ScannerFilter, DuplicatesMergeButStillReport)
{
    m_scanner.SetListener(&m_listener);
    m_scanner.Discover();
    Feed(Reply(1, 1, 5));
    Feed(Reply(1, 1, 5));
    EXPECT_EQ(m_scanner.m_cameras.GetCount(), 1);
    // The address is part of what identifies a row, so a camera that answers from a second one
    // gets a second row.
    Feed(Reply(2, 1, 6));
    EXPECT_EQ(m_scanner.m_cameras.GetCount(), 2) << "same MAC, another address: listed again";
    EXPECT_EQ(m_listener.Take(), "F155 S(cam) F155 S(cam) F155 S(cam) ");
}

TEST_F(ScannerFilter, AccessPointListsMergeAndSetTheFlag)
{
    m_scanner.SetListener(&m_listener);
    m_scanner.ScanAccessPoints();
    EXPECT_EQ(m_scanner.GetPhase(), PHASE_DISCOVERY);
    // The repeated 1 merges within a single frame, as the same entries do across frames below.
    Feed(ApList({1, 2, 1}));
    EXPECT_EQ(m_scanner.m_accessPoints.GetCount(), 2);
    Feed(ApList({1, 2}));
    EXPECT_EQ(m_scanner.m_accessPoints.GetCount(), 2);
    // A list without entries adds nothing but is still reported, so the listener learns that the
    // scan was answered.
    Feed(ApList({}));
    EXPECT_EQ(m_listener.Take(), "F148 S(ap) F105 S(ap) F19 S(ap) ");
    // A camera's reply after a list turns the flag back before OnScanReply.
    Feed(Reply(3, 9, 9));
    EXPECT_EQ(m_listener.Take(), "F155 S(cam) ");
    EXPECT_FALSE(m_scanner.IsAccessPointList());
    // A list that claims more entries than it carries gives the whole ones.
    std::vector<unsigned char> lying = ApList({7, 8});
    // The frame is 105 bytes long and holds two entries whatever the count says. Those two join
    // the two already listed, which makes 4.
    lying[18] = 200;
    Feed(lying);
    EXPECT_EQ(m_scanner.m_accessPoints.GetCount(), 4);
    EXPECT_TRUE(m_scanner.IsAccessPointList());
}

TEST_F(ScannerFilter, ConfigurationLeavesTheListsAlone)
{
    m_scanner.SetListener(&m_listener);
    m_scanner.Discover();
    Feed(Reply(1, 1, 1));
    char szKey[65] = {};
    m_scanner.SetWireless(0, 1, "net", 0, szKey);
    EXPECT_EQ(m_scanner.GetPhase(), PHASE_CONFIG);
    // Discards the events of the discovery reply, so that the next check sees only what arrives
    // while configuring.
    m_listener.Take();
    Feed(Reply(1, 2, 2));
    Feed(ApList({1}));
    Feed(Frame(0x33));
    // Of the three frames only the set reply 0x33 is reported; the camera reply and the list do
    // not even reach the frame callback.
    EXPECT_EQ(m_listener.Take(), "F155 C ");
    EXPECT_EQ(m_scanner.m_cameras.GetCount(), 1);
    EXPECT_EQ(m_scanner.m_accessPoints.GetCount(), 0);
    // The phase stays until the next request.
    Feed(Reply(1, 3, 3));
    EXPECT_EQ(m_scanner.GetPhase(), PHASE_CONFIG);
}

TEST_F(ScannerFilter, SetWirelessForACameraThatIsGoneSendsNothingAndKeepsGoing)
{
    m_scanner.SetListener(&m_listener);
    char szKey[65] = {};
    // Row 3 does not exist, yet the phase still changes, so a set reply is accepted afterwards.
    m_scanner.SetWireless(3, 1, "net", 0, szKey);  // the list is empty
    EXPECT_EQ(m_scanner.GetPhase(), PHASE_CONFIG);
    Feed(Frame(0x04));
    EXPECT_EQ(m_listener.Take(), "F155 C ");
}

TEST_F(ScannerFilter, ClearsEmptyTheLists)
{
    m_scanner.SetListener(&m_listener);
    m_scanner.Discover();
    Feed(Reply(1, 1, 1));
    // The discovery phase takes lists as well as camera replies, so both lists have one entry
    // before each clear is checked on its own.
    Feed(ApList({1}));
    m_scanner.ClearCameras();
    EXPECT_EQ(m_scanner.m_cameras.GetCount(), 0);
    EXPECT_EQ(m_scanner.m_accessPoints.GetCount(), 1);
    m_scanner.ClearAccessPoints();
    EXPECT_EQ(m_scanner.m_accessPoints.GetCount(), 0);
}

TEST_F(ScannerFilter, AskingAgainAfterASetJudgesAnswersWithoutMergingThem)
{
    m_scanner.SetListener(&m_listener);
    m_scanner.Discover();
    Feed(Reply(1, 1, 1));
    m_listener.Take();
    m_scanner.DiscoverToVerify();
    EXPECT_EQ(m_scanner.GetPhase(), PHASE_VERIFY);
    // The camera's answer with its new address reaches the listener's frame
    // callback only: no second row, no list rebuilt; a set reply is still one.
    Feed(Reply(1, 9, 9));
    Feed(ApList({1}));
    Feed(Frame(0x04));
    // The first F155 is the camera's reply, without an S event; the second belongs to the set
    // reply. The one-entry list would have shown as F62, so it was dropped before any callback.
    EXPECT_EQ(m_listener.Take(), "F155 F155 C ");
    EXPECT_EQ(m_scanner.m_cameras.GetCount(), 1);
    EXPECT_EQ(m_scanner.m_accessPoints.GetCount(), 0);
}
