// What the forms put into the frames they send, read back from the driver
// double: a camera's PPPoE account goes with that camera and no other, and a
// request that cannot leave the machine is said instead of confirmed.
#include "finderharness.h"
#include "linkharness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

const char APPLY_TEXT[] =
    " The setting already changed, please wait procedure completion and restart service.\n"
    " If the port is already changed, please wait for a while until the completion of the ipcam rebooting!";
const char SUBMIT_TEXT[] = "Set ok,Please reboot the ipcam to enable the new settings.";
const char ADAPTER_IN_MESSAGE[] = "\"[0] Fake Ethernet Adapter\"";

struct Camera {
    unsigned char status;
    unsigned char macLast;
    const char* pszName;
    std::string user;
    std::string password;
};

// PPPoE accounts as cameras report them: short, as long as the frame holds
// (32 characters each), text that means something elsewhere, and none.
const Camera CAMERAS[] = {
    {5, 0x21, "gate", "isp-user-a", "pw-of-a"},
    {6, 0x22, "yard", "u2345678901234567890123456789012", "p2345678901234567890123456789012"},
    {5, 0x23, "hall", "%s%n \"quoted\" \\ ;|=cmd", "'; DROP --%d<script>"},
    {2, 0x24, "dock", "", ""},
};
const int CAMERA_COUNT = static_cast<int>(sizeof(CAMERAS) / sizeof(CAMERAS[0]));

std::vector<unsigned char> ReplyOf(const Camera& c)
{
    std::vector<unsigned char> f = DiscoveryReplyFrame(c.status, c.macLast, c.macLast, 0, 80, c.pszName);
    std::memcpy(&f[90], c.user.data(), std::min<size_t>(c.user.size(), 32));
    std::memcpy(&f[123], c.password.data(), std::min<size_t>(c.password.size(), 32));
    return f;
}

void FindCameras(CFinderHarness& h)
{
    h.Click(IDC_FIND_CAMERA);
    std::vector<std::vector<unsigned char>> frames;
    for (const Camera& c : CAMERAS)
        frames.push_back(ReplyOf(c));
    h.DeliverCameras(frames, CAMERA_COUNT);
}

std::string TextAt(const unsigned char* p, size_t nWidth)
{
    size_t n = 0;
    while (n < nWidth && p[n] != 0)
        ++n;
    return std::string(reinterpret_cast<const char*>(p), n);
}

// The last set-network request the driver was given.
struct SentSet {
    unsigned char macLast;
    unsigned char opcode;
    std::string name;
    std::string user;
    std::string password;
    std::vector<unsigned char> bytes;
};

SentSet LastSet()
{
    const FAKE_LOG* pLog = g_fake.Log();
    SentSet s;
    s.bytes.assign(pLog->lastSent, pLog->lastSent + pLog->dwLastSentLength);
    EXPECT_EQ(pLog->dwLastSentLength, 155u);
    s.macLast = pLog->lastSent[5];
    s.opcode = pLog->lastSent[17];
    s.name = TextAt(&pLog->lastSent[57], 33);
    s.user = TextAt(&pLog->lastSent[90], 33);
    s.password = TextAt(&pLog->lastSent[123], 32);
    return s;
}

bool Contains(const std::vector<unsigned char>& bytes, const std::string& text)
{
    return std::search(bytes.begin(), bytes.end(), text.begin(), text.end()) != bytes.end();
}

}  // namespace

