// Messages in the command line's own words: the option or plan column that
// was wrong, what is wrong with it, lengths in bytes; never the window's
// labels.
#include "fakesegment.h"
#include "testfiles.h"

#include "networkchange.h"
#include "optionwords.h"
#include "recordoutput.h"
#include "recordtexts.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>

namespace {

// Builds a path in the test folder and, when pText is given, writes the file first. With nullptr
// it only names the path, so the case table can quote the same file in an expected message without
// writing it again. The name is appended as it is; no separator is put in between.
std::string TempPath(const std::string& name, const std::string* pText)
{
    std::string path = TestFolder() + name;
    // A pointer to an empty string still creates the file, with no bytes in it; the empty key and
    // empty password cases depend on that.
    if (pText != nullptr) {
        // Binary mode keeps the line ends and bytes exactly as the test spells them, and
        // truncation drops what an earlier run left. The stream closes at the end of this block,
        // so the content is on disk before the path is returned.
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out << *pText;
    }
    return path;
}

// Joins n copies of the text; zero or less gives an empty string. Its main use is telling bytes
// from characters: 17 copies of a two-byte character are 34 bytes, over a limit of 32, though only
// 17 characters.
std::string Repeat(const std::string& text, int n)
{
    std::string result;
    for (int i = 0; i < n; ++i)
        result += text;
    return result;
}

// One command line that must be refused. pszName becomes the test's name through CaseName, so it
// has to differ from case to case: gtest does not accept two parameterized tests of one name.
struct MessageCase {
    const char* pszName;
    std::vector<std::string> args;  // MAC stands for the first camera's MAC
    std::string firstWords;         // standard error begins with these
};

// Holds no state; it only ties the parameter type to the tests, and each case builds its own
// segment and run.
class Messages : public ::testing::TestWithParam<MessageCase> {};

// Runs each refused command line against two simulated cameras and checks four things: the exit
// code, the start of the message, that no window label slipped into it, and that nothing but
// searching went out.
TEST_P(Messages, NameTheOptionOrColumnAndSendNothing)
{
    const MessageCase& c = GetParam();
    SimSegment cameras = TestSegment(2);
    CFakeSegment segment(cameras, SimBehaviour());
    FakeRun run(segment);
    std::vector<std::string> args = c.args;
    for (std::string& arg : args) {
        // Only an argument that is exactly "MAC" is replaced. The table is built before there is a
        // segment, so it cannot hold the real address.
        if (arg == "MAC")
            arg = MacText(cameras.cameras[0].record.mac);
    }
    EXPECT_EQ(run.Run(args), 2);
    // Only the beginning is compared, so a case can stop before wording it does not care about. A
    // message shorter than firstWords simply compares unequal.
    EXPECT_EQ(run.err.str().substr(0, c.firstWords.size()), c.firstWords) << run.err.str();
    // The whole of standard error is searched, not just the part compared above. "characters" is
    // in the list because lengths must be told in bytes.
    for (const char* pszLabel : {"IP Address:", "Net Mask:", "Gateway:", "Port1:", "Camera Name:", "User Name:",
                                 "KEY:", "SSID:", "Name Server:", "characters"})
        EXPECT_EQ(run.err.str().find(pszLabel), std::string::npos) << pszLabel << " in " << run.err.str();
    // The total must equal the number of discover packets. A command may thus look for cameras
    // before it finds the bad value, but one packet with another opcode makes the two counts
    // differ.
    EXPECT_EQ(segment.Sent().size(), static_cast<size_t>(segment.SentWithOpcode(OP_DISCOVER)));
}

const std::string PLAN_HEADER = "mac,ip,mask,gateway,mode,name,port\n";
// Six commas after the MAC leave columns 2 to 6 empty and put 70000 in column 7, above the highest
// port, 65535.
const std::string BAD_PORT_PLAN = PLAN_HEADER + "02:4b:00:00:00:01,,,,,,70000\n";
// Five commas put the name in column 6: 17 two-byte characters, 34 bytes. Counted in characters it
// would pass the limit of 32, so the case fails if the length is not taken in bytes.
const std::string LONG_NAME_PLAN = PLAN_HEADER + "02:4b:00:00:00:01,,,,,\"" + Repeat("\xc3\xa9", 17) + "\",\n";
// Passed by address to TempPath, which then creates an empty file; nullptr would create none.
const std::string EMPTY;

// An expected text that ends in a newline pins the whole first line, the others only its start.
// The time cases sit just outside their ranges: 11m is 660000 ms, over 600000, and 50ms is 0.05 s,
// under 0.1. The plan and key files are written by the TempPath calls that have a text, while the
// arguments are put together; the calls with nullptr repeat the path for the message.
INSTANTIATE_TEST_SUITE_P(
    Words, Messages,
    ::testing::Values(
        MessageCase{"sort key", {"list", "--sort", "size"}, "kestrova-cli: --sort must be mac, ip, name or status\n"},
        MessageCase{"format", {"list", "--format", "xml"}, "kestrova-cli: --format must be table, csv, json or jsonl\n"},
        MessageCase{"wait not a time", {"list", "--wait", "abc"}, "kestrova-cli: --wait: not a time; give ms"},
        MessageCase{"wait unknown unit", {"list", "--wait", "3d"}, "kestrova-cli: --wait: not a time"},
        MessageCase{"wait too long", {"list", "--wait", "11m"},
                    "kestrova-cli: --wait: the time must be from 1 to 600000 ms"},
        MessageCase{"timeout too short", {"set", "MAC", "--name", "x", "--timeout", "50ms"},
                    "kestrova-cli: --timeout: the time must be from 0.1 to 3600 s"},
        MessageCase{"port", {"set", "MAC", "--port", "0"}, "kestrova-cli: --port: a port number from 1 to 65535"},
        MessageCase{"address", {"set", "MAC", "--ip", "10.0.0.256"},
                    "kestrova-cli: --ip: each of the four numbers must be 0 to 255"},
        MessageCase{"mask", {"set", "MAC", "--mask", "255.0.255.0"}, "kestrova-cli: --mask: "},
        MessageCase{"name in bytes", {"set", "MAC", "--name", Repeat("\xc3\xa9", 17)},
                    "kestrova-cli: --name: at most 32 bytes (34 were given)"},
        MessageCase{"pppoe user in bytes", {"set", "MAC", "--pppoe-user", Repeat("u", 33)},
                    "kestrova-cli: --pppoe-user: at most 32 bytes (33 were given)"},
        MessageCase{"ssid in bytes", {"wifi-set", "MAC", "--ssid", Repeat("\xc3\xa9", 17), "--enc", "none"},
                    "kestrova-cli: --ssid: at most 32 bytes (34 were given)"},
        MessageCase{"plan column", {"apply", TempPath("words-port.csv", &BAD_PORT_PLAN)},
                    "kestrova-cli: " + TempPath("words-port.csv", nullptr) +
                        ", line 2, column 7 (port): a port number from 1 to 65535"},
        MessageCase{"plan name in bytes", {"apply", TempPath("words-name.csv", &LONG_NAME_PLAN)},
                    "kestrova-cli: " + TempPath("words-name.csv", nullptr) +
                        ", line 2, column 6 (name): at most 32 bytes (34 were given)"},
        MessageCase{"plan is a directory", {"apply", TestFolder()},
                    "kestrova-cli: " + TestFolder() + ": is a directory; give the plan's CSV file\n"},
        MessageCase{"empty key file",
                    {"wifi-set", "MAC", "--ssid", "Yard", "--enc", "wpa-aes", "--key-file",
                     TempPath("words-empty-key", &EMPTY)},
                    "kestrova-cli: --key-file: the file is empty; its first line must hold the key; nothing was sent\n"},
        MessageCase{"no key anywhere", {"wifi-set", "MAC", "--ssid", "Yard", "--enc", "wpa-aes"},
                    "kestrova-cli: --enc wpa-aes needs the wireless key: give --key-file FILE, set KESTROVA_WIFI_KEY"},
        MessageCase{"empty password file",
                    {"set", "MAC", "--pppoe", "--pppoe-user", "u", "--pppoe-password-file",
                     TempPath("words-empty-password", &EMPTY)},
                    "kestrova-cli: --pppoe-password-file: the file is empty; its first line must hold the password"}),
    [](const ::testing::TestParamInfo<MessageCase>& info) { return CaseName(info.param.pszName); });

// Replaces the hidden prompt with one that ends at once and leaves the key string alone. No key
// file is given, so the command has to ask.
TEST(Words, CtrlDAtThePromptSaysNoKeyWasTyped)
{
    CFakeSegment segment(TestSegment(1), SimBehaviour());
    FakeRun run(segment);
    run.env.promptHidden = [](const char*, std::string*) { return PROMPT_ENDED; };  // end of input at the prompt
    EXPECT_EQ(run.Run({"wifi-set", "02:4b:00:00:00:01", "--ssid", "Yard", "--enc", "wpa-aes"}), 2);
    EXPECT_EQ(run.err.str(), "kestrova-cli: no key was typed (the prompt ended); nothing was sent\n");
    // Stricter than the check in Messages: not even a search may go out before the key is known.
    EXPECT_TRUE(segment.Sent().empty());
}

// The first run's CSV is the reference, and each other spelling must give the same bytes. 200,
// 200ms and 0.2s are one duration; the last case also joins the value with an equals sign and
// gives --quiet a time with a unit.
TEST(Words, SortKeyInAnyCaseAndTimesWithUnits)
{
    CFakeSegment segment(TestSegment(3), SimBehaviour());
    FakeRun run(segment);
    ASSERT_EQ(run.Run({"list", "--sort", "mac", "--format", "csv", "--wait", "200"}), 0);
    std::string expected = run.out.str();
    for (std::vector<std::string> args :
         {std::vector<std::string>{"list", "--sort", "MAC", "--format", "csv", "--wait", "200ms"},
          std::vector<std::string>{"list", "--sort", "Mac", "--format", "csv", "--wait", "0.2s"},
          std::vector<std::string>{"list", "--sort", "mac", "--format", "csv", "--wait=200", "--quiet", "1s"}}) {
        // args[2] is the sort key's spelling, which tells the cases apart in a failure.
        EXPECT_EQ(run.Run(args), 0) << args[2] << " " << run.err.str();
        EXPECT_EQ(run.out.str(), expected) << args[2];
    }
}

// A verdict, the vocabulary to put it in, and the complete sentence expected, final full stop
// included.
struct WordsCase {
    SettingVerdict verdict;
    Words words;
    const char* pszOut;
};

// Builds a verdict by hand, so the wording is tested apart from the rules that find the problem.
// Which arguments count depends on the problem: a text too long has its byte count in number and
// its limit in nMax, while a bad port has its typed text in pszGiven. The others are passed as 0
// or an empty string.
SettingVerdict Verdict(SettingField field, SettingProblem problem, const char* pszGiven, long long number, int nMin,
                       int nMax)
{
    SettingVerdict v;
    v.field = field;
    v.problem = problem;
    v.given = pszGiven;
    v.number = number;
    v.nMin = nMin;
    v.nMax = nMax;
    return v;
}

// Every problem the rules give, named by option or by plan column, lengths
// in bytes; the window's labels never appear.
TEST(Words, VerdictsNameTheOptionOrColumn)
{
    // Both vocabularies are covered: PORT1 is "--port" under OPTIONS and "column port" under PLAN.
    // The PPPoE password is the exception, named in words even under PLAN. A number over 255 is
    // reported alone, as in "300 was given", not with the whole address.
    const WordsCase cases[] = {
        {Verdict(SettingField::PORT1, SettingProblem::PORT_OUT_OF_RANGE, "0", 0, 1, 65535), Words::OPTIONS,
         "--port: a port number from 1 to 65535 (\"0\" was given)."},
        {Verdict(SettingField::PORT1, SettingProblem::PORT_NOT_DIGITS, "8o", 0, 1, 65535), Words::PLAN,
         "column port: a port number from 1 to 65535, in decimal digits (\"8o\" was given)."},
        {Verdict(SettingField::IP_ADDRESS, SettingProblem::NOT_AN_ADDRESS, "10.0.0", 0, 0, 0), Words::OPTIONS,
         "--ip: four numbers 0 to 255 separated by dots, such as 192.168.1.10 (\"10.0.0\" was given)."},
        {Verdict(SettingField::GATEWAY, SettingProblem::NUMBER_OVER_255, "", 300, 0, 0), Words::PLAN,
         "column gateway: each of the four numbers must be 0 to 255 (300 was given)."},
        {Verdict(SettingField::NET_MASK, SettingProblem::MASK_NOT_CONTIGUOUS, "255.0.255.0", 0, 0, 0), Words::OPTIONS,
         "--mask: must be contiguous ones followed by zeros, such as 255.255.255.0 (255.0.255.0 was given)."},
        {Verdict(SettingField::NAME_SERVER, SettingProblem::NUMBER_OVER_255, "", 256, 0, 0), Words::PLAN,
         "column dns: each of the four numbers must be 0 to 255 (256 was given)."},
        {Verdict(SettingField::CAMERA_NAME, SettingProblem::TEXT_TOO_LONG, "", 34, 0, 32), Words::OPTIONS,
         "--name: at most 32 bytes (34 were given)."},
        {Verdict(SettingField::USER_NAME, SettingProblem::TEXT_TOO_LONG, "", 40, 0, 32), Words::PLAN,
         "column pppoe_user: at most 32 bytes (40 were given)."},
        {Verdict(SettingField::PASSWORD, SettingProblem::TEXT_ZERO_BYTE, "", 0, 0, 0), Words::PLAN,
         "the PPPoE password: must not contain a zero byte."},
        {Verdict(SettingField::SSID, SettingProblem::SSID_EMPTY, "", 0, 1, 32), Words::OPTIONS,
         "--ssid: the network name is empty; it takes 1 to 32 bytes."},
    };
    for (const WordsCase& c : cases)
        EXPECT_EQ(Worded(ProblemOf(c.verdict), c.words), c.pszOut);
    EXPECT_EQ(Worded(ProblemOf(SettingVerdict()), Words::OPTIONS), "") << "an accepted value says nothing";
}

}  // namespace

