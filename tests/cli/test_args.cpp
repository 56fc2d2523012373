// A secret typed on the command line is refused, and nothing the user typed
// in its place is ever printed back, whichever way it was spelt.
#include "fakesegment.h"

#include "argcheck.h"
#include "recordtexts.h"

#include <gtest/gtest.h>

namespace {

// The value has two recognisable halves, "supersecret" and "123", so that a message repeating a
// part of it can be caught as well.
const char* const VALUE = "supersecret123";
const char* const MAC = "02:4b:00:00:00:0a";

struct SecretSpelling {
    const char* pszName;
    std::vector<std::string> args;  // VALUE stands in for the secret
    const char* pszNamed;           // what the refusal names instead ("" for a plain parse error)
};

// Swaps the placeholder for the secret inside each argument, so "--key=VALUE" becomes
// "--key=supersecret123". The list is taken by value, which leaves the test parameter unchanged.
// The 5 is the length of the placeholder.
std::vector<std::string> WithValue(std::vector<std::string> args)
{
    for (std::string& arg : args) {
        size_t n = arg.find("VALUE");
        if (n != std::string::npos)
            arg.replace(n, 5, VALUE);
    }
    return args;
}

class SecretsTyped : public ::testing::TestWithParam<SecretSpelling> {};

TEST_P(SecretsTyped, AreRefusedWithoutRepeatingThemAndNothingIsSent)
{
    const SecretSpelling& c = GetParam();
    CFakeSegment segment(TestSegment(3), SimBehaviour());
    FakeRun run(segment);
    // Exit code 2 is expected for each spelling, whether the secret check, the parser or the file
    // reader refuses it.
    EXPECT_EQ(run.Run(WithValue(c.args)), 2);
    // Both streams are searched, since a value printed to either one would be shown to the user.
    std::string output = run.out.str() + run.err.str();
    EXPECT_EQ(output.find(VALUE), std::string::npos) << output;
    EXPECT_EQ(output.find("supersecret"), std::string::npos) << output;
    // Besides the tail of VALUE, this covers the row that types "123" itself after --wait. It also
    // means that no expected message in the table may contain these digits.
    EXPECT_EQ(output.find("123"), std::string::npos) << output;
    EXPECT_FALSE(run.err.str().empty());
    if (*c.pszNamed != '\0') {
        EXPECT_NE(run.err.str().find(c.pszNamed), std::string::npos) << run.err.str();
    }
    // The refusal has to come before any traffic, so a mistyped command changes no camera.
    EXPECT_TRUE(segment.Sent().empty());
}

// Positions count from 1 with the command word included: wifi-set, MAC, --ssid, Yard, --enc and
// wpa-aes are 1 to 6, so the leftover value is argument 7. With "--key-file /dev/null" in between
// it is argument 9. An unknown option with two dashes is named next to its position, a bare value
// is given by position alone. The rows that type the secret as a file name rely on no such file
// existing where the test runs.
INSTANTIATE_TEST_SUITE_P(
    Args, SecretsTyped,
    ::testing::Values(
        SecretSpelling{"key after a blank", {"wifi-set", MAC, "--ssid", "Yard", "--enc", "wpa-aes", "--key", "VALUE"},
                       "--key-file FILE (its first line), in KESTROVA_WIFI_KEY"},
        SecretSpelling{"key after equals", {"wifi-set", MAC, "--ssid", "Yard", "--enc", "wpa-aes", "--key=VALUE"},
                       "KESTROVA_WIFI_KEY"},
        SecretSpelling{"key first", {"wifi-set", "--key", "VALUE", MAC, "--ssid", "Yard", "--enc", "wpa-aes"},
                       "--key-file"},
        SecretSpelling{"key before the command", {"--key", "VALUE", "wifi-set", MAC}, "--key-file"},
        SecretSpelling{"wifi key", {"wifi-set", MAC, "--ssid", "Yard", "--enc", "wpa-aes", "--wifi-key", "VALUE"},
                       "KESTROVA_WIFI_KEY"},
        SecretSpelling{"passphrase", {"wifi-set", MAC, "--ssid", "Yard", "--enc", "wpa-aes", "--passphrase=VALUE"},
                       "KESTROVA_WIFI_KEY"},
        SecretSpelling{"key with help", {"wifi-set", "--help", "--key", "VALUE"}, "--key-file"},
        SecretSpelling{"pppoe password", {"set", MAC, "--pppoe", "--pppoe-password", "VALUE"},
                       "--pppoe-password-file FILE (its first line), in KESTROVA_PPPOE_PASSWORD"},
        SecretSpelling{"pppoe password after equals", {"set", MAC, "--pppoe-password=VALUE", "--pppoe"},
                       "KESTROVA_PPPOE_PASSWORD"},
        SecretSpelling{"password", {"set", MAC, "--pppoe", "--password", "VALUE"}, "KESTROVA_PPPOE_PASSWORD"},
        SecretSpelling{"password for a plan", {"apply", "plan.csv", "--password=VALUE"}, "--pppoe-password-file"},
        SecretSpelling{"key typed as its file",
                       {"wifi-set", MAC, "--ssid", "Yard", "--enc", "wpa-aes", "--key-file", "VALUE"},
                       "--key-file: the file cannot be read (No such file or directory)"},
        SecretSpelling{"password typed as its file", {"set", MAC, "--pppoe", "--pppoe-password-file=VALUE"},
                       "--pppoe-password-file: the file cannot be read"},
        SecretSpelling{"leftover after the options",
                       {"wifi-set", MAC, "--ssid", "Yard", "--enc", "wpa-aes", "VALUE"}, "argument 7 is not taken"},
        SecretSpelling{"leftover after the key file",
                       {"wifi-set", MAC, "--ssid", "Yard", "--enc", "wpa-aes", "--key-file", "/dev/null", "VALUE"},
                       "argument 9 is not taken"},
        SecretSpelling{"leftovers after an unknown option",
                       {"set", MAC, "--pppoe", "--pppoe-pw", "VALUE"}, "arguments 4 (--pppoe-pw), 5 are not taken"},
        SecretSpelling{"leftover before the command", {"VALUE", "list"}, "not repeated here"},
        SecretSpelling{"value of a number option", {"list", "--wait", "VALUE"}, "--wait: not a time"},
        SecretSpelling{"unknown option beside a value", {"list", "--timeout-x", "--wait", "123"},
                       "argument 2 (--timeout-x) is not taken"},
        SecretSpelling{"one dash", {"wifi-set", MAC, "--ssid", "Yard", "--enc", "wpa-aes", "-key", "VALUE"}, ""}),
    [](const ::testing::TestParamInfo<SecretSpelling>& info) { return CaseName(info.param.pszName); });

// An empty result means nothing was refused. "--keyring" begins like "--key" but is a different
// word, here the value of --name, so a mere prefix comparison would wrongly refuse it.
TEST(Args, OptionsThatOnlyResembleASecretStillWork)
{
    EXPECT_EQ(SecretArgumentRefusal({"wifi-set", MAC, "--key-file", "k.txt"}), "");
    EXPECT_EQ(SecretArgumentRefusal({"set", MAC, "--pppoe-password-file=p.txt", "--pppoe-user", "bob"}), "");
    EXPECT_EQ(SecretArgumentRefusal({"set", MAC, "--name", "--keyring"}), "");
    // The option is refused for its name, even with nothing after the equals sign.
    EXPECT_NE(SecretArgumentRefusal({"set", MAC, "--pppoe-password="}), "");
}

TEST(Args, ParseErrorsKeepOptionNamesAndCommandWords)
{
    // Command words may stay in a message although the user typed them; that is why "list: too
    // many" comes back unchanged below.
    std::set<std::string> words = {"list"};
    EXPECT_EQ(ParseErrorText("--wait: Value 0 not in range 1 to 600000", false, {"list", "--wait", "0"}, words),
              "--wait: must be a number from 1 to 600000");
    // CLI11's counts and placeholders are not what the user wrote.
    EXPECT_EQ(ParseErrorText("--ip: At Most 1 required but received 2", false, {"set", "--ip", "1", "--ip", "2"}, words),
              "--ip: given more than once; give it once");
    EXPECT_EQ(ParseErrorText("--ip: 1 required IP missing", false, {"set", "--ip"}, words), "--ip: needs a value (IP)");
    // The typed value is found although it was joined to its option by an equals sign, and is
    // replaced by a placeholder while the option name stays.
    EXPECT_EQ(ParseErrorText("Could not convert: --wait = abc", false, {"list", "--wait=abc"}, words),
              "Could not convert: --wait = <value>");
    EXPECT_EQ(ParseErrorText("list: too many", false, {"list"}, words), "list: too many");
    // A typed value that is only a part of a number of the message is no word of it.
    EXPECT_EQ(ParseErrorText("--timeout: the time must be from 0.1 to 3600 s", false, {"set", "--timeout", "0"}, words),
              "--timeout: the time must be from 0.1 to 3600 s");
    // "0" and "1" both occur inside "0.1" in this message. Replacing them there would garble the
    // limits, so a typed value has to match a whole number or word.
    EXPECT_EQ(ParseErrorText("--timeout: the time must be from 0.1 to 3600 s", false, {"set", "--timeout", "1"}, words),
              "--timeout: the time must be from 0.1 to 3600 s");
    // The numbers come from the argument list and not from the message: it names b before a, yet
    // the result is 2, 3 in typed order.
    EXPECT_EQ(ParseErrorText("The following arguments were not expected: b a", true, {"list", "a", "b"}, words),
              "arguments 2, 3 are not taken by the command (values are not repeated here, as one may be a secret)");
    // An argument with a single dash is not named, unlike an unknown option with two, since it
    // could be a password that begins with a dash.
    EXPECT_EQ(ParseErrorText("The following argument was not expected: -Pw7x", true, {"set", "-Pw7x"}, words),
              "argument 2 is not taken by the command (values are not repeated here, as one may be a secret)");
}

TEST(Args, HelpHelpShowsTheProgramsHelp)
{
    CFakeSegment segment(TestSegment(1), SimBehaviour());
    FakeRun run(segment);
    EXPECT_EQ(run.Run({"help", "help"}), 0) << run.err.str();
    // 38 is the length of the expected text, so this tests the start of the output and leaves the
    // rest of the help free. COMMAND in the usage line shows that it is the help of the whole
    // program.
    EXPECT_EQ(run.out.str().compare(0, 38, "Usage: kestrova-cli [OPTIONS] COMMAND "), 0) << run.out.str();
    EXPECT_EQ(run.err.str(), "");
}

}  // namespace
