// The scanner against the simulated cameras: discovery, access points and the
// two set requests, checked against what the cameras hold.
#include "camerascanner.h"
#include "cameraframes.h"
#include "rawio.h"
#include "wireharness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <mutex>
#include <vector>

namespace {

// Records the order of the callbacks, as a listener on the worker sees them.
class CEventLog : public IScanListener {
public:
    void OnFrameReceived(int nLength, const unsigned char* pFrame) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_events.push_back('F');
        m_lastOpcode = FrameOpcode(nLength, pFrame);
    }
    void OnScanReply() override { Add('S'); }
    void OnSetReply() override { Add('C'); }

    void Reset()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_events.clear();
    }
    std::string Events()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_events;
    }
    int Count(char c)
    {
        std::string e = Events();
        return static_cast<int>(std::count(e.begin(), e.end(), c));
    }

private:
    void Add(char c)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_events.push_back(c);
    }
    std::mutex m_mutex;
    std::string m_events;
    unsigned char m_lastOpcode = 0;
};

bool WaitFor(const std::function<bool()>& pred, DWORD dwTimeoutMs = 20000)
{
    DWORD dwStart = ::GetTickCount();
    while (!pred()) {
        if (::GetTickCount() - dwStart > dwTimeoutMs)
            return false;
        ::Sleep(20);
    }
    return true;
}

void ExpectSameCamera(const CameraRecord& got, const CameraRecord& want, size_t i)
{
    EXPECT_EQ(MacText(got.mac), MacText(want.mac)) << i;
    EXPECT_EQ(0, std::memcmp(got.ip, want.ip, 4)) << i;
    EXPECT_EQ(0, std::memcmp(got.netMask, want.netMask, 4)) << i;
    EXPECT_EQ(0, std::memcmp(got.gateway, want.gateway, 4)) << i;
    EXPECT_EQ(0, std::memcmp(got.dns1, want.dns1, 4)) << i;
    EXPECT_EQ(0, std::memcmp(got.dns2, want.dns2, 4)) << i;
    EXPECT_EQ(0, std::memcmp(got.dns3, want.dns3, 4)) << i;
    EXPECT_EQ(got.port1, want.port1) << i;
    EXPECT_EQ(got.port2, want.port2) << i;
    EXPECT_EQ(got.wifiCapability, want.wifiCapability) << i;
    EXPECT_STREQ(got.cameraName, want.cameraName) << i;
    EXPECT_STREQ(got.userName, want.userName) << i;
    EXPECT_STREQ(got.password, want.password) << i;
    EXPECT_EQ(got.currentStatus, want.currentStatus) << i;
}

class ScannerWire : public testing::Test {
protected:
    void SetUp() override
    {
        // The cameras as they are now: earlier tests may have changed some.
        ASSERT_TRUE(WaitForDump(0, &m_segment));
        ASSERT_FALSE(m_segment.cameras.empty());
        int nRow = FindTestAdapter(m_scanner);
        ASSERT_GE(nRow, 0) << "no adapter for " << TestEnv("KESTROVA_TEST_IFACE");
        m_scanner.SetSelection(nRow);
        m_scanner.StartThread();
        m_scanner.SetListener(&m_events);
        // Every test starts with a worker that hears the cameras, and with
        // no burst still on its way.
        DiscoverWholeBurst();
        m_events.Reset();
    }

    // Discovers and waits for the whole burst: every reply twice, and the
    // two malformed frames of each burst that the scanner accepts (an
    // access-point list claiming more entries than it holds, and a padded
    // copy of the first reply).
    void DiscoverWholeBurst()
    {
        size_t nExpected = ExpectedDiscovery(m_segment).size();
        int nBefore = m_events.Count('S');
        Discover(nExpected);
        ASSERT_TRUE(WaitFor([&] { return m_events.Count('S') >= nBefore + static_cast<int>(2 * nExpected + 2); }))
            << m_events.Count('S') - nBefore;
    }
    void TearDown() override { m_scanner.StopThread(); }