namespace {

// "-" reads the plan from standard input: the same check and the same
// lines as from a file; its messages name standard input.
TEST(PlanFromStandardInput, ReadsAsAFileDoes)
{
    SimSegment cameras = TestSegment(2);
    CFakeSegment segment(cameras, SimBehaviour());
    FakeRun run(segment);
    // Both rows fill only the name, column 6, and leave the other settings empty.
    std::string plan = PLAN_HEADER + MacText(cameras.cameras[0].record.mac) + ",,,,,Hall,\n" +
                       MacText(cameras.cameras[1].record.mac) + ",,,,,Yard,\n";
    std::string path = TempPath("words-stdin.csv", &plan);
    // The run from a file comes first and supplies the output that the run from standard input has
    // to match.
    ASSERT_EQ(run.Run({"apply", path, "--dry-run", "--wait", "200"}), 0) << run.err.str();
    std::string fromFile = run.out.str();
    // env.pIn is a plain pointer, so the stream must live until the run that reads it is over.
    std::istringstream in(plan);
    run.env.pIn = &in;
    ASSERT_EQ(run.Run({"apply", "-", "--dry-run", "--wait", "200"}), 0) << run.err.str();
    EXPECT_EQ(run.out.str(), fromFile);
    // Without this, two empty outputs would count as equal and the comparison would prove nothing.
    EXPECT_NE(fromFile, "");
    // The same plan as in the "plan column" case, so only the source's name differs: "standard
    // input" takes the place of the path.
    std::istringstream bad(BAD_PORT_PLAN);
    run.env.pIn = &bad;
    EXPECT_EQ(run.Run({"apply", "-"}), 2);
    EXPECT_EQ(run.err.str().rfind("kestrova-cli: standard input, line 2, column 7 (port): a port number", 0), 0u)
        << run.err.str();
    // Covers all three runs: the two dry runs and the refused plan may search, but must not send a
    // change.
    EXPECT_EQ(segment.Sent().size(), static_cast<size_t>(segment.SentWithOpcode(OP_DISCOVER)));
}

}  // namespace

