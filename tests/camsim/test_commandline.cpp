// The simulator's command line.
#include "commandline.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Checks how ParseCommandLine turns arguments into a SimConfig or an error text. Parse puts a
// program name in front, as a real argument vector has one, so the tests list just the options.
// Accepted lines are checked field by field, while two parameterized suites run through a table of
// host addresses and a table of bad lines. Errors are matched by a fragment, so the wording around
// it may change.
bool Parse(std::vector<const char*> args, SimConfig* pConfig, std::string* pError)
{
    args.insert(args.begin(), "camsim");
    return ParseCommandLine(static_cast<int>(args.size()), args.data(), pConfig, pError);
}

TEST(CommandLine, EveryOption)
{
    SimConfig config;
    std::string error;
    // The seed is 2^64 - 1, the largest unsigned 64-bit value, and the flood count is the highest
    // one allowed; the error table below tries one more of each.
    ASSERT_TRUE(Parse({"--iface", "kv1-x", "--count", "5000", "--seed", "18446744073709551615", "--dump", "d.txt",
                       "--ready", "r.txt", "--log", "l.txt", "--pcap", "p.pcap", "--duplicates", "--changed-ip", "3", "--malformed",
                       "--flood", "1000000", "--gap-us", "250"},
                      &config, &error))
        << error;
    EXPECT_EQ("kv1-x", config.iface);
    EXPECT_EQ(5000, config.nCount);
    EXPECT_EQ(18446744073709551615ull, config.seed);
    EXPECT_EQ("d.txt", config.dumpFile);
    EXPECT_EQ("r.txt", config.readyFile);
    EXPECT_EQ("l.txt", config.logFile);
    EXPECT_EQ("p.pcap", config.pcapFile);
    EXPECT_TRUE(config.bDuplicates);
    EXPECT_EQ(3, config.nChangedIp);
    EXPECT_TRUE(config.bMalformed);
    EXPECT_EQ(1000000, config.nFlood);
    EXPECT_EQ(250, config.nGapUs);
}

struct ArpHostCase {
    const char* pszValue;
    bool bValid;
    uint32_t address;
    unsigned char mac[6];
};

class ArpHostValues : public ::testing::TestWithParam<ArpHostCase> {};

TEST_P(ArpHostValues, AreReadOrRefusedByName)
{
    const ArpHostCase& c = GetParam();
    SimConfig config;
    std::string error;
    // The second --arp-host shows that the option adds to a list instead of replacing the earlier
    // value. It is valid itself, so a refusal must come from the value under test.
    bool bOk = Parse({"--iface", "kv1-x", "--arp-host", c.pszValue, "--arp-host", "10.0.0.9"}, &config, &error);
    ASSERT_EQ(bOk, c.bValid) << c.pszValue << ": " << error;
    if (!c.bValid) {
        // The message has to quote the complete value, so that a user who gave several hosts can
        // tell which one was refused.
        EXPECT_NE(error.find(std::string("--arp-host: \"") + c.pszValue + "\""), std::string::npos) << error;
        return;
    }
    ASSERT_EQ(config.arpHosts.size(), 2u);
    EXPECT_EQ(config.arpHosts[0].address, c.address);
    EXPECT_EQ(std::vector<unsigned char>(config.arpHosts[0].mac, config.arpHosts[0].mac + 6),
              std::vector<unsigned char>(c.mac, c.mac + 6));
    EXPECT_EQ(config.arpHosts[1].address, 0x0A000009u);
}

INSTANTIATE_TEST_SUITE_P(
    CommandLine, ArpHostValues,
    ::testing::Values(ArpHostCase{"10.0.0.50", true, 0x0A000032u, {0x02, 0x00, 0x0a, 0x00, 0x00, 0x32}},
                      ArpHostCase{"192.168.0.10,00:80:77:10:20:3F", true, 0xC0A8000Au, {0x00, 0x80, 0x77, 0x10, 0x20, 0x3f}},
                      ArpHostCase{"10.0.0.256", false, 0, {}}, ArpHostCase{"10.0.0", false, 0, {}},
                      ArpHostCase{"10.0.0.5.", false, 0, {}}, ArpHostCase{"10.0.0.5,", false, 0, {}},
                      ArpHostCase{"10.0.0.5,00:80:77:10:20", false, 0, {}},
                      ArpHostCase{"10.0.0.5,00:80:77:10:20:30,00:80:77:10:20:31", false, 0, {}},
                      ArpHostCase{"ten.0.0.5", false, 0, {}}));

TEST(CommandLine, Defaults)
{
    SimConfig config;
    std::string error;
    ASSERT_TRUE(Parse({"--iface", "eth9"}, &config, &error)) << error;
    EXPECT_EQ(10, config.nCount);
    EXPECT_EQ(1u, config.seed);
    EXPECT_FALSE(config.bDuplicates);
    EXPECT_FALSE(config.bMalformed);
    EXPECT_EQ(0, config.nFlood);
    EXPECT_EQ(0, config.nGapUs);
    EXPECT_TRUE(config.dumpFile.empty());
}

// Printing the camera list is the exception to the rule that a line without --iface is refused.
TEST(CommandLine, PrintCamerasNeedsNoInterface)
{
    SimConfig config;
    std::string error;
    EXPECT_TRUE(Parse({"--print-cameras", "--cameras", "c.txt"}, &config, &error)) << error;
    EXPECT_TRUE(config.bPrintCameras);
}

// args leaves out the program name, so an empty list stands for a call with no options at all.
struct BadLine {
    std::vector<const char*> args;
    const char* pszMessage;
};

class CommandLineErrors : public ::testing::TestWithParam<BadLine> {};

TEST_P(CommandLineErrors, AreReported)
{
    SimConfig config;
    std::string error;
    EXPECT_FALSE(Parse(GetParam().args, &config, &error));
    EXPECT_NE(std::string::npos, error.find(GetParam().pszMessage)) << error;
}

// The count is tried just outside both ends of its range, with 0 and 60001. "12a" must fail as a
// whole and not be read as 12. An option at the end of the line has no value to take, as with
// --iface and --gap-us.
INSTANTIATE_TEST_SUITE_P(
    Cases, CommandLineErrors,
    ::testing::Values(BadLine{{}, "--iface is required"}, BadLine{{"--count", "5"}, "--iface is required"},
                      BadLine{{"--iface"}, "--iface needs a value"},
                      BadLine{{"--iface", "x", "--count", "0"}, "--count: expected a whole number from 1 to 60000"},
                      BadLine{{"--iface", "x", "--count", "60001"}, "--count"},
                      BadLine{{"--iface", "x", "--count", "-3"}, "--count"},
                      BadLine{{"--iface", "x", "--count", "12a"}, "--count"},
                      BadLine{{"--iface", "x", "--seed", "18446744073709551616"}, "--seed"},
                      BadLine{{"--iface", "x", "--count", "4", "--cameras", "c"}, "exclude each other"},
                      BadLine{{"--iface", "x", "--verbose"}, "unknown option --verbose"},
                      BadLine{{"--iface", "x", "--flood", "1000001"}, "--flood"},
                      BadLine{{"--iface", "x", "--gap-us"}, "--gap-us needs a value"}));

}  // namespace
