// The command table: the dispatcher, not the command, lists the adapters
// and opens the link, exactly once for the commands whose entry asks for
// it and never for the others; what a command can refuse without the link
// is refused before any adapter is asked for; --format is checked once for
// every command by the words its entry names. And no command writes to
// standard error but through the reporter.
#include "fakesegment.h"
#include "testfiles.h"

#include "recordtexts.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

namespace {

// A run whose adapter listings and link openings are counted.
struct CountedRun {
    SimSegment cameras = TestSegment(2);
    CFakeSegment segment{cameras, SimBehaviour()};
    FakeRun run{segment};
    int nListed = 0;
    int nOpened = 0;

    CountedRun()
    {
        auto list = run.env.listAdapters;
        run.env.listAdapters = [this, list](std::string* pError) {
            ++nListed;
            return list(pError);
        };
        auto open = run.env.openLink;
        run.env.openLink = [this, open](const AdapterInfo& adapter, std::string* pError) {
            ++nOpened;
            return open(adapter, pError);
        };
        run.environment["KESTROVA_WIFI_KEY"] = "a key of twelve";
    }
    std::string Mac(int n) const { return FormatMacColons(cameras.cameras[static_cast<size_t>(n)].record.mac); }
};

struct TableCase {
    const char* pszCommand;
    bool bLink;
    std::vector<std::string> good;  // {MAC} and {PLAN} stand for a camera's MAC and a plan naming it
    std::vector<std::string> bad;   // refused before the link, exit code 2
};

std::vector<std::string> Filled(const std::vector<std::string>& args, const CountedRun& counted)
{
    std::string plan = TempFile("table-plan.csv", "mac,ip,mask,gateway,mode,name,port\n" + counted.Mac(0) +
                                                      ",,,,,Gate,\n");
    std::vector<std::string> filled;
    for (const std::string& arg : args)
        filled.push_back(arg == "{MAC}" ? counted.Mac(0) : arg == "{PLAN}" ? plan : arg);
    return filled;
}

class CommandTable : public ::testing::TestWithParam<TableCase> {};

TEST_P(CommandTable, TheDispatcherOpensTheLinkOnceAndOnlyAfterTheCommandsOwnChecks)
{
    const TableCase& c = GetParam();
    CountedRun good;
    // watch runs until stopped: a few hundred polls of the stop flag are rounds enough.
    int nPolls = 0;
    good.run.env.stop = [&nPolls]() { return ++nPolls > 300; };
    int nExit = good.run.Run(Filled(c.good, good));
    EXPECT_NE(nExit, 2) << c.pszCommand << ": " << good.run.err.str();
    EXPECT_EQ(good.nOpened, c.bLink ? 1 : 0) << c.pszCommand;

    CountedRun bad;
    EXPECT_EQ(bad.run.Run(Filled(c.bad, bad)), 2) << c.pszCommand << ": " << bad.run.err.str();
    EXPECT_EQ(bad.nListed, 0) << c.pszCommand << " asked for the adapters before refusing: " << bad.run.err.str();
    EXPECT_EQ(bad.nOpened, 0) << c.pszCommand;
    EXPECT_EQ(bad.segment.Sends(), 0) << c.pszCommand;
}

INSTANTIATE_TEST_SUITE_P(
    Commands, CommandTable,
    ::testing::Values(
        TableCase{"adapters", false, {"adapters"}, {"adapters", "--format", "xml"}},
        TableCase{"list", true, {"list", "--wait", "200"}, {"list", "--sort", "size"}},
        TableCase{"set", true, {"set", "{MAC}", "--name", "Gate", "--wait", "200"}, {"set", "{MAC}", "--ip", "10.0.0.256"}},
        TableCase{"assign", true,
                  {"assign", "--range", "10.9.0.100-10.9.0.120", "--mask", "255.255.255.0", "--gateway", "10.9.0.1",
                   "--wait", "200"},
                  {"assign", "--range", "10.9.0.120-10.9.0.100", "--mask", "255.255.255.0", "--gateway", "10.9.0.1"}},
        TableCase{"apply", true, {"apply", "{PLAN}", "--wait", "200"}, {"apply", "no-such-plan.csv"}},
        TableCase{"wifi-scan", true, {"wifi-scan", "--wait", "200"}, {"wifi-scan", "--format", "yaml"}},
        TableCase{"wifi-set", true, {"wifi-set", "{MAC}", "--ssid", "Yard", "--enc", "wpa-aes", "--wait", "200",
                                     "--timeout", "0.5"},
                  {"wifi-set", "{MAC}", "--ssid", "Yard", "--enc", "wep99"}},
        TableCase{"watch", true, {"watch", "--interval", "0.2", "--dry-run", "--keep", "{PLAN}"},
                  {"watch", "--dry-run"}},
        TableCase{"drift", true, {"drift", "{PLAN}", "--wait", "200"}, {"drift", "{PLAN}", "--format", "yaml"}}),
    [](const ::testing::TestParamInfo<TableCase>& info) { return CaseName(info.param.pszCommand); });

TEST(CommandTable, EveryFormatIsCheckedByItsCommandsWords)
{
    struct FormatCase {
        std::vector<std::string> args;
        const char* pszMessage;
    };
    const FormatCase cases[] = {
        {{"list", "--format", "tsv"}, "kestrova-cli: --format must be table, csv, json or jsonl\n"},
        {{"--format", "tsv", "set", "02:4B:00:00:00:0A", "--name", "x"},
         "kestrova-cli: --format must be table, csv, json or jsonl\n"},
        {{"history", "--db", "site.db", "--format", "html"}, "kestrova-cli: --format must be table, csv, json or jsonl\n"},
        {{"watch", "--format", "table"}, "kestrova-cli: --format must be text or json\n"},
        {{"--format", "csv", "watch"}, "kestrova-cli: --format must be text or json\n"},
    };
    for (const FormatCase& c : cases) {
        CountedRun counted;
        EXPECT_EQ(counted.run.Run(c.args), 2) << c.args[0];
        EXPECT_EQ(counted.run.err.str(), c.pszMessage) << c.args[0];
        EXPECT_EQ(counted.nListed, 0);
    }
}

TEST(CommandTable, TheIntervalHasOneRangeCheckedWhereItIsRead)
{
    for (const char* pszInterval : {"0", "0.05", "50ms", "3601", "2h"}) {
        CountedRun counted;
        EXPECT_EQ(counted.run.Run({"watch", "--interval", pszInterval}), 2) << pszInterval;
        EXPECT_NE(counted.run.err.str().find("--interval"), std::string::npos) << counted.run.err.str();
        // The bounds are said whole, even where the typed value is part of one.
        EXPECT_NE(counted.run.err.str().find("from 0.1 to 3600 s"), std::string::npos) << counted.run.err.str();
        EXPECT_EQ(counted.nOpened, 0) << pszInterval;
    }
}

// A command that writes to standard error itself would bypass the prefix,
// the escaping and -q: only the reporter, the progress line and main (which
// hands the stream over) touch it.
TEST(CommandTable, NoSourceOfTheCommandLineWritesToStandardErrorButTheReporter)
{
    const std::regex direct(R"(std::cerr|\bstderr\b|\bfprintf\s*\(|\bperror\s*\(|\bpErr\b|\.err\s*<<)");
    const std::vector<std::string> allowed = {"main.cpp",         "reporter.cpp", "progress.h", "progress.cpp",
                                              "clienvironment.h", "clicontext.h", "cliapp.cpp"};
    int nFiles = 0;
    for (const auto& entry : std::filesystem::directory_iterator(KESTROVA_CLI_SOURCE_DIR)) {
        std::string name = entry.path().filename().string();
        if (!entry.is_regular_file() || (entry.path().extension() != ".cpp" && entry.path().extension() != ".h"))
            continue;
        ++nFiles;
        if (std::find(allowed.begin(), allowed.end(), name) != allowed.end())
            continue;
        std::ifstream in(entry.path());
        std::string line;
        for (int nLine = 1; std::getline(in, line); ++nLine) {
            std::string code = line.substr(0, line.find("//"));
            EXPECT_FALSE(std::regex_search(code, direct)) << name << ":" << nLine << ": " << line;
        }
    }
    EXPECT_GT(nFiles, 40);
}

}  // namespace