namespace {

TEST(MacSpellings, EveryCommonSpellingIsOneMac)
{
    const unsigned char expected[6] = {0x02, 0x4b, 0x00, 0x00, 0x00, 0x0b};
    // Four shapes, with hex digits in either case: pairs joined by colons, pairs joined by
    // hyphens, three groups of four joined by dots, and twelve bare digits.
    for (const char* pszText : {"02:4b:00:00:00:0b", "02:4B:00:00:00:0B", "02-4B-00-00-00-0B", "024b.0000.000b",
                                "024B.0000.000B", "024b0000000b", "024B0000000B"}) {
        // Zeroed afresh for each spelling, so a result left from the one before cannot pass for
        // this one.
        unsigned char mac[6] = {};
        EXPECT_TRUE(ParseMacText(pszText, mac)) << pszText;
        EXPECT_TRUE(std::equal(mac, mac + 6, expected)) << pszText;
    }
    // Near misses: a group one digit short, groups of four joined by colons, 11 and 13 bare
    // digits, a letter beyond f, five pairs, a trailing dot and an empty text. "+24b0000000b" has
    // the right length of twelve, but a sign is not a digit, though number parsing functions such
    // as strtoul would take it.
    for (const char* pszText : {"024b.0000.00b", "024b:0000:000b", "024b0000000", "024b0000000bb", "024b0000000g",
                                "02:4b:00:00:00", "024b.0000.000b.", "", "02:4b:00:00:00:0g", "+24b0000000b"}) {
        unsigned char mac[6] = {};
        EXPECT_FALSE(ParseMacText(pszText, mac)) << pszText;
    }
}

// A camera named in a switch's spelling is the same camera for set.
TEST(MacSpellings, SetFindsTheCameraWhateverTheSpelling)
{
    SimSegment cameras = TestSegment(2);
    CFakeSegment segment(cameras, SimBehaviour());
    FakeRun run(segment);
    const unsigned char* pMac = cameras.cameras[1].record.mac;
    // The dotted form takes 14 characters and the bare one 12, so 16 bytes hold either with its
    // terminating zero.
    char szDotted[16], szBare[16];
    std::snprintf(szDotted, sizeof(szDotted), "%02X%02X.%02X%02X.%02X%02X", pMac[0], pMac[1], pMac[2], pMac[3],
                  pMac[4], pMac[5]);
    std::snprintf(szBare, sizeof(szBare), "%02x%02x%02x%02x%02x%02x", pMac[0], pMac[1], pMac[2], pMac[3], pMac[4],
                  pMac[5]);
    // One spelling is in capitals and the other in small letters, so case is covered along with
    // the separators.
    for (const char* pszMac : {szDotted, szBare}) {
        EXPECT_EQ(run.Run({"set", pszMac, "--name", "Yard", "--wait", "200", "--no-verify"}), 0)
            << pszMac << ": " << run.err.str();
        // The output has to begin with the MAC as MacText spells it, not as it was typed. It is
        // the second camera's, so picking simply the first one would fail.
        EXPECT_EQ(run.out.str().rfind(MacText(pMac), 0), 0u) << run.out.str();
    }
}

}  // namespace

