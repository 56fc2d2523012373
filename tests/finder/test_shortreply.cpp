// A camera whose discovery reply ended early (or carried a 33-byte text)
// over the driver double: "Apply" never sends back a field the reply did not
// carry whole as the form shows it (empty, zeros or cut), since that would
// overwrite the camera's own value; it names the fields and sends nothing,
// and goes out once the user has typed them.
#include "driverview.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

const int NAME_AT = 57, USER_AT = 90, PASSWORD_AT = 123;

// A camera's reply with its own name and PPPoE account, cut to nLength bytes.
std::vector<unsigned char> CutReply(unsigned char status, size_t nLength, const char* pszName = "Gate cam")
{
    std::vector<unsigned char> f = DiscoveryReplyFrame(status, 0x61, 61, 0, 80, "");
    std::memcpy(&f[NAME_AT], pszName, std::strlen(pszName) < 33 ? std::strlen(pszName) : 33);
    std::memcpy(&f[USER_AT], "alice", 5);
    std::memcpy(&f[PASSWORD_AT], "s3cret", 6);
    f.resize(nLength);
    return f;
}

std::string SentText(int nAt)
{
    const char* p = reinterpret_cast<const char*>(g_fake.Log()->lastSent + nAt);
    return std::string(p, strnlen(p, 33));
}

}  // namespace

TEST_F(DriverView, ACutReplyIsNeverSentBackAsTheFormShowsIt)
{
    struct Typed {
        int nId;
        const char* pszText;
    };
    struct Case {
        const char* pszWhat;
        std::vector<unsigned char> reply;
        std::vector<Typed> typed;       // before the press
        const char* pszRefusal;         // the message begins with it; null: sent
        const char* pszHow;             // and says this
    };
    const std::string name33(33, 'N');
    const Case cases[] = {
        {"no account, Manual", CutReply(1, 94), {}, "User Name and Password: ",
         "(choose \"PPPoE\" to reach User Name and Password)"},
        {"no password, PPPoE", CutReply(5, 96), {}, "Password: ", "Type it, or press \"Find IP Cam\""},
        {"no password, PPPoE, typed", CutReply(5, 96), {{IDC_PASSWORD, "n3w"}}, nullptr, nullptr},
        {"part of the name and no account", CutReply(5, 60), {{IDC_CAMERA_NAME, "Gat"}},
         "Camera Name, User Name and Password: ", "Type them"},
        {"part of the name and no account, the name typed", CutReply(5, 60), {{IDC_CAMERA_NAME, "Gate"}},
         "User Name and Password: ", "Type them"},
        {"part of the name and no account, all typed", CutReply(5, 60),
         {{IDC_CAMERA_NAME, "Gate"}, {IDC_USER_NAME, "bob"}, {IDC_PASSWORD, "pw"}}, nullptr, nullptr},
        {"the port's low byte only", CutReply(1, 43), {{IDC_CAMERA_NAME, "Gate"}, {IDC_PORT1, "80"}},
         "Port1, Port2, User Name and Password: ", "The form does not show Port2: press \"Find IP Cam\""},
        {"a 33-byte name", CutReply(1, 155, name33.c_str()), {}, "Camera Name: ", "33 bytes long"},
        {"a 33-byte name, a new one typed", CutReply(1, 155, name33.c_str()), {{IDC_CAMERA_NAME, "Short"}},
         nullptr, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pszWhat);
        g_fake.Reset();
        SetAdapters(1);
        CFinderHarness h;
        ASSERT_NO_FATAL_FAILURE(ChooseAdapter(h, 0));
        h.Click(IDC_FIND_CAMERA);
        ASSERT_NO_FATAL_FAILURE(DeliverFromDriver(h, c.reply, 1));
        h.ClickCamera(0);
        for (const Typed& t : c.typed)
            h.SetText(t.nId, t.pszText);
        LONG nSends = g_fake.Log()->nSends;
        size_t nMessages = h.View().m_messages.size();
        h.Click(IDC_APPLY);
        ASSERT_EQ(h.View().m_messages.size(), nMessages + 1);
        const std::string& message = h.View().m_messages.back();
        if (c.pszRefusal != nullptr) {
            EXPECT_EQ(message.find(c.pszRefusal), 0u) << message;
            EXPECT_NE(message.find(c.pszHow), std::string::npos) << message;
            EXPECT_NE(message.find("Nothing was sent."), std::string::npos) << message;
            EXPECT_EQ(g_fake.Log()->nSends, nSends) << "nothing may be sent";
            continue;
        }
        EXPECT_EQ(message.find(" The setting already changed"), 0u) << message;
        ASSERT_EQ(g_fake.Log()->nSends, nSends + 1);
        for (const Typed& t : c.typed) {
            int nAt = t.nId == IDC_CAMERA_NAME ? NAME_AT : t.nId == IDC_USER_NAME ? USER_AT
                                                       : t.nId == IDC_PASSWORD  ? PASSWORD_AT
                                                                                : -1;
            if (nAt >= 0) {
                EXPECT_EQ(SentText(nAt), t.pszText);
            }
        }
    }
}

// What the reply did carry goes back as it came, untyped: a full account
// and a name of 32 bytes.
TEST_F(DriverView, AWholeReplyGoesBackAsItCame)
{
    SetAdapters(1);
    CFinderHarness h;
    ASSERT_NO_FATAL_FAILURE(ChooseAdapter(h, 0));
    h.Click(IDC_FIND_CAMERA);
    const std::string name32(32, 'N');
    ASSERT_NO_FATAL_FAILURE(DeliverFromDriver(h, CutReply(5, 155, name32.c_str()), 1));
    h.ClickCamera(0);
    LONG nSends = g_fake.Log()->nSends;
    h.Click(IDC_APPLY);
    ASSERT_EQ(g_fake.Log()->nSends, nSends + 1) << h.View().m_messages.back();
    EXPECT_EQ(SentText(NAME_AT), name32);
    EXPECT_EQ(SentText(USER_AT), "alice");
    EXPECT_EQ(SentText(PASSWORD_AT), "s3cret");
}
