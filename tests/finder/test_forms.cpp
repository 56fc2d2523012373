// The settings and wireless forms: radio groups, message boxes and their
// order, the access-point click, the camera's web page, and the scanner
// phase each action leaves.
#include "finderharness.h"
#include "linkharness.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>

namespace {

// Compared whole, leading space and line break included, so a change to the view's wording must be
// made here too.
const char APPLY_TEXT[] =
    " The setting already changed, please wait procedure completion and restart service.\n"
    " If the port is already changed, please wait for a while until the completion of the ipcam rebooting!";

// Leaves a camera with status 3, wireless with manual addressing, in the form, so both the address
// fields and the wireless controls are open. The scanner is then in PHASE_DISCOVERY, which the
// refusal tests rely on to show that nothing was sent.
void FindOneWirelessCamera(CFinderHarness& h)
{
    h.Click(IDC_FIND_CAMERA);
    h.DeliverCameras({DiscoveryReplyFrame(3, 1, 10, 1)}, 1);
    h.ClickCamera(0);
}

// A wireless camera clicked, and one access point listed after a scan.
void ListOneAccessPoint(CFinderHarness& h)
{
    FindOneWirelessCamera(h);
    h.Click(IDC_SCAN_AP);
    h.Deliver(AccessPointListFrame({1}, 1, 0));  // an open network
    // The frame is handled some time after Deliver returns, so the row has to be waited for. A
    // failed ASSERT leaves just this helper, which is why callers wrap it in
    // ASSERT_NO_FATAL_FAILURE.
    ASSERT_TRUE(CFinderHarness::PumpUntil([&] { return h.Rows(IDC_AP_LIST) == 1; }));
}

}  // namespace

TEST(Forms, CheckRadioKeepsOneCheckPerGroup)
{
    CFinderHarness h;
    // Addressing, wired or wireless, network mode and encryption. A new radio button has to be
    // added to its group here to be covered.
    const std::vector<std::vector<int>> groups = {
        {1047, 1048, 1049}, {1058, 1059}, {1065, 1066}, {1067, 1068, 1069, 1070, 1071, 1072, 1073}};
    for (size_t g = 0; g < groups.size(); ++g) {
        for (int id : groups[g]) {
            h.View().CheckRadio(id);
            // Looks at the whole group after each check, so it sees both the new check set and the
            // previous one cleared: after 1048, for example, 1047 must be off again.
            for (int other : groups[g])
                EXPECT_EQ(h.Checked(other), other == id) << "checked " << id << ", looking at " << other;
        }
    }
    // Each group kept its last check: groups never touch each other.
    EXPECT_TRUE(h.Checked(1049));
    EXPECT_TRUE(h.Checked(1059));
    EXPECT_TRUE(h.Checked(1066));
    EXPECT_TRUE(h.Checked(1073));
}

TEST(Forms, ApplyShowsItsMessageAndEntersConfiguration)
{
    CFinderHarness h;
    FindOneWirelessCamera(h);
    h.Click(IDC_APPLY);
    ASSERT_EQ(h.View().m_messages.size(), 1u);
    EXPECT_EQ(h.View().m_messages[0], APPLY_TEXT);
    // The phase is how these tests tell a sent request from a refused one: it moves from discovery
    // to configuration when Apply goes through.
    EXPECT_EQ(h.View().m_scanner.GetPhase(), PHASE_CONFIG);

    // Late discovery replies change nothing now; a set reply shows nothing.
    h.Deliver(DiscoveryReplyFrame(1, 5, 50, 0));
    h.Deliver(SetReplyFrame());
    // Two lines are the reply that found the camera and the set reply; the late discovery reply
    // adds none. As that reply was delivered before the set reply, waiting for the second line
    // means it has been dealt with too, and the row count below is final.
    HWND hLog = h.Item(IDC_FRAME_LOG);
    ASSERT_TRUE(CFinderHarness::PumpUntil([&] { return ::SendMessageA(hLog, LB_GETCOUNT, 0, 0) == 2; }))
        << "the line of the first reply and one for the set reply";
    EXPECT_EQ(h.Rows(IDC_CAMERA_LIST), 1);
    EXPECT_EQ(h.View().m_messages.size(), 1u) << "no confirmation for a set reply";
}