    // The worker receives nothing until it has posted its reads and set the
    // adapter's packet filter, a moment after it starts; a request sent
    // before then is answered unheard. So the first request is repeated until
    // the cameras are heard (repeats only add duplicates, which merge).
    void Discover(size_t nExpected)
    {
        m_scanner.ClearCameras();
        for (int nAttempt = 0; nAttempt < 10 && m_scanner.m_cameras.GetCount() == 0; ++nAttempt) {
            m_scanner.Discover();
            WaitFor([&] { return m_scanner.m_cameras.GetCount() > 0; }, 2000);
        }
        ASSERT_TRUE(WaitFor([&] { return m_scanner.m_cameras.GetCount() >= static_cast<int>(nExpected); }))
            << m_scanner.m_cameras.GetCount() << " of " << nExpected << ", phase " << m_scanner.GetPhase()
            << ", events " << m_events.Events().size();
    }

    SimSegment m_segment;
    CCameraScanner m_scanner;
    CEventLog m_events;
};

}  // namespace

TEST_F(ScannerWire, DiscoverListsEveryCameraOnceWithEveryField)
{
    std::vector<CameraRecord> expected = ExpectedDiscovery(m_segment);
    DiscoverWholeBurst();
    std::vector<CameraRecord> got;
    m_scanner.m_cameras.Snapshot(&got);
    ASSERT_EQ(got.size(), expected.size());
    for (size_t i = 0; i < got.size(); ++i)
        ExpectSameCamera(got[i], expected[i], i);

    std::string events = m_events.Events();
    for (size_t i = 0; i + 1 < events.size(); i += 2) {
        ASSERT_EQ(events[i], 'F') << "a frame is reported before its reply: " << i;
        ASSERT_EQ(events[i + 1], 'S') << i;
    }
}

TEST_F(ScannerWire, AccessPointScanMergesTheCamerasLists)
{
    std::vector<AccessPointRecord> expected = ExpectedAccessPoints(m_segment);
    ASSERT_GT(expected.size(), 4u) << "the segment must have overlapping lists to merge";
    m_scanner.ClearAccessPoints();
    m_scanner.ScanAccessPoints();
    ASSERT_TRUE(WaitFor([&] { return m_scanner.m_accessPoints.GetCount() >= static_cast<int>(expected.size()); }));
    int nWireless = 0;
    for (const SimCamera& c : m_segment.cameras)
        nWireless += c.record.wifiCapability != 0;
    ASSERT_TRUE(WaitFor([&] { return m_events.Count('S') >= 2 * nWireless; }));
    std::vector<AccessPointRecord> got;
    m_scanner.m_accessPoints.Snapshot(&got);
    ASSERT_EQ(got.size(), expected.size());
    for (size_t i = 0; i < got.size(); ++i)
        EXPECT_EQ(0, std::memcmp(&got[i], &expected[i], sizeof(AccessPointRecord))) << i;
    EXPECT_TRUE(m_scanner.IsAccessPointList());
}

TEST_F(ScannerWire, SetNetworkChangesTheCameraExactly)
{
    SimSegment before;
    ASSERT_TRUE(WaitForDump(0, &before));
    const SimCamera& target = before.cameras[3];

    CameraRecord r = target.record;
    const unsigned char ip[4] = {172, 20, 30, 40}, mask[4] = {255, 255, 0, 0}, gw[4] = {172, 20, 0, 1},
                        dns[4] = {9, 9, 9, 9};
    std::memcpy(r.ip, ip, 4);
    std::memcpy(r.netMask, mask, 4);
    std::memcpy(r.gateway, gw, 4);
    std::memcpy(r.dns1, dns, 4);
    std::memcpy(r.dns2, dns, 4);
    std::memcpy(r.dns3, dns, 4);
    r.port1 = 8081;
    r.port2 = 9554;
    std::strcpy(r.cameraName, "Renamed by the scanner test");
    std::strcpy(r.userName, "dialer");
    std::memset(r.password, 'q', 32);
    r.password[32] = 0;
    r.interfaceType = INTERFACE_WIRELESS;
    r.addressMode = ADDRESS_PPPOE;
    int nSetsBefore = before.nSets;
    m_scanner.SetNetwork(r);
    EXPECT_EQ(m_scanner.GetPhase(), PHASE_CONFIG);

    SimSegment after;
    ASSERT_TRUE(WaitForDump(nSetsBefore + 1, &after));
    CameraRecord want = r;
    want.currentStatus = STATUS_WIRELESS_PPPOE;
    ExpectSameCamera(after.cameras[3].record, want, 3);
    for (size_t i = 0; i < after.cameras.size(); ++i) {
        if (i != 3)
            ExpectSameCamera(after.cameras[i].record, before.cameras[i].record, i);
    }
    ASSERT_TRUE(WaitFor([&] { return m_events.Count('C') >= 2; })) << "the set reply, twice";
}

