// Secrets come from a file, the environment or a prompt; the request
// carries them; the output never does.
#include "fakesegment.h"
#include "testfiles.h"

#include "recordtexts.h"

#include <gtest/gtest.h>

#include <fstream>

namespace {

// Runs the command line's set and wifi-set against a simulated segment and follows a password or
// key from where it is supplied to where it ends up. The tests build a CFakeSegment, wrap it in a
// FakeRun and give a secret through a file in TestFolder(), the run's environment or its
// promptHidden hook. They then look at the frames the segment recorded, at the simulated camera's
// own record and at the text in out and err. Where a value must be refused, they check for exit
// status 2 and count the frames that went out.
const char* const PASSWORD = "Pw-7fQz-secret";
const char* const KEY = "wpa-key-5566778899";

// Each frame is copied by its length, so zero bytes inside it do not end the search. The secret
// must lie whole within one frame: a part in each of two frames is not found.
bool FrameCarries(const CFakeSegment& segment, const std::string& secret)
{
    for (const auto& frame : segment.Sent()) {
        std::string bytes(frame.begin(), frame.end());
        if (bytes.find(secret) != std::string::npos)
            return true;
    }
    return false;
}

// The flags are independent, so one case can offer a secret in two places at once, as the last row
// does with file and environment.
struct SecretCase {
    const char* pszName;
    bool bFromFile;
    bool bFromEnvironment;
    bool bFromPrompt;
};

class SecretSources : public ::testing::TestWithParam<SecretCase> {};

TEST_P(SecretSources, ReachTheCameraAndNeverTheOutput)
{
    const SecretCase& c = GetParam();
    SimSegment cameras = TestSegment(6);
    const CameraRecord pppoeCamera = cameras.cameras[0].record;
    CFakeSegment segment(cameras, SimBehaviour());
    FakeRun run(segment);
    std::string passwordFile = TestFolder() + "pppoe.txt";
    std::string keyFile = TestFolder() + "key.txt";
    // The unnamed stream is destroyed at the end of the statement, which flushes and closes the
    // file before the command reads it. The password ends in a bare newline and the key in CR LF,
    // so both line ends are tried.
    std::ofstream(passwordFile) << PASSWORD << "\n";
    std::ofstream(keyFile) << KEY << "\r\n";
    if (c.bFromEnvironment) {
        run.environment["KESTROVA_PPPOE_PASSWORD"] = PASSWORD;
        run.environment["KESTROVA_WIFI_KEY"] = KEY;
    }
    std::vector<std::string> prompts;
    if (c.bFromPrompt) {
        // The answer depends on how many prompts have come so far: the first gets the password, a
        // later one the key. This ties the test to running set before wifi-set.
        run.env.promptHidden = [&prompts](const char* pszPrompt, std::string* pLine) {
            prompts.push_back(pszPrompt);
            *pLine = prompts.size() == 1 ? PASSWORD : KEY;
            return PROMPT_READ;
        };
    }
    std::string mac = FormatMacColons(pppoeCamera.mac);
    std::vector<std::string> setArgs = {"set", mac, "--pppoe", "--pppoe-user", "dialer", "--timeout", "20", "--wait", "200"};
    std::vector<std::string> wifiArgs = {"wifi-set", mac, "--ssid", "Yard", "--enc", "wpa-aes", "--wait", "200"};
    // Only the file's path becomes an argument. In the other cases neither list mentions a secret,
    // and the command has to find it elsewhere.
    if (c.bFromFile) {
        setArgs.insert(setArgs.end(), {"--pppoe-password-file", passwordFile});
        wifiArgs.insert(wifiArgs.end(), {"--key-file", keyFile});
    }
    ASSERT_EQ(run.Run(setArgs), 0) << run.err.str();
    // The first run's text is saved before the second run starts, so the search at the end covers
    // both commands even if the streams are reset between them.
    std::string output = run.out.str() + run.err.str();
    EXPECT_NE(run.out.str().find("verified"), std::string::npos);
    ASSERT_EQ(run.Run(wifiArgs), 0) << run.err.str();
    output += run.out.str() + run.err.str();
    EXPECT_NE(run.out.str().find("acknowledged"), std::string::npos);

    // Finding the secret in a frame shows it was really used. Without that, the search for it in
    // the output could pass just because the secret was never read.
    EXPECT_TRUE(FrameCarries(segment, PASSWORD)) << c.pszName;
    EXPECT_TRUE(FrameCarries(segment, KEY)) << c.pszName;
    // The state after the runs is read from the simulator; the local cameras only served to build
    // the segment.
    const SimCamera& after = segment.Simulator().GetSegment().cameras[0];
    // The comparison runs to the terminating zero, so a line end left on the password or the key
    // would fail here.
    EXPECT_STREQ(after.record.password, PASSWORD);
    EXPECT_STREQ(after.wlanKey, KEY);
    EXPECT_EQ(output.find(PASSWORD), std::string::npos) << output;
    EXPECT_EQ(output.find(KEY), std::string::npos) << output;
    // One prompt for each command, and none where a file or the environment has the secret. Asking
    // twice for the same secret would fail too.
    EXPECT_EQ(prompts.size(), c.bFromPrompt ? 2u : 0u);
}

// Googletest does not take spaces in a case name, so a text such as "file before environment" goes
// through CaseName first.
INSTANTIATE_TEST_SUITE_P(Secrets, SecretSources,
                         ::testing::Values(SecretCase{"file", true, false, false},
                                           SecretCase{"environment", false, true, false},
                                           SecretCase{"prompt", false, false, true},
                                           SecretCase{"file before environment", true, true, false}),
                         [](const ::testing::TestParamInfo<SecretCase>& info) { return CaseName(info.param.pszName); });

TEST(Secrets, AreNeverTakenFromTheCommandLine)
{
    CFakeSegment segment(TestSegment(2), SimBehaviour());
    FakeRun run(segment);
    std::string mac = FormatMacColons(segment.Simulator().GetSegment().cameras[0].record.mac);
    EXPECT_EQ(run.Run({"set", mac, "--pppoe", "--pppoe-password", PASSWORD}), 2);
    EXPECT_EQ(run.Run({"wifi-set", mac, "--ssid", "Yard", "--enc", "wpa-aes", "--key", KEY}), 2);
    // Not even a discovery frame may go out: the arguments are refused before the camera is looked
    // for.
    EXPECT_TRUE(segment.Sent().empty());
}

struct KeyCase {
    const char* pszEnc;
    const char* pszKey;
    bool bAccepted;
};

class WirelessKeys : public ::testing::TestWithParam<KeyCase> {};

TEST_P(WirelessKeys, MustFitTheEncryptionAndAreNeverRepeated)
{
    const KeyCase& c = GetParam();
    CFakeSegment segment(TestSegment(3), SimBehaviour());
    FakeRun run(segment);
    // The key comes from the environment in every row, the empty key for "none" included.
    run.environment["KESTROVA_WIFI_KEY"] = c.pszKey;
    std::string mac = FormatMacColons(segment.Simulator().GetSegment().cameras[2].record.mac);
    int status = run.Run({"wifi-set", mac, "--ssid", "Yard", "--enc", c.pszEnc, "--wait", "200"});
    EXPECT_EQ(status, c.bAccepted ? 0 : 2) << c.pszEnc << " " << run.err.str();
    // An accepted key is sent exactly once. Only this opcode is counted, so a search for the
    // camera does not disturb the result.
    EXPECT_EQ(segment.SentWithOpcode(OP_SET_WLAN), c.bAccepted ? 1 : 0);
    // A key of one or two characters could turn up in a message by chance, and an empty one is
    // found in any text. The refused keys in the table have 6, 10 and 7 characters, so all of them
    // are searched for.
    if (!c.bAccepted && std::string(c.pszKey).size() > 2) {
        EXPECT_EQ(run.err.str().find(c.pszKey), std::string::npos) << run.err.str();
    }
}

// Refused rows miss by one thing each: "abcdef" is one character too long for wep5, "012345678g"
// has the right length but a g that is no hexadecimal digit, and "short12" has 7 characters where
// WPA starts at 8.
INSTANTIATE_TEST_SUITE_P(Secrets, WirelessKeys,
                         ::testing::Values(KeyCase{"wep5", "abcde", true}, KeyCase{"wep5", "abcdef", false},
                                           KeyCase{"wep13", "abcdefghijklm", true},
                                           KeyCase{"wep10hex", "0123456789", true},
                                           KeyCase{"wep10hex", "012345678g", false},
                                           KeyCase{"wep26hex", "0123456789abcdef0123456789", true},
                                           KeyCase{"wpa-tkip", "short12", false},
                                           KeyCase{"wpa-aes", "longenough", true}, KeyCase{"none", "", true}));

// What a refused key is told, word for word: what the encryption takes and
// how many characters were given, never the key.
TEST(Secrets, ARefusedKeySaysWhatTheEncryptionTakes)
{
    // One character over the limit of 64, so this key meets the general limit and its message, not
    // the one about 8 to 63. The table keeps a pointer into this string, which must therefore
    // outlive it.
    const std::string longKey(65, 'k');
    // The bytes C3 A9 are one accented letter in UTF-8, which is why that message says 1 was given
    // and not 2.
    struct {
        const char* pszEnc;
        const char* pszKey;
        const char* pszMessage;
    } cases[] = {
        {"wep5", "abcd",
         "kestrova-cli: the wireless key: with WEP (5 ASCII) the key must be exactly 5 ASCII characters (4 were "
         "given).\n"},
        {"wep13", "abcdefghijklmn",
         "kestrova-cli: the wireless key: with WEP (13 ASCII) the key must be exactly 13 ASCII characters (14 were "
         "given).\n"},
        {"wep10hex", "012345678g",
         "kestrova-cli: the wireless key: with WEP (10 HEX) the key must be exactly 10 hexadecimal digits, 0-9 and "
         "A-F (10 characters were given, not all of them hexadecimal).\n"},
        {"wep26hex", "0123456789",
         "kestrova-cli: the wireless key: with WEP (26 HEX) the key must be exactly 26 hexadecimal digits, 0-9 and "
         "A-F (10 characters were given).\n"},
        {"wpa-tkip", "short12",
         "kestrova-cli: the wireless key: with WPA/TKIP the key must be 8 to 63 ASCII characters (7 were given).\n"},
        {"wpa-aes", "\xC3\xA9",
         "kestrova-cli: the wireless key: with WPA/AES the key must be 8 to 63 ASCII characters (1 were given, and "
         "it is not ASCII).\n"},
        {"wpa-aes", longKey.c_str(), "kestrova-cli: the wireless key: must be at most 64 characters.\n"},
    };
    for (const auto& c : cases) {
        // A new segment and run for each row, so the error text and the frame count belong to that
        // row alone.
        CFakeSegment segment(TestSegment(3), SimBehaviour());
        FakeRun run(segment);
        run.environment["KESTROVA_WIFI_KEY"] = c.pszKey;
        std::string mac = FormatMacColons(segment.Simulator().GetSegment().cameras[2].record.mac);
        EXPECT_EQ(run.Run({"wifi-set", mac, "--ssid", "Yard", "--enc", c.pszEnc, "--wait", "200"}), 2) << c.pszEnc;
        EXPECT_EQ(run.err.str(), c.pszMessage);
        // The camera may be searched for before the key is refused, but every frame sent must be
        // such a search. The check also holds when nothing was sent.
        EXPECT_EQ(segment.Sent().size(), static_cast<size_t>(segment.SentWithOpcode(OP_DISCOVER)));
    }
}

// A secret file saved by a Windows editor starts with a byte-order mark: it
// is no part of the secret. A key's length is told in the characters the
// user typed, and a key that is not ASCII is said to be so.
TEST(SecretFiles, AByteOrderMarkIsNoPartOfTheSecret)
{
    SimSegment cameras = TestSegment(6);
    const CameraRecord camera = cameras.cameras[0].record;
    CFakeSegment segment(cameras, SimBehaviour());
    FakeRun run(segment);
    std::string passwordFile = TestFolder() + "bom-pppoe.txt";
    std::string keyFile = TestFolder() + "bom-key.txt";
    // Binary mode writes the bytes exactly as given on every platform. The mark is tried with CR
    // LF here and with a bare newline in the key file.
    std::ofstream(passwordFile, std::ios::binary) << "\xEF\xBB\xBF" << PASSWORD << "\r\n";
    std::ofstream(keyFile, std::ios::binary) << "\xEF\xBB\xBF" << KEY << "\n";
    const std::string mac = FormatMacColons(camera.mac);
    ASSERT_EQ(run.Run({"set", mac, "--pppoe", "--pppoe-user", "dialer", "--pppoe-password-file", passwordFile,
                       "--timeout", "20", "--wait", "200"}),
              0)
        << run.err.str();
    // The comparison starts at the first byte, so a mark kept in front of the password would show.
    EXPECT_STREQ(segment.Simulator().GetSegment().cameras[0].record.password, PASSWORD);
    // With the mark in it, the key would be refused as not ASCII, or sent with it.
    ASSERT_EQ(run.Run({"wifi-set", mac, "--ssid", "Yard", "--enc", "wpa-aes", "--key-file", keyFile, "--wait", "200"}),
              0)
        << run.err.str();
    EXPECT_STREQ(segment.Simulator().GetSegment().cameras[0].wlanKey, KEY);
}

TEST(SecretFiles, AKeysLengthIsCountedInCharactersAndNonAsciiIsSaid)
{
    CFakeSegment segment(TestSegment(3), SimBehaviour());
    FakeRun run(segment);
    std::string mac = FormatMacColons(segment.Simulator().GetSegment().cameras[2].record.mac);
    std::string keyFile = TestFolder() + "accented-key.txt";
    // The escape A9 ends before the s because s is no hexadecimal digit; a letter from a to f
    // there would be taken into it.
    std::ofstream(keyFile, std::ios::binary) << "caf\xC3\xA9s\n";  // "cafés": 5 characters, 6 bytes
    // With wep5 the count of 5 characters fits, so only the letter outside ASCII can be the reason
    // for the refusal. Counted in bytes, the message would say 6.
    EXPECT_EQ(run.Run({"wifi-set", mac, "--ssid", "Yard", "--enc", "wep5", "--key-file", keyFile, "--wait", "200"}), 2);
    EXPECT_NE(run.err.str().find("exactly 5 ASCII characters (5 were given, not all of them ASCII)"), std::string::npos)
        << run.err.str();
    EXPECT_EQ(segment.SentWithOpcode(OP_SET_WLAN), 0);
}

}  // namespace