TEST(Forms, ApplyGoesToTheFormsCameraWhateverTheSelection)
{
    CFinderHarness h;
    FindOneWirelessCamera(h);
    // Removes the selection but not the form's camera, so Apply still has a target.
    h.ClickCamera(-1);  // a click on the empty part of the list
    h.Click(IDC_APPLY);
    ASSERT_EQ(h.View().m_messages.size(), 1u);
    EXPECT_EQ(h.View().m_messages[0], APPLY_TEXT);
    EXPECT_EQ(h.View().m_scanner.GetPhase(), PHASE_CONFIG);
}

// Runs once for each button with a fresh view, because both must refuse for the same reason: the
// form's camera went away with the list.
TEST(Forms, ApplyAndSubmitWithNoCameraInTheFormSayWhyAndSendNothing)
{
    for (int nButton : {IDC_APPLY, IDC_SUBMIT}) {
        CFinderHarness h;
        ASSERT_NO_FATAL_FAILURE(ListOneAccessPoint(h));
        // With an access point taken and its SSID filled in, Submit has no other reason to refuse,
        // so the message can be about the camera alone.
        h.ClickAccessPoint(0);
        // "Find IP Cam" empties the list: the form shows no camera any more.
        h.Click(IDC_FIND_CAMERA);
        h.Command(nButton);
        ASSERT_EQ(h.View().m_messages.size(), 1u) << nButton;
        EXPECT_NE(h.View().m_messages[0].find("No camera is chosen"), std::string::npos) << h.View().m_messages[0];
        // Find set this phase; a request that went out would have moved it to PHASE_CONFIG.
        EXPECT_EQ(h.View().m_scanner.GetPhase(), PHASE_DISCOVERY) << "nothing was sent";
    }
}