TEST(CameraSends, CameraClickFillsItsOwnAccountMasked)
{
    CFinderHarness h;
    FindCameras(h);
    LONG_PTR style = ::GetWindowLongPtrA(h.Item(IDC_PASSWORD), GWL_STYLE);
    // Every camera in turn, and back: nothing of the one before stays.
    const int order[] = {0, 1, 2, 3, 1, 0};
    for (int i : order) {
        h.ClickCamera(i);
        EXPECT_EQ(h.Text(IDC_USER_NAME), CAMERAS[i].user) << i;
        EXPECT_EQ(h.Text(IDC_PASSWORD), CAMERAS[i].password) << i;
    }
    EXPECT_NE(style & ES_PASSWORD, 0) << "the password edit masks what it holds";
    EXPECT_NE(::GetWindowLongPtrA(h.Item(IDC_PASSWORD), GWL_STYLE) & ES_PASSWORD, 0) << "and still does";
    EXPECT_NE(::SendMessageA(h.Item(IDC_PASSWORD), EM_GETPASSWORDCHAR, 0, 0), 0);

    // The keyboard's selection fills the form as a click does.
    h.ClickCamera(0);
    for (int i = 1; i < CAMERA_COUNT; ++i) {
        h.KeyInList(IDC_CAMERA_LIST, VK_DOWN);
        ASSERT_EQ(h.Selected(IDC_CAMERA_LIST), i);
        EXPECT_EQ(h.Text(IDC_USER_NAME), CAMERAS[i].user) << i;
        EXPECT_EQ(h.Text(IDC_PASSWORD), CAMERAS[i].password) << i;
    }
}

// A PPPoE camera renamed keeps its account: "Apply" with nothing else
// changed sends the camera's own user name and password back.
TEST(CameraSends, RenamedCameraKeepsItsAccount)
{
    CFinderHarness h;
    FindCameras(h);
    for (int i = 0; i < CAMERA_COUNT; ++i) {
        h.ClickCamera(i);
        std::string name = "Renamed " + std::to_string(i);
        h.SetText(IDC_CAMERA_NAME, name.c_str());
        h.View().m_messages.clear();
        LONG nSends = g_fake.Log()->nSends;
        h.Click(IDC_APPLY);
        ASSERT_EQ(h.View().m_messages.size(), 1u) << i;
        EXPECT_EQ(h.View().m_messages[0], APPLY_TEXT) << i;
        ASSERT_EQ(g_fake.Log()->nSends, nSends + 1) << i;
        SentSet sent = LastSet();
        EXPECT_EQ(sent.macLast, CAMERAS[i].macLast) << i;
        EXPECT_EQ(sent.name, name) << i;
        EXPECT_EQ(sent.user, CAMERAS[i].user) << i;
        EXPECT_EQ(sent.password, CAMERAS[i].password) << i;
    }
    EXPECT_EQ(LastSet().opcode, 0x13) << "the DHCP camera stays on DHCP";
}

// What was typed into the account for one camera goes to that camera only:
// moving to another camera, by mouse or keyboard, puts that camera's own
// account into the form.
TEST(CameraSends, TypedAccountNeverReachesAnotherCamera)
{
    enum Move { STAY, CLICK_OTHER, KEY_TO_OTHER };
    for (Move move : {STAY, CLICK_OTHER, KEY_TO_OTHER}) {
        CFinderHarness h;
        FindCameras(h);
        h.ClickCamera(0);
        h.SetText(IDC_USER_NAME, "typed-for-gate");
        h.SetText(IDC_PASSWORD, "secret-for-gate");
        int nTarget = 0;
        if (move == CLICK_OTHER) {
            nTarget = 2;
            h.ClickCamera(nTarget);
        } else if (move == KEY_TO_OTHER) {
            nTarget = 1;
            h.KeyInList(IDC_CAMERA_LIST, VK_DOWN);
            ASSERT_EQ(h.Selected(IDC_CAMERA_LIST), nTarget);
        }
        h.Click(IDC_APPLY);
        ASSERT_EQ(h.View().m_messages.size(), 1u) << move;
        EXPECT_EQ(h.View().m_messages[0], APPLY_TEXT) << move;
        SentSet sent = LastSet();
        EXPECT_EQ(sent.macLast, CAMERAS[nTarget].macLast) << move;
        if (move == STAY) {
            EXPECT_EQ(sent.user, "typed-for-gate");
            EXPECT_EQ(sent.password, "secret-for-gate");
        } else {
            EXPECT_EQ(sent.user, CAMERAS[nTarget].user) << move;
            EXPECT_EQ(sent.password, CAMERAS[nTarget].password) << move;
            EXPECT_FALSE(Contains(sent.bytes, "secret-for-gate")) << move;
            EXPECT_FALSE(Contains(sent.bytes, "typed-for-gate")) << move;
            EXPECT_FALSE(Contains(sent.bytes, CAMERAS[0].password)) << move;
        }
    }
}

