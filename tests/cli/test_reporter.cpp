// The one reporter every message to standard error goes through: the
// prefix of each kind, outside text escaped whatever its kind, and what -q
// and -v leave out; and commands whose warnings name an adapter, a range or
// a plan's line, said through it with a hostile name.
#include "reporter.h"

#include "fakesegment.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace {

const char* const HOSTILE = "cam\x1b]0;owned\x07\nsecond line\xff";
const char* const HOSTILE_SHOWN = "cam\\x1b]0;owned\\x07\\nsecond line\\xff";

struct KindCase {
    const char* pszKind;
    void (CReporter::*say)(const std::string&) const;
    const char* pszPrefix;
    bool bQuiet;    // said with -q
    bool bNormal;   // said without -q or -v
};

class ReporterKinds : public ::testing::TestWithParam<KindCase> {};

TEST_P(ReporterKinds, PrefixEscapeAndVerbosity)
{
    const KindCase& kind = GetParam();
    for (int nVerbosity : {-1, 0, 1}) {
        std::ostringstream err;
        CReporter reporter(err, nVerbosity, false);
        (reporter.*kind.say)(std::string("about ") + HOSTILE);
        bool bSaid = nVerbosity < 0 ? kind.bQuiet : nVerbosity == 0 ? kind.bNormal : true;
        std::string expected = bSaid ? std::string(kind.pszPrefix) + "about " + HOSTILE_SHOWN + "\n" : "";
        EXPECT_EQ(err.str(), expected) << kind.pszKind << " at verbosity " << nVerbosity;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Reporter, ReporterKinds,
    ::testing::Values(KindCase{"error", &CReporter::Error, "kestrova-cli: ", true, true},
                      KindCase{"warning", &CReporter::Warning, "warning: ", true, true},
                      KindCase{"note", &CReporter::Note, "", true, true},
                      KindCase{"count", &CReporter::Count, "", false, true},
                      KindCase{"verbose", &CReporter::Verbose, "kestrova-cli: ", false, false}),
    [](const ::testing::TestParamInfo<KindCase>& info) { return std::string(info.param.pszKind); });

TEST(Reporter, AUsageErrorSaysWhereHelpIsAndProgressNeedsATerminalWithoutQuiet)
{
    std::ostringstream err;
    CReporter(err, 0, false).Usage("unknown command \"lsit\"");
    EXPECT_EQ(err.str(), "kestrova-cli: unknown command \"lsit\"\nRun \"kestrova-cli help\" for more information.\n");
    std::ostringstream sink;
    EXPECT_TRUE(CReporter(sink, 0, true).ShowsProgress());
    EXPECT_TRUE(CReporter(sink, 1, true).ShowsProgress());
    EXPECT_FALSE(CReporter(sink, -1, true).ShowsProgress());
    EXPECT_FALSE(CReporter(sink, 0, false).ShowsProgress());
}

// Every line of standard error is whole and inert, whatever the adapter's
// name: a warning naming the adapter, and -v's line naming it too.
TEST(Reporter, WarningsAndTheVerboseLineNameAHostileAdapterEscaped)
{
    CFakeSegment segment(TestSegment(2), SimBehaviour());
    FakeRun run(segment);
    run.adapters[0].name = HOSTILE;
    run.adapters[0].addresses.clear();  // assign warns that the range cannot be checked
    ASSERT_EQ(run.Run({"-v", "assign", "--range", "10.9.0.100-10.9.0.120", "--mask", "255.255.255.0", "--gateway",
                       "10.9.0.1", "--wait", "200", "--no-probe"}),
              0)
        << run.err.str();
    std::string err = run.err.str();
    EXPECT_NE(err.find(std::string("kestrova-cli: adapter ") + HOSTILE_SHOWN + "\n"), std::string::npos) << err;
    EXPECT_NE(err.find(std::string("warning: ") + HOSTILE_SHOWN +
                       " has no IPv4 address; the range cannot be checked against its subnet\n"),
              std::string::npos)
        << err;
    for (char c : err)
        EXPECT_TRUE(c == '\n' || (static_cast<unsigned char>(c) >= 0x20 && c != 0x7F)) << err;
    EXPECT_EQ(err.find("\xff"), std::string::npos) << err;
}

}  // namespace