// Each refused value: one message naming the field and why in the form's
// words, nothing sent, and the form as typed.
TEST(Forms, ApplyRefusesValuesThatWouldChangeOnTheWay)
{
    struct Case {
        const char* pszWhat;
        // Puts one bad value into a form that is otherwise acceptable, so the message can come
        // from that field alone.
        std::function<void(CFinderHarness&)> type;
        const char* pszMessage;  // the message begins with it; null: accepted
    };
    // 33 is one more than the limit and 32 is the limit itself: the first must be refused and the
    // second accepted. The lambdas below hold these strings by reference, so they must outlive the
    // table.
    const std::string name33(33, 'n');
    const std::string name32(32, 'n');
    // A message is matched by its beginning. The mask number of nine digits stops at the opening
    // bracket, so how the view shows that number is left open. The last two rows are limits that
    // must pass.
    const Case cases[] = {
        {"address number 300", [](CFinderHarness& h) { h.View().m_editIp.SetValues(1, 300, 1, 2, 3); },
         "IP Address: each of the four numbers must be 0 to 255 (300 was given)."},
        {"address number 256", [](CFinderHarness& h) { h.View().m_editIp.SetValues(1, 10, 256, 2, 3); },
         "IP Address: each of the four numbers must be 0 to 255 (256 was given)."},
        {"mask with a hole", [](CFinderHarness& h) { h.View().m_editNetMask.SetValues(1, 255, 0, 255, 0); },
         "Net Mask: must be contiguous ones followed by zeros, such as 255.255.255.0 (255.0.255.0 was given)."},
        {"mask number of nine digits",
         [](CFinderHarness& h) { h.View().m_editNetMask.SetValues(1, 255, 255, 255, 999999999); },
         "Net Mask: each of the four numbers must be 0 to 255 ("},
        {"gateway number 1000", [](CFinderHarness& h) { h.View().m_editGateway.SetValues(1, 1000, 0, 0, 1); },
         "Gateway: each of the four numbers must be 0 to 255 (1000 was given)."},
        {"port that is no number", [](CFinderHarness& h) { h.SetText(IDC_PORT1, "abc"); },
         "Port1: a port number from 1 to 65535, in decimal digits (\"abc\" was given)."},
        {"port 70000", [](CFinderHarness& h) { h.SetText(IDC_PORT1, "70000"); },
         "Port1: a port number from 1 to 65535 (\"70000\" was given)."},
        {"port 0", [](CFinderHarness& h) { h.SetText(IDC_PORT1, "0"); },
         "Port1: a port number from 1 to 65535 (\"0\" was given)."},
        {"empty port", [](CFinderHarness& h) { h.SetText(IDC_PORT1, ""); },
         "Port1: a port number from 1 to 65535, in decimal digits (\"\" was given)."},
        {"name of 33 characters", [&](CFinderHarness& h) { h.SetText(IDC_CAMERA_NAME, name33.c_str()); },
         "Camera Name: at most 32 characters (33 were given)."},
        {"user name of 33 characters", [&](CFinderHarness& h) { h.SetText(IDC_USER_NAME, name33.c_str()); },
         "User Name: at most 32 characters (33 were given)."},
        {"password of 33 characters", [&](CFinderHarness& h) { h.SetText(IDC_PASSWORD, name33.c_str()); },
         "Password: at most 32 characters (33 were given)."},
        {"name of 32 characters", [&](CFinderHarness& h) { h.SetText(IDC_CAMERA_NAME, name32.c_str()); }, nullptr},
        {"port 65535 and mask /28",
         [](CFinderHarness& h) {
             // The highest port, with a mask whose last number 240 is 11110000 in binary: 24 ones
             // and 4 more make 28, contiguous and so accepted.
             h.SetText(IDC_PORT1, "65535");
             h.View().m_editNetMask.SetValues(1, 255, 255, 255, 240);
         },
         nullptr},
    };
    // A new view for each case, so the message count of 1 and the phase belong to this case alone.
    for (const Case& c : cases) {
        CFinderHarness h;
        FindOneWirelessCamera(h);
        c.type(h);
        // Read after the value was typed, so for the port cases it holds the bad text itself, such
        // as "70000", which must still be there after the refusal.
        std::string portBefore = h.Text(IDC_PORT1);
        h.Click(IDC_APPLY);
        ASSERT_EQ(h.View().m_messages.size(), 1u) << c.pszWhat;
        const std::string& message = h.View().m_messages[0];
        if (c.pszMessage == nullptr) {
            EXPECT_EQ(message, APPLY_TEXT) << c.pszWhat;
            EXPECT_EQ(h.View().m_scanner.GetPhase(), PHASE_CONFIG) << c.pszWhat;
            continue;
        }
        // A find result of 0 means the message begins with the expected text; npos or a later
        // position fails.
        EXPECT_EQ(message.find(c.pszMessage), 0u) << c.pszWhat << ": " << message;
        EXPECT_EQ(h.View().m_scanner.GetPhase(), PHASE_DISCOVERY) << c.pszWhat << ": nothing may be sent";
        EXPECT_EQ(h.Text(IDC_PORT1), portBefore) << c.pszWhat << ": the form keeps what was typed";
        EXPECT_EQ(message.find(name33), std::string::npos) << "a refused text is not repeated";
    }
}

TEST(Forms, GreyedFieldsSayHowToReachThem)
{
    CFinderHarness h;
    FindOneWirelessCamera(h);
    // Typed while the camera's manual addressing has the field open. Choosing DHCP then greys it
    // with 300 still inside, and Apply checks it all the same. The user could not correct it
    // there, so the message must name the button that opens the field.
    h.View().m_editIp.SetValues(1, 300, 1, 2, 3);
    h.Click(IDC_ADDR_DHCP);
    ASSERT_FALSE(h.Enabled(IDC_EDIT_IP));
    h.Click(IDC_APPLY);
    ASSERT_EQ(h.View().m_messages.size(), 1u);
    EXPECT_EQ(h.View().m_messages[0].find("IP Address: "), 0u);
    EXPECT_NE(h.View().m_messages[0].find("Choose \"Manual\""), std::string::npos) << h.View().m_messages[0];
    EXPECT_EQ(h.View().m_scanner.GetPhase(), PHASE_DISCOVERY);
}