namespace {

TEST(Sorting, NamesIgnoreCaseAndStatusFollowsItsText)
{
    SimSegment segment = TestSegment(4);
    std::vector<CameraRecord> cameras;
    const char* const names[] = {"beta", "Alpha", "gamma", "Delta"};
    for (size_t i = 0; i < 4; ++i) {
        CameraRecord record = segment.cameras[i].record;
        // The field is cleared first because memcpy brings no terminating zero: a short name would
        // otherwise keep the tail of the longer one it replaces.
        std::memset(record.cameraName, 0, sizeof(record.cameraName));
        std::memcpy(record.cameraName, names[i], std::strlen(names[i]));
        cameras.push_back(record);
    }
    std::vector<CameraRecord> sorted = cameras;
    SortCameras(&sorted, SORT_NAME);
    std::string order;
    // Field 6 is the name and, further down, field 5 the status, both as the table prints them.
    for (const CameraRecord& record : sorted)
        order += CameraFieldText(record, 6) + " ";
    // A plain byte comparison would put capitals first and give "Alpha Delta beta gamma".
    EXPECT_EQ(order, "Alpha beta Delta gamma ");

    // Status codes whose texts do not sort as the codes do, if any: the
    // printed texts come out in order either way.
    for (size_t i = 0; i < 4; ++i)
        cameras[i].currentStatus = static_cast<unsigned char>(3 - i);
    // The codes now run 3, 2, 1, 0, so the input is in descending order of code.
    sorted = cameras;
    SortCameras(&sorted, SORT_STATUS);
    // Comparing neighbours is enough: if no text is greater than the next, the whole list is in
    // order. Equal texts are allowed.
    for (size_t i = 1; i < sorted.size(); ++i) {
        std::string before = CameraFieldText(sorted[i - 1], 5), after = CameraFieldText(sorted[i], 5);
        // Lowered before comparing because the order ignores case; with the texts as printed, a
        // capital could look out of place.
        std::transform(before.begin(), before.end(), before.begin(), ::tolower);
        std::transform(after.begin(), after.end(), after.begin(), ::tolower);
        EXPECT_LE(before, after) << i;
    }
}

// Cameras equal under the key keep the order of the replies, for every key:
// the same order as a stable sort comparing the printed texts directly.
TEST(Sorting, TiesKeepTheOrderOfTheReplies)
{
    SimSegment segment = TestSegment(60);
    AssignChangedAddresses(&segment, 10);  // ten MACs at a second address, later in the list
    std::vector<CameraRecord> cameras;
    for (size_t i = 0; i < segment.cameras.size(); ++i)
        cameras.push_back(segment.cameras[i].record);
    // Appends a copy of each of the first ten cameras with its second address, making 70 records.
    // Original and copy share the MAC and stand 60 rows apart, so sorting by MAC has real ties and
    // a sort that is not stable can show itself.
    for (size_t i = 0; i < 10; ++i) {
        CameraRecord twice = cameras[i];
        std::memcpy(twice.ip, segment.cameras[i].altIp, 4);
        cameras.push_back(twice);
    }
    const char* const names[] = {"same", "SAME", "other", "Same"};
    for (size_t i = 0; i < cameras.size(); i += 2) {
        std::memset(cameras[i].cameraName, 0, sizeof(cameras[i].cameraName));
        std::memcpy(cameras[i].cameraName, names[i % 4], std::strlen(names[i % 4]));
    }
    // Folds only A to Z, so the result does not depend on the locale and the bytes of UTF-8
    // characters stay as they are.
    auto lower = [](std::string text) {
        for (char& c : text)
            c = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
        return text;
    };
    // The MAC alone would not do as a row's identity: the ten doubled cameras differ only in their
    // address, and swapped ties would go unseen.
    auto id = [](const CameraRecord& r) { return FormatMacColons(r.mac) + "/" + FormatIPv4(r.ip); };
    for (CameraSortKey key : {SORT_NONE, SORT_MAC, SORT_IP, SORT_NAME, SORT_STATUS}) {
        std::vector<CameraRecord> expected = cameras;
        // The reference order. For SORT_NONE the comparison is always false, so the list stays as
        // it came and SortCameras must leave it alone too.
        std::stable_sort(expected.begin(), expected.end(), [&](const CameraRecord& a, const CameraRecord& b) {
            switch (key) {
            case SORT_MAC: return std::memcmp(a.mac, b.mac, 6) < 0;
            case SORT_IP: return std::memcmp(a.ip, b.ip, 4) < 0;
            case SORT_NAME: return lower(CameraFieldText(a, 6)) < lower(CameraFieldText(b, 6));
            case SORT_STATUS: return lower(CameraFieldText(a, 5)) < lower(CameraFieldText(b, 5));
            default: return false;
            }
        });
        // Each key starts from the original order. Sorting the previous result again would make
        // ties follow the last key instead of the replies.
        std::vector<CameraRecord> sorted = cameras;
        SortCameras(&sorted, key);
        // Has to stop the test on failure, as the loop below indexes both lists by the same row.
        ASSERT_EQ(sorted.size(), expected.size());
        for (size_t i = 0; i < sorted.size(); ++i)
            EXPECT_EQ(id(sorted[i]), id(expected[i])) << "key " << key << ", row " << i;
    }
}

}  // namespace

