// The result lines of set, assign and apply in every format, and MAC
// addresses in one case in everything the command line prints.
#include "recordtexts.h"
#include "setbatch.h"

#include "fakesegment.h"
#include "testfiles.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <regex>
#include <sstream>

using kestrova::cli::PrintResults;
using kestrova::cli::SET_NOT_APPLIED;
using kestrova::cli::SET_NOT_FOUND;
using kestrova::cli::SET_VERIFIED;
using kestrova::cli::SetJob;
using kestrova::cli::WriteReport;

namespace {

// Builds one job for each of three outcomes, and the tests below depend on this order. Job 0 is
// verified, job 1 was not applied and reports another address than the one sent, and job 2 was not
// found, so it gets no address and its address cells must come out empty.
std::vector<SetJob> SomeJobs()
{
    std::vector<SetJob> jobs(3);
    const unsigned char macs[3][6] = {{0x02, 0x4b, 0, 0, 0, 0x0a}, {0x02, 0x4b, 0, 0, 0, 0x0b}, {0x02, 0x4b, 0, 0, 0, 0x0c}};
    const unsigned char ips[2][4] = {{10, 0, 0, 5}, {10, 0, 0, 6}};
    for (size_t i = 0; i < jobs.size(); ++i)
        std::memcpy(jobs[i].mac, macs[i], 6);
    jobs[0].bFound = true;
    std::memcpy(jobs[0].sent.ip, ips[0], 4);
    jobs[0].outcome = SET_VERIFIED;
    jobs[1].bFound = true;
    std::memcpy(jobs[1].sent.ip, ips[1], 4);
    jobs[1].outcome = SET_NOT_APPLIED;
    // It answered from its old address: that is where it is.
    const unsigned char old[4] = {10, 0, 0, 9};
    std::memcpy(jobs[1].camera.ip, old, 4);
    jobs[1].bReported = true;
    std::memcpy(jobs[1].reported.ip, old, 4);
    // A detail that quotes a camera's name: a formula, a comma, a line break, an escape.
    jobs[1].detail = "name (\"=HYPERLINK(1), x\nnext\x1b[2J\")";
    jobs[2].outcome = SET_NOT_FOUND;
    return jobs;
}

// Returns exactly what PrintResults writes. Leaving bTerminal false gives the form meant for a
// file or pipe; passing true gives the form shown on a terminal.
std::string Printed(const std::vector<SetJob>& jobs, OutputFormat format, bool bTerminal = false)
{
    std::ostringstream out;
    PrintResults(out, jobs, format, bTerminal);
    return out.str();
}

TEST(Results, TableIsTheResultLines)
{
    std::vector<SetJob> jobs = SomeJobs();
    EXPECT_EQ(Printed(jobs, FORMAT_TABLE),
              "02:4B:00:00:00:0A  10.0.0.5  verified\n"
              "02:4B:00:00:00:0B  10.0.0.6  not applied: name (\"=HYPERLINK(1), x\\nnext\\x1b[2J\")\n"
              "02:4B:00:00:00:0C  -  not found\n");
}

TEST(Results, CsvIsTheReport)
{
    std::vector<SetJob> jobs = SomeJobs();
    // ip is where the camera is; the address it was asked to take has its own column.
    const std::string expected = "mac,ip,result,detail,wanted_ip\n"
                                 "02:4B:00:00:00:0A,10.0.0.5,verified,,10.0.0.5\n"
                                 "02:4B:00:00:00:0B,10.0.0.9,not applied,\"name (\"\"=HYPERLINK(1), x\nnext\x1b[2J\"\")\",10.0.0.6\n"
                                 "02:4B:00:00:00:0C,,not found,,\n";
    // Off a terminal the cell keeps its raw line break and ESC byte and is only quoted, with inner
    // quotes doubled. The report must match this output byte for byte, so a change to one of the
    // two writers has to be made in both.
    EXPECT_EQ(Printed(jobs, FORMAT_CSV), expected);
    std::ostringstream report;
    WriteReport(report, jobs);
    EXPECT_EQ(report.str(), expected);
    // On a terminal the cell is shown escaped, one camera a line.
    EXPECT_EQ(Lines(Printed(jobs, FORMAT_CSV, true)).size(), 4u);
    EXPECT_EQ(Printed(jobs, FORMAT_CSV, true).find('\x1b'), std::string::npos);
}

// Parses the output back instead of comparing text, so key order and spacing are free to change
// while the values are not.
TEST(Results, JsonAndJsonLinesKeepTheDetailExactly)
{
    std::vector<SetJob> jobs = SomeJobs();
    nlohmann::json array = nlohmann::json::parse(Printed(jobs, FORMAT_JSON));
    ASSERT_EQ(array.size(), 3u);
    // Comparing the whole object also fails on an added or missing key, which the single lookups
    // below would not notice.
    EXPECT_EQ(array[0], nlohmann::json({{"mac", "02:4B:00:00:00:0A"}, {"ip", "10.0.0.5"}, {"result", "verified"},
                                        {"detail", ""}, {"wanted_ip", "10.0.0.5"}}));
    EXPECT_EQ(array[1]["ip"], "10.0.0.9");
    EXPECT_EQ(array[1]["wanted_ip"], "10.0.0.6");
    EXPECT_EQ(array[1]["detail"], jobs[1].detail);
    EXPECT_EQ(array[1]["result"], "not applied");
    EXPECT_EQ(array[2]["ip"], "");
    EXPECT_EQ(array[2]["result"], "not found");
    // The detail of job 1 holds a line break. Written raw, it would split that object over two
    // lines and the count would no longer be 3.
    std::vector<std::string> lines = Lines(Printed(jobs, FORMAT_JSONL));
    ASSERT_EQ(lines.size(), 3u);
    for (size_t i = 0; i < lines.size(); ++i)
        EXPECT_EQ(nlohmann::json::parse(lines[i]), array[i]);
    // With no jobs, JSON must still be a valid document, an empty array, while JSON Lines has no
    // lines at all.
    EXPECT_EQ(Printed(std::vector<SetJob>(), FORMAT_JSON), "[]\n");
    EXPECT_EQ(Printed(std::vector<SetJob>(), FORMAT_JSONL), "");
}

// ---- MAC addresses in one case -------------------------------------------

struct MacCase {
    // These names hold spaces, which GoogleTest does not accept in a parameter name, so the suite
    // passes them through CaseName.
    const char* pszName;
    std::vector<std::string> args;  // {0}, {1}: two cameras' MACs typed in lower case; {X}: a MAC nobody has;
                                    // {PLAN}, {DUP}: plans in lower case; {REPORT}: the report file
    int nExit;
};

// The cast to unsigned char matters: std::tolower is undefined for a negative char value other
// than EOF.
std::string Lower(std::string text)
{
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

class MacCaseTest : public ::testing::TestWithParam<MacCase> {};

// Whatever the command and format, every MAC it prints (output, messages,
// report) is in the upper case that list uses, also when typed in lower case.
TEST_P(MacCaseTest, EveryPrintedMacIsUpperCase)
{
    const MacCase& c = GetParam();
    SimSegment cameras = TestSegment(4);
    CFakeSegment segment(cameras, SimBehaviour());
    FakeRun run(segment);
    // Taken from the simulated cameras so that the commands find them, then lowered so that
    // echoing the typed text unchanged would be caught.
    const std::string mac0 = Lower(MacText(cameras.cameras[0].record.mac));
    const std::string mac1 = Lower(MacText(cameras.cameras[1].record.mac));
    const std::string report = TestFolder() + "mac-case-report.csv";
    // The path is the same for every case. A report left by an earlier run would otherwise be read
    // below and could supply the MAC that this case failed to print.
    std::remove(report.c_str());
    const std::string plan = TempFile("mac-case-plan.csv", "mac,ip,name,mode\n" + mac0 + ",10.9.0.44,One,static\n" + mac1 + ",,Two,\n");
    const std::string twice =
        TempFile("mac-case-twice.csv", "mac,name\n" + mac0 + ",One\n" + mac1 + ",Two\n" + mac0 + ",Again\n");
    std::vector<std::string> args;
    for (const std::string& arg : c.args) {
        std::string a = arg;
        for (const auto& entry : std::vector<std::pair<std::string, std::string>>{
                 {"{0}", mac0}, {"{1}", mac1}, {"{X}", "02:4b:ff:ff:ff:01"}, {"{PLAN}", plan},
                 {"{DUP}", twice}, {"{REPORT}", report}}) {
            // Each placeholder is replaced once per argument, at its first occurrence. "{0},{1}"
            // therefore becomes both MACs, but a placeholder repeated within one argument would
            // stay as typed.
            size_t n = a.find(entry.first);
            if (n != std::string::npos)
                a.replace(n, entry.first.size(), entry.second);
        }
        args.push_back(a);
    }
    int nRounds = 0;
    // The callback has to be in place before Run, since watch has no other end here. It stops once
    // "appeared" is printed, or at the 401st call, so a watch that never prints it fails instead
    // of hanging.
    if (args[0] == "watch")  // ends once it has printed
        run.env.stop = [&]() { return ++nRounds > 400 || run.out.str().find("appeared") != std::string::npos; };
    // A wrong exit code does not end the test, so the printed MACs are still checked.
    EXPECT_EQ(run.Run(args), c.nExit) << run.err.str();
    // In cases that write no report the file does not open, and reportText stays empty.
    std::ifstream in(report, std::ios::binary);
    std::string reportText((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::string all = run.out.str() + run.err.str() + reportText;
    // The first separator is captured and \1 demands the same one before the other four pairs, so
    // 02:4B:00:00:00:0A matches and a mix of colons and dashes does not. Both letter cases are
    // accepted, because a lower case MAC must be found in order to fail.
    static const std::regex MAC("[0-9A-Fa-f]{2}([:-])[0-9A-Fa-f]{2}(\\1[0-9A-Fa-f]{2}){4}");
    int nFound = 0;
    for (auto it = std::sregex_iterator(all.begin(), all.end(), MAC); it != std::sregex_iterator(); ++it) {
        ++nFound;
        std::string text = it->str();
        std::string upper = text;
        for (char& ch : upper)
            ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
        EXPECT_EQ(text, upper) << all;
    }
    // Without this, a command that printed no MAC would pass with nothing checked.
    EXPECT_GT(nFound, 0) << all;
}

// The expected exit codes cover failures too, 1 for a camera nobody has and 2 for a refused plan,
// because error messages must follow the same rule as results.
INSTANTIATE_TEST_SUITE_P(
    Outputs, MacCaseTest,
    ::testing::Values(
        MacCase{"adapters table", {"adapters"}, 0},
        MacCase{"adapters json", {"adapters", "--format", "json"}, 0},
        MacCase{"list table", {"list", "--wait", "200"}, 0},
        MacCase{"list csv", {"list", "--wait", "200", "--format", "csv"}, 0},
        MacCase{"list json", {"list", "--wait", "200", "--format", "json"}, 0},
        MacCase{"list jsonl", {"list", "--wait", "200", "--format", "jsonl"}, 0},
        MacCase{"wifi scan", {"wifi-scan", "--wait", "200", "--format", "csv"}, 0},
        MacCase{"set result line", {"set", "{0}", "--name", "Cased", "--timeout", "20", "--wait", "200"}, 0},
        MacCase{"set report", {"set", "{0}", "--name", "Cased", "--timeout", "20", "--wait", "200", "--report",
                               "{REPORT}", "-q"}, 0},
        MacCase{"set unknown camera", {"set", "{X}", "--name", "Cased", "--wait", "200"}, 1},
        MacCase{"assign plan", {"assign", "--range", "10.9.0.10-10.9.0.20", "--mask", "255.255.255.0", "--gateway",
                                "10.9.0.1", "--only", "{0},{1}", "--wait", "200"}, 0},
        MacCase{"apply dry run", {"apply", "{PLAN}", "--dry-run", "--wait", "200"}, 0},
        MacCase{"apply a camera twice", {"apply", "{DUP}", "--wait", "200"}, 2},
        MacCase{"wifi set", {"wifi-set", "{0}", "--ssid", "Yard", "--enc", "none", "--wait", "200"}, 0},
        MacCase{"watch", {"watch", "--interval", "0.2"}, 0}),
    [](const ::testing::TestParamInfo<MacCase>& info) { return CaseName(info.param.pszName); });

}  // namespace