namespace {

// Ways a frame fails to leave, each with the reason the user must be given.
struct Failure {
    const char* pszWhat;
    void (*pfnBreak)();
    DWORD dwReason;
    bool bReachedDriver;  // the driver was handed the frame (and refused it)
};

const Failure FAILURES[] = {
    {"adapter does not open", [] { g_fake.Config()->dwOpenError = ERROR_DEV_NOT_EXIST; }, ERROR_DEV_NOT_EXIST, false},
    {"send refused",
     [] {
         g_fake.Config()->sendMode = FAKE_SEND_FAILS;
         g_fake.Config()->dwSendError = ERROR_NETWORK_UNREACHABLE;
     },
     ERROR_NETWORK_UNREACHABLE, true},
    {"send completes with a failure",
     [] {
         g_fake.Config()->sendMode = FAKE_SEND_PENDING_FAILS;
         g_fake.Config()->nSendStatus = 0xC000023Cu;  // the network is unreachable
     },
     ERROR_NETWORK_UNREACHABLE, true},
};

void Repair()
{
    g_fake.Config()->dwOpenError = 0;
    g_fake.Config()->sendMode = FAKE_SEND_IMMEDIATE;
}

void ExpectNotSentMessage(const std::string& message, const char* pszWhat, const char* pszButton, DWORD dwReason)
{
    EXPECT_EQ(message.find(std::string(pszWhat) + " could not be sent on the network adapter\n"), 0u) << message;
    EXPECT_NE(message.find(ADAPTER_IN_MESSAGE), std::string::npos) << message;
    EXPECT_NE(message.find("nothing was sent"), std::string::npos) << message;
    EXPECT_NE(message.find("Error " + std::to_string(dwReason)), std::string::npos) << message;
    EXPECT_NE(message.find(std::string("press \"") + pszButton + "\" again"), std::string::npos) << message;
}

}  // namespace

// "Apply" whose frame cannot leave: the user is told which adapter and why,
// not that the setting changed; the form keeps what was typed, and sends it
// once the adapter works again.
TEST(CameraSends, ApplyThatCannotBeSentSaysWhyAndKeepsTheForm)
{
    for (const Failure& failure : FAILURES) {
        CFinderHarness h;
        FindCameras(h);
        h.ClickCamera(0);
        h.SetText(IDC_CAMERA_NAME, "Typed name");
        h.SetText(IDC_PORT1, "8081");
        h.SetText(IDC_PASSWORD, "typed password");
        LONG nSends = g_fake.Log()->nSends;
        failure.pfnBreak();
        h.Click(IDC_APPLY);
        ASSERT_EQ(h.View().m_messages.size(), 1u) << failure.pszWhat;
        ExpectNotSentMessage(h.View().m_messages[0], "The settings", "Apply", failure.dwReason);
        EXPECT_EQ(h.View().m_messages[0].find("typed password"), std::string::npos) << "no secret in a message";
        EXPECT_EQ(g_fake.Log()->nSends, nSends + (failure.bReachedDriver ? 1 : 0)) << failure.pszWhat;
        EXPECT_EQ(h.Text(IDC_CAMERA_NAME), "Typed name") << failure.pszWhat;
        EXPECT_EQ(h.Text(IDC_PORT1), "8081") << failure.pszWhat;
        EXPECT_EQ(h.Text(IDC_PASSWORD), "typed password") << failure.pszWhat;

        Repair();
        h.Click(IDC_APPLY);
        ASSERT_EQ(h.View().m_messages.size(), 2u) << failure.pszWhat;
        EXPECT_EQ(h.View().m_messages[1], APPLY_TEXT);
        SentSet sent = LastSet();
        EXPECT_EQ(sent.macLast, CAMERAS[0].macLast);
        EXPECT_EQ(sent.name, "Typed name");
        EXPECT_EQ(sent.password, "typed password");
    }
}