namespace {

// jsonl: the objects of the JSON array, one a line, for grep and jq -c.
TEST(JsonLines, OneObjectALineAsInTheArray)
{
    CFakeSegment segment(TestSegment(5), SimBehaviour());
    FakeRun run(segment);
    for (const char* pszCommand : {"list", "adapters"}) {
        // The format stays at index 2 because further options are added behind it; the second run
        // below relies on that when it swaps json for jsonl.
        std::vector<std::string> args = {pszCommand, "--format", "json"};
        if (std::string(pszCommand) == "list")
            args.insert(args.end(), {"--wait", "200", "--sort", "mac"});
        ASSERT_EQ(run.Run(args), 0) << run.err.str();
        nlohmann::json array = nlohmann::json::parse(run.out.str());
        args[2] = "jsonl";
        ASSERT_EQ(run.Run(args), 0) << run.err.str();
        std::istringstream lines(run.out.str());
        size_t n = 0;
        for (std::string line; std::getline(lines, line); ++n) {
            // Guards array[n]: one line too many ends the test here instead of reading past the
            // array.
            ASSERT_LT(n, array.size()) << line;
            nlohmann::json object = nlohmann::json::parse(line);
            EXPECT_TRUE(object.is_object());
            // Compares parsed values, so spacing and the order of the keys do not matter; the
            // order of the objects does.
            EXPECT_EQ(object, array[n]) << pszCommand;
        }
        // The loop only shows that the lines present are right; the count shows that none is
        // missing at the end.
        EXPECT_EQ(n, array.size()) << pszCommand;
        EXPECT_GT(n, 0u);
    }
}

}  // namespace