namespace {

// Npcap's setting that restricts it to administrators, as its installer
// writes it; removed again with the keys it made.
class CNpcapAdminOnly {
public:
    // Must run before the view is created, since the adapter box gets its hint at start. It writes
    // under HKEY_LOCAL_MACHINE, so the test process needs the right to do so.
    CNpcapAdminOnly()
    {
        HKEY hKey = nullptr;
        // Whether the service key was there decides what the destructor may remove. It has to be
        // asked before RegCreateKeyEx below, which makes missing parent keys as well and would
        // hide the answer.
        m_bMadeService = ::RegOpenKeyExA(HKEY_LOCAL_MACHINE, SERVICE, 0, KEY_READ, &hKey) != ERROR_SUCCESS;
        if (hKey != nullptr)
            ::RegCloseKey(hKey);
        EXPECT_EQ(::RegCreateKeyExA(HKEY_LOCAL_MACHINE, PARAMETERS, 0, nullptr, 0, KEY_WRITE, nullptr, &hKey, nullptr),
                  ERROR_SUCCESS);
        DWORD dwOne = 1;
        // The 4 is the size in bytes of the REG_DWORD value.
        EXPECT_EQ(::RegSetValueExA(hKey, "AdminOnly", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&dwOne), 4),
                  ERROR_SUCCESS);
        ::RegCloseKey(hKey);
    }
    // Takes away the value first, and the keys just when the constructor found no service key, so
    // the keys of an installed Npcap stay.
    ~CNpcapAdminOnly()
    {
        HKEY hKey = nullptr;
        if (::RegOpenKeyExA(HKEY_LOCAL_MACHINE, PARAMETERS, 0, KEY_WRITE, &hKey) == ERROR_SUCCESS) {
            ::RegDeleteValueA(hKey, "AdminOnly");
            ::RegCloseKey(hKey);
        }
        // The inner key goes first: RegDeleteKey does not delete a key that still has subkeys.
        if (m_bMadeService) {
            ::RegDeleteKeyA(HKEY_LOCAL_MACHINE, PARAMETERS);
            ::RegDeleteKeyA(HKEY_LOCAL_MACHINE, SERVICE);
        }
    }

private:
    // PARAMETERS lies directly below SERVICE; the creation and the order of deletion depend on
    // that.
    static constexpr const char* SERVICE = "SYSTEM\\CurrentControlSet\\Services\\npcap";
    static constexpr const char* PARAMETERS = "SYSTEM\\CurrentControlSet\\Services\\npcap\\Parameters";
    bool m_bMadeService = false;
};

}  // namespace

// Each reason for an empty adapter box has its own words, there and on the
// buttons that would send: no packet driver, a driver that lists no
// adapter, one that could not list them, Npcap for administrators only.
TEST(Forms, FindWithoutAnAdapterSaysWhy)
{
    // There are no adapters in any of these cases. A listing that fails with error 0 stands for a
    // missing driver, one that fails with another code for a driver in trouble, and the
    // administrator setting takes precedence over both an empty list and a failed one.
    struct Case {
        const char* pszWhat;
        bool bListFails;
        DWORD dwListError;
        bool bAdminOnly;
        const char* pszHint;
        const char* pszMessage;
    } cases[] = {
        {"no packet driver", true, 0, false, "No packet driver: install Npcap",
         "No packet driver is installed, so no camera can be reached and nothing was sent."},
        {"a driver without adapters", false, 0, false, "No network adapters: connect or enable one",
         "The packet driver lists no network adapter"},
        {"a driver that cannot list", true, ERROR_GEN_FAILURE, false, "could not list the network adapters",
         "The packet driver could not list the network adapters (Error 31)"},
        {"Npcap for administrators only", false, 0, true, "Npcap is for administrators only",
         "Npcap is installed for administrators only"},
        {"Npcap for administrators only, list refused", true, ERROR_GEN_FAILURE, true,
         "Npcap is for administrators only", "Npcap is installed for administrators only"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pszWhat);
        // The double is shared by the tests, so settings and counters start afresh, and the new
        // settings must be in place before the view starts and lists the adapters.
        g_fake.Reset();
        g_fake.Config()->nAdapters = 0;
        g_fake.Config()->bListFails = c.bListFails;
        g_fake.Config()->dwListError = c.dwListError;
        // Declared before the view, so it is destroyed after it: the registry value is there for
        // as long as the view lives. A null pointer leaves the registry untouched.
        std::unique_ptr<CNpcapAdminOnly> pAdminOnly(c.bAdminOnly ? new CNpcapAdminOnly : nullptr);
        CFinderHarness h;
        ASSERT_EQ(h.View().m_scanner.GetCount(), 0);
        EXPECT_NE(h.Text(IDC_ADAPTER_COMBO).find(c.pszHint), std::string::npos) << h.Text(IDC_ADAPTER_COMBO);
        // CB_ERR means that no entry is selected, so the hint cannot be taken for a chosen
        // adapter.
        EXPECT_EQ(::SendMessageA(h.Item(IDC_ADAPTER_COMBO), CB_GETCURSEL, 0, 0), CB_ERR);
        h.View().m_bAssumeReceiving = false;
        for (int nButton : {IDC_FIND_CAMERA, IDC_SCAN_AP}) {
            // Both buttons are pressed in the same view, so the first one's message has to go
            // before the second is counted.
            h.View().m_messages.clear();
            h.Command(nButton);
            ASSERT_EQ(h.View().m_messages.size(), 1u) << nButton;
            EXPECT_EQ(h.View().m_messages[0].find(c.pszMessage), 0u) << h.View().m_messages[0];
            EXPECT_EQ(h.View().m_scanner.GetPhase(), PHASE_IDLE) << "no request went out";
        }
        EXPECT_EQ(g_fake.Log()->nSends, 0);
    }
    // Keeps the failing adapter list from reaching tests that run later in the same process.
    g_fake.Reset();
}