TEST(CameraSends, SubmitThatCannotBeSentSaysWhyAndKeepsTheForm)
{
    for (const Failure& failure : FAILURES) {
        CFinderHarness h;
        h.Click(IDC_FIND_CAMERA);
        h.DeliverCameras({DiscoveryReplyFrame(3, 1, 10, 1)}, 1);
        h.ClickCamera(0);
        h.Click(IDC_SCAN_AP);
        h.Deliver(AccessPointListFrame({1}));
        ASSERT_TRUE(CFinderHarness::PumpUntil([&] { return h.Rows(IDC_AP_LIST) == 1; }));
        h.ClickAccessPoint(0);
        h.View().CheckRadio(IDC_ENC_WPA_AES);
        h.SetText(IDC_WLAN_KEY, "a wireless key");
        failure.pfnBreak();
        h.Click(IDC_SUBMIT);
        ASSERT_EQ(h.View().m_messages.size(), 1u) << failure.pszWhat;
        ExpectNotSentMessage(h.View().m_messages[0], "The wireless settings", "Submit", failure.dwReason);
        EXPECT_EQ(h.View().m_messages[0].find("a wireless key"), std::string::npos) << "no key in a message";
        EXPECT_EQ(h.Text(IDC_WLAN_KEY), "a wireless key");
        EXPECT_TRUE(h.Checked(IDC_ENC_WPA_AES));

        Repair();
        h.Click(IDC_SUBMIT);
        ASSERT_EQ(h.View().m_messages.size(), 2u);
        EXPECT_EQ(h.View().m_messages[1], SUBMIT_TEXT);
        EXPECT_EQ(g_fake.Log()->lastSent[17], 0x25);
        EXPECT_EQ(TextAt(&g_fake.Log()->lastSent[53], 64), "a wireless key");
    }
}

// A search that cannot leave is said: an empty list must not look like a
// segment without cameras.
TEST(CameraSends, FindAndScanThatCannotBeSentSaySo)
{
    for (const Failure& failure : FAILURES) {
        CFinderHarness h;
        failure.pfnBreak();
        h.Click(IDC_FIND_CAMERA);
        ASSERT_EQ(h.View().m_messages.size(), 1u) << failure.pszWhat;
        ExpectNotSentMessage(h.View().m_messages[0], "The search for cameras", "Find IP Cam", failure.dwReason);
        EXPECT_EQ(h.Rows(IDC_CAMERA_LIST), 0);

        h.Command(IDC_SCAN_AP);
        ASSERT_EQ(h.View().m_messages.size(), 2u) << failure.pszWhat;
        ExpectNotSentMessage(h.View().m_messages[1], "The access point scan", "Scan Access Point", failure.dwReason);

        Repair();
        h.Click(IDC_FIND_CAMERA);
        EXPECT_EQ(h.View().m_messages.size(), 2u) << "a search that left is not remarked on";
        const unsigned char DISCOVERY_HEAD[18] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x02, 0x11, 0x22,
                                                  0x33, 0x44, 0x55, 0x23, 0x2A, 0x90, 0x23, 0x2A, 0x01};
        EXPECT_EQ(0, std::memcmp(g_fake.Log()->lastSent, DISCOVERY_HEAD, sizeof(DISCOVERY_HEAD)));
        h.Command(IDC_SCAN_AP);
        EXPECT_EQ(h.View().m_messages.size(), 2u);
        EXPECT_EQ(g_fake.Log()->lastSent[17], 0x05);
    }
}