namespace {

// --no-header: the same lines without the first, for table and CSV alike.
TEST(NoHeader, DropsOnlyTheHeaderLine)
{
    // There are two adapters here, so the commands that use the network are told which one to take
    // with -i 0.
    CFakeSegment segment(TestSegment(4), SimBehaviour());
    FakeRun run(segment, 2);
    for (const char* pszFormat : {"csv", "table"}) {
        for (const char* pszCommand : {"list", "adapters", "wifi-scan"}) {
            std::vector<std::string> args = {pszCommand, "--format", pszFormat};
            if (std::string(pszCommand) != "adapters")
                args.insert(args.end(), {"-i", "0", "--wait", "200", "--sort", "mac"});
            // Takes "--sort mac" off again, the last two arguments added above; wifi-scan is run
            // without it.
            if (std::string(pszCommand) == "wifi-scan")
                args.erase(args.end() - 2, args.end());
            ASSERT_EQ(run.Run(args), 0) << pszCommand << " " << run.err.str();
            std::string full = run.out.str();
            args.push_back("--no-header");
            ASSERT_EQ(run.Run(args), 0) << pszCommand << " " << run.err.str();
            // The header ends at the first newline, so everything after it is what --no-header
            // should leave.
            size_t nFirst = full.find('\n');
            ASSERT_NE(nFirst, std::string::npos);
            // CSV cells are not padded, so taking the header away must leave the remaining bytes
            // untouched.
            if (std::string(pszFormat) == "csv") {
                EXPECT_EQ(run.out.str(), full.substr(nFirst + 1)) << pszCommand;
            } else {
                // Without the header the columns may be narrower: the same
                // rows, each cell in its column.
                std::istringstream withHeader(full.substr(nFirst + 1)), without(run.out.str());
                std::string a, b;
                int nRows = 0;
                while (std::getline(withHeader, a) && std::getline(without, b)) {
                    // Splitting at blanks drops the padding. A cell of several words becomes
                    // several entries, in the same way on both sides, so the rows still compare.
                    std::istringstream wa(a), wb(b);
                    std::vector<std::string> ca, cb;
                    for (std::string w; wa >> w;)
                        ca.push_back(w);
                    for (std::string w; wb >> w;)
                        cb.push_back(w);
                    EXPECT_EQ(ca, cb) << pszCommand;
                    ++nRows;
                }
                // The loop reads the full table's row first, so when that table ends no row has
                // been taken from the other. A surplus row is therefore still there to be found.
                EXPECT_FALSE(std::getline(without, b)) << pszCommand;
                // Two tables without rows would agree on everything above, so at least one row
                // must have been compared.
                EXPECT_GT(nRows, 0) << pszCommand;
            }
        }
    }
}

}  // namespace