// An access point that is not open gets no "None" by default: for WEP and
// WPA the user picks which, and a code that no button stands for is said
// when the access point is taken. "Submit" without a choice sends nothing.
TEST(Forms, AnAccessPointsEncryptionIsNeverTakenForNone)
{
    // Code 0 is an open network, 1 is WEP and 2 is WPA/WPA2. Code 3 has a name but no button, and
    // 7 has neither, so its message gives the number alone.
    struct Case {
        unsigned char encrypt;
        const char* pszOnClick;   // null: no message when taken
        const char* pszOnSubmit;  // null: sent
    } cases[] = {
        {0, nullptr, nullptr},
        {1, nullptr, "No encryption is chosen for the access point \"net-01\", which reports WEP, so nothing was sent."},
        {2, nullptr,
         "No encryption is chosen for the access point \"net-01\", which reports WPA/WPA2, so nothing was sent."},
        {3, "The access point \"net-01\" reports encryption code 3 (Unknown), which no button here stands for.",
         "No encryption is chosen for the access point \"net-01\", which reports encryption code 3 (Unknown)"},
        {7, "The access point \"net-01\" reports encryption code 7, which no button here stands for.",
         "No encryption is chosen for the access point \"net-01\", which reports encryption code 7,"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.encrypt));
        CFinderHarness h;
        FindOneWirelessCamera(h);
        h.Click(IDC_SCAN_AP);
        h.Deliver(AccessPointListFrame({1}, 1, c.encrypt));
        // The access point must be listed before it can be clicked; the frame is handled after
        // Deliver has returned.
        ASSERT_TRUE(CFinderHarness::PumpUntil([&] { return h.Rows(IDC_AP_LIST) == 1; }));
        h.ClickAccessPoint(0);
        h.ClickAccessPoint(0);  // the same one again: said once
        ASSERT_EQ(h.View().m_messages.size(), c.pszOnClick != nullptr ? 1u : 0u);
        if (c.pszOnClick != nullptr) {
            EXPECT_EQ(h.View().m_messages[0].find(c.pszOnClick), 0u) << h.View().m_messages[0];
        }
        // None is checked for code 0 alone. With any other code it stays off, so that a secured
        // network is not set up as an open one unnoticed.
        EXPECT_EQ(h.Checked(IDC_ENC_NONE), c.encrypt == 0);
        // Drops the message of the click, if there was one, so that the count below is about
        // Submit.
        h.View().m_messages.clear();
        LONG nSends = g_fake.Log()->nSends;
        h.Click(IDC_SUBMIT);
        ASSERT_EQ(h.View().m_messages.size(), 1u);
        if (c.pszOnSubmit == nullptr) {
            EXPECT_EQ(h.View().m_messages[0], "Set ok,Please reboot the ipcam to enable the new settings.");
            EXPECT_EQ(g_fake.Log()->nSends, nSends + 1);
            continue;
        }
        EXPECT_EQ(h.View().m_messages[0].find(c.pszOnSubmit), 0u) << h.View().m_messages[0];
        EXPECT_EQ(g_fake.Log()->nSends, nSends) << "nothing sent";
        // A choice made sends it.
        h.View().CheckRadio(IDC_ENC_WPA_AES);
        // 14 characters, within the 8 to 63 that WPA accepts, so the key cannot be what stops this
        // Submit.
        h.SetText(IDC_WLAN_KEY, "a wireless key");
        h.Click(IDC_SUBMIT);
        // Still one more than before the first press, since the refused Submit added nothing.
        EXPECT_EQ(g_fake.Log()->nSends, nSends + 1);
        // Byte 17 of the frame carries the encryption chosen in the form, not the code the access
        // point reported.
        EXPECT_EQ(g_fake.Log()->lastSent[17], 0x25);
    }
}