TEST_F(ScannerWire, SetWirelessStoresTheWirelessSettings)
{
    SimSegment before;
    ASSERT_TRUE(WaitForDump(0, &before));
    char szKey[KEY_BUFFER_SIZE];
    std::memset(szKey, 0, sizeof(szKey));
    std::memset(szKey, 'k', 64);
    m_scanner.SetWireless(5, WLAN_TYPE_ADHOC, "Ssid with spaces, 32 characters", WLAN_ENC_WEP_26_HEX, szKey);

    SimSegment after;
    ASSERT_TRUE(WaitForDump(before.nSets + 1, &after));
    CameraRecord target;
    ASSERT_TRUE(m_scanner.m_cameras.GetAt(5, &target));
    const SimCamera* pChanged = nullptr;
    for (const SimCamera& c : after.cameras)
        if (std::memcmp(c.record.mac, target.mac, 6) == 0)
            pChanged = &c;
    ASSERT_NE(pChanged, nullptr);
    EXPECT_EQ(pChanged->wlanType, WLAN_TYPE_ADHOC);
    EXPECT_EQ(pChanged->wlanEnc, WLAN_ENC_WEP_26_HEX);
    EXPECT_EQ(pChanged->ssid, "Ssid with spaces, 32 characters");
    EXPECT_EQ(pChanged->key, std::string(64, 'k'));
}

TEST_F(ScannerWire, LateDiscoveryRepliesAreIgnoredWhileConfiguring)
{
    SimSegment before;
    ASSERT_TRUE(WaitForDump(0, &before));
    m_scanner.SetWireless(0, WLAN_TYPE_INFRASTRUCTURE, "first", WLAN_ENC_NONE, "");
    ASSERT_TRUE(WaitForDump(before.nSets + 1, &before));

    // Another station asks the cameras again while the scanner configures:
    // their replies reach the scanner and must change nothing.
    CameraRecord first;
    ASSERT_TRUE(m_scanner.m_cameras.GetAt(0, &first));
    m_scanner.ClearCameras();
    CDiscoveryPacket request;
    BuildDiscoveryRequest(request);
    SendFrame(m_scanner.GetSelectedItem()->pszDeviceName, request.GetData(), request.m_nLength);
    // A set reply that follows the discovery burst on the wire marks its end.
    // The list is empty now, so the fence is a set-network request, which
    // needs no list: the camera's own settings, sent back unchanged.
    int nSetReplies = m_events.Count('C');
    const int INTERFACE_OF_STATUS[] = {1, 1, 2, 2, 1, 2};
    const int ADDRESSING_OF_STATUS[] = {1, 2, 1, 2, 3, 3};
    ASSERT_GE(first.currentStatus, 1);
    ASSERT_LE(first.currentStatus, 6);
    first.interfaceType = INTERFACE_OF_STATUS[first.currentStatus - 1];
    first.addressMode = ADDRESSING_OF_STATUS[first.currentStatus - 1];
    m_scanner.SetNetwork(first);
    ASSERT_TRUE(WaitFor([&] { return m_events.Count('C') > nSetReplies; }));
    EXPECT_EQ(m_scanner.m_cameras.GetCount(), 0);
    EXPECT_EQ(m_scanner.GetPhase(), PHASE_CONFIG);
}