// An access point that reports an SSID of 33 bytes: the message names the
// access point's SSID, not one the user typed, and nothing is sent.
TEST(Forms, AnAccessPointsOverlongSsidIsNamedAsItsOwn)
{
    CFinderHarness h;
    FindOneWirelessCamera(h);
    h.Click(IDC_SCAN_AP);
    std::vector<unsigned char> list = AccessPointListFrame({1}, 1, 0);
    // The entries start at byte 19 and the SSID lies 10 bytes into an entry. Filling 33 bytes
    // leaves no zero among them, so the text reads as 33 long, one more than a camera can take.
    std::memset(&list[19 + 10], 'n', 33);
    h.Deliver(list);
    ASSERT_TRUE(CFinderHarness::PumpUntil([&] { return h.Rows(IDC_AP_LIST) == 1; }));
    h.ClickAccessPoint(0);
    LONG nSends = g_fake.Log()->nSends;
    h.Click(IDC_SUBMIT);
    ASSERT_EQ(h.View().m_messages.size(), 1u);
    EXPECT_EQ(h.View().m_messages[0].find("The SSID of the access point \"" + std::string(33, 'n') +
                                          "\" is 33 bytes long, more than the 32 a camera can take"),
              0u)
        << h.View().m_messages[0];
    EXPECT_EQ(g_fake.Log()->nSends, nSends);
    // Typed, the same length is the field's own message.
    h.SetText(IDC_SSID, std::string(33, 't').c_str());
    // Now that the text is typed, it is judged as the field's own content. The first message was
    // not cleared, so the new one is at index 1.
    h.Click(IDC_SUBMIT);
    ASSERT_EQ(h.View().m_messages.size(), 2u);
    EXPECT_EQ(h.View().m_messages[1], "SSID: at most 32 characters (33 were given).");
}

TEST(Forms, SubmitChecksInOrder)
{
    // nCamera says whether the form's camera is still selected when Submit is pressed; bSent is
    // read from the scanner's phase.
    struct Case {
        const char* pszSsid;
        int nAccessPoint;  // row to click, -1 none
        int nCamera;       // row to click, -1 none
        const char* pszMessage;  // null: none
        bool bSent;
    };
    // The first row lacks both SSID and access point and expects the SSID message, which fixes
    // that check as the earlier one. The third has an SSID but no access point. The last passes
    // both and fails on length, with 33 characters.
    const Case cases[] = {
        {"", -1, 0, "Please insert the ssid!!", false},
        {"", 0, 0, "Please insert the ssid!!", false},
        {"Home", -1, 0, "Please select one from access points list!!", false},
        // A click beside the rows leaves the form with its camera.
        {"Home", 0, -1, "Set ok,Please reboot the ipcam to enable the new settings.", true},
        {"Home", 0, 0, "Set ok,Please reboot the ipcam to enable the new settings.", true},
        {"A network name of thirty-three ch", 0, 0, "SSID: at most 32 characters (33 were given).", false},
    };
    for (const Case& c : cases) {
        CFinderHarness h;
        ASSERT_NO_FATAL_FAILURE(ListOneAccessPoint(h));
        // The click has to come before the SSID is set: it fills the field with the access point's
        // own name and would overwrite the text of the case.
        if (c.nAccessPoint >= 0)
            h.ClickAccessPoint(c.nAccessPoint);
        h.SetText(IDC_SSID, c.pszSsid);
        // Camera row 0 was already clicked by the helper, so just the value -1 needs a click here.
        if (c.nCamera < 0)
            h.ClickCamera(-1);
        h.Click(IDC_SUBMIT);
        if (c.pszMessage == nullptr) {
            EXPECT_TRUE(h.View().m_messages.empty()) << c.pszSsid;
        } else {
            ASSERT_EQ(h.View().m_messages.size(), 1u) << c.pszSsid;
            EXPECT_EQ(h.View().m_messages[0].find(c.pszMessage), 0u) << h.View().m_messages[0];
        }
        EXPECT_EQ(h.View().m_scanner.GetPhase() == PHASE_CONFIG, c.bSent) << c.pszSsid << " " << c.nCamera;
    }
}

TEST(Forms, SubmitSendsOnlyKeysThatFitTheEncryption)
{
    struct Case {
        int nRadio;
        std::string key;
        bool bSent;
    };
    // The limits on both sides: WEP ASCII takes 5 or 13 characters, WEP hexadecimal 10 or 26
    // digits, WPA 8 to 63 characters. "seven c" has 7 and is refused, "eight ch" has 8 and is
    // sent. None takes no key at all, so a leftover one is refused and not silently dropped.
    const Case cases[] = {
        {IDC_ENC_NONE, "", true},
        {IDC_ENC_NONE, "left over", false},
        {IDC_ENC_WEP5_ASCII, "abcde", true},
        {IDC_ENC_WEP5_ASCII, "abcdef", false},
        {IDC_ENC_WEP13_ASCII, "abcdefghijklm", true},
        {IDC_ENC_WEP10_HEX, "0123456789", true},
        {IDC_ENC_WEP10_HEX, "012345678Z", false},
        {IDC_ENC_WEP26_HEX, std::string(26, 'a'), true},
        {IDC_ENC_WEP26_HEX, std::string(10, 'a'), false},
        {IDC_ENC_WPA_TKIP, "eight ch", true},
        {IDC_ENC_WPA_TKIP, "seven c", false},
        {IDC_ENC_WPA_AES, std::string(63, 'k'), true},
        {IDC_ENC_WPA_AES, std::string(64, 'k'), false},
        {IDC_ENC_WPA_AES, std::string(70, 'k'), false},
    };
    for (const Case& c : cases) {
        CFinderHarness h;
        ASSERT_NO_FATAL_FAILURE(ListOneAccessPoint(h));
        h.ClickAccessPoint(0);
        // After the access point's click, which checks None for this open network and would undo
        // an earlier choice.
        h.View().CheckRadio(c.nRadio);
        h.SetText(IDC_WLAN_KEY, c.key.c_str());
        h.Click(IDC_SUBMIT);
        ASSERT_EQ(h.View().m_messages.size(), 1u) << c.nRadio << " " << c.key;
        const std::string& message = h.View().m_messages[0];
        if (c.bSent) {
            EXPECT_EQ(message, "Set ok,Please reboot the ipcam to enable the new settings.") << c.key;
        } else {
            EXPECT_EQ(message.find("KEY: "), 0u) << message;
            // Searching for an empty string gives position 0, which would look as if the key had
            // been shown.
            if (!c.key.empty()) {
                EXPECT_EQ(message.find(c.key), std::string::npos) << "the key must never be shown";
            }
        }
        EXPECT_EQ(h.View().m_scanner.GetPhase() == PHASE_CONFIG, c.bSent) << c.nRadio << " " << c.key;
        // Holds for refused keys too, even the one of 70 characters, so the user can correct the
        // text and need not type it again.
        EXPECT_EQ(h.Text(IDC_WLAN_KEY), c.key) << "the form keeps what was typed";
    }
}

TEST(Forms, AccessPointClickFillsTheWirelessForm)
{
    CFinderHarness h;
    FindOneWirelessCamera(h);
    h.Click(IDC_SCAN_AP);
    // Two frames, each with one access point: the first ad hoc and open, the second with mode 1
    // and WEP. The rows add up, and the two clicks must set opposite network modes.
    h.Deliver(AccessPointListFrame({1}, 0, 0));
    h.Deliver(AccessPointListFrame({2}, 1, 1));
    ASSERT_TRUE(CFinderHarness::PumpUntil([&] { return h.Rows(IDC_AP_LIST) == 2; }));
    // Both are set beforehand to see what a click replaces: the typed key must stay, while the
    // encryption choice 1072 must give way to None.
    h.SetText(IDC_WLAN_KEY, "typed-key");
    h.View().CheckRadio(1072);

    h.ClickAccessPoint(0);
    EXPECT_TRUE(h.Checked(1066)) << "mode 0 is ad hoc";
    EXPECT_TRUE(h.Checked(1067)) << "encryption goes back to None";
    EXPECT_FALSE(h.Checked(1072));
    EXPECT_EQ(h.Text(IDC_SSID), "net-01");
    EXPECT_EQ(h.Text(IDC_WLAN_KEY), "typed-key");

    // Coming from row 0, this click has to undo what that one set: ad hoc goes off, and so does
    // None, without another encryption button taking its place.
    h.ClickAccessPoint(1);
    EXPECT_TRUE(h.Checked(1065));
    EXPECT_FALSE(h.Checked(1066));
    EXPECT_EQ(h.Text(IDC_SSID), "net-02");
    for (int id = 1067; id <= 1073; ++id)
        EXPECT_FALSE(h.Checked(id)) << "a WEP network: the user picks which WEP, never None by default";

    // Text that differs from the SSID of either row, so that a refill from the list would show.
    h.SetText(IDC_SSID, "kept");
    h.ClickAccessPoint(-1);
    EXPECT_EQ(h.Text(IDC_SSID), "kept") << "a click on no row changes nothing";
}

TEST(Forms, ShowCameraOpensTheAddressInTheFields)
{
    CFinderHarness h;
    h.Click(IDC_FIND_CAMERA);
    // The last address byte 10 and the port 8080 are what the page's address must end with.
    h.DeliverCameras({DiscoveryReplyFrame(1, 1, 10, 0, 8080)}, 1);
    h.ClickCamera(0);
    h.Click(IDC_SHOW_CAMERA);
    ASSERT_EQ(h.View().m_pages.size(), 1u);
    EXPECT_EQ(h.View().m_pages[0], "http://192.168.7.10:8080");

    // The fields as the user changed them.
    h.View().m_editIp.SetValues(1, 10, 30, 0, 7);
    // The camera is not clicked again, so the second page can get its address just from the
    // fields, not from the list or the reply.
    h.SetText(IDC_PORT1, "81");
    h.Click(IDC_SHOW_CAMERA);
    ASSERT_EQ(h.View().m_pages.size(), 2u);
    EXPECT_EQ(h.View().m_pages[1], "http://10.30.0.7:81");
    EXPECT_TRUE(h.View().m_messages.empty());

    // No page of another address: a number that is no address byte, or a
    // port that is no number, is refused.
    h.View().m_editIp.SetValues(1, 10, 300, 0, 7);
    h.Click(IDC_SHOW_CAMERA);
    // The good address goes back in before the port is spoiled, so each press meets one bad field
    // and the two messages come in a known order: the address first, then the port.
    h.View().m_editIp.SetValues(1, 10, 30, 0, 7);
    h.SetText(IDC_PORT1, "web");
    h.Click(IDC_SHOW_CAMERA);
    // Still the two pages from before, so neither refused press opened one.
    EXPECT_EQ(h.View().m_pages.size(), 2u);
    ASSERT_EQ(h.View().m_messages.size(), 2u);
    EXPECT_EQ(h.View().m_messages[0].find("IP Address: "), 0u) << h.View().m_messages[0];
    EXPECT_EQ(h.View().m_messages[1].find("Port1: "), 0u) << h.View().m_messages[1];
}
