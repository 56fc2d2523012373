// The program's own words: version, help, the command's name, the options
// every command shares, and the completion that offers the same options.
#include "fakesegment.h"
#include "testfiles.h"

#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <set>
#include <sstream>

namespace {

// The commands that the help and completion tests loop over. Each name added here needs a block in
// --help-all, at least four comparable lines of help and an entry in the completion script. The
// history, drift and help commands are not in this list, so those loops do not reach them.
const char* const COMMANDS[] = {"adapters", "list", "set", "assign", "apply", "wifi-scan", "wifi-set", "watch"};

// Strips leading blanks only; blanks at the end stay and count in comparisons. A line of nothing
// but blanks becomes an empty string.
std::string Trimmed(const std::string& line)
{
    size_t nFirst = line.find_first_not_of(' ');
    return nFirst == std::string::npos ? std::string() : line.substr(nFirst);
}

// The option names a help text lists ("-i, --adapter ADAPTER" gives -i and --adapter).
std::set<std::string> HelpOptions(const std::string& help)
{
    std::set<std::string> names;
    for (const std::string& line : Lines(help)) {
        // An option's line starts with exactly two blanks and a dash. Description lines that are
        // indented further fall out here, so an option mentioned in running text is not taken for
        // one on offer.
        if (line.compare(0, 3, "  -") != 0)
            continue;  // not an option's line
        std::smatch m;
        std::string rest = line;
        // Only the option's own column: up to the first double blank.
        rest = rest.substr(0, rest.find("  ", 2));
        // The dash must follow a blank, a comma or the start of the text, so the one inside a word
        // such as wifi-set does not begin an option. The name is the second group and ends before
        // a blank, a comma or an equals sign.
        static const std::regex option("(^|[ ,])(--?[a-zA-Z][a-z-]*)");
        while (std::regex_search(rest, m, option)) {
            // The name is copied into the set before rest is replaced, because the match points
            // into rest. For "  -i, --adapter ADAPTER" the first pass takes -i and leaves ",
            // --adapter ADAPTER"; the second takes --adapter, and the third finds nothing.
            names.insert(m[2]);
            rest = m.suffix();
        }
    }
    return names;
}

// Builds a new segment and run for each call, so help texts can be compared without one call
// affecting another. A wrong exit code is recorded as a failure but does not stop the test; the
// caller still gets whatever was printed.
std::string Help(const std::vector<std::string>& args)
{
    CFakeSegment segment(TestSegment(1), SimBehaviour());
    FakeRun run(segment);
    EXPECT_EQ(run.Run(args), 0);
    return run.out.str();
}

TEST(Version, BothSpellingsPrintTheVersion)
{
    for (const char* pszFlag : {"--version", "-V"}) {
        CFakeSegment segment(TestSegment(1), SimBehaviour());
        FakeRun run(segment);
        EXPECT_EQ(run.Run({pszFlag}), 0) << pszFlag;
        // The whole output is compared, so an extra line or a missing line end fails as well.
        EXPECT_EQ(run.out.str(), std::string("kestrova-cli ") + KESTROVA_VERSION + "\n") << pszFlag;
        EXPECT_TRUE(segment.Sent().empty());
    }
}

TEST(Help, HelpCommandIsTheHelpOption)
{
    EXPECT_EQ(Help({"help"}), Help({"--help"}));
    for (const char* pszCommand : COMMANDS) {
        std::string help = Help({"help", pszCommand});
        EXPECT_EQ(help, Help({pszCommand, "--help"})) << pszCommand;
        // Searching backwards from position 0 can match only at the start, so a result of 0 means
        // "begins with". The same idiom is used throughout these tests.
        EXPECT_EQ(help.rfind(std::string("Usage: kestrova-cli ") + pszCommand + " [OPTIONS]", 0), 0u) << help;
    }
}

// Every line a command's help shows is also in the full help, in that
// command's block.
TEST(Help, HelpAllOmitsNothingACommandShows)
{
    std::vector<std::string> all = Lines(Help({"--help-all"}));
    for (const char* pszCommand : COMMANDS) {
        size_t nStart = 0;
        // Finds the command's heading at the very start of a line. Looking for "set [OPTIONS]"
        // therefore does not stop at "wifi-set [OPTIONS]". With no heading, nStart ends at
        // all.size() and the assertion below fails before the block is read.
        while (nStart < all.size() && all[nStart].rfind(std::string(pszCommand) + " [OPTIONS]", 0) != 0)
            ++nStart;
        ASSERT_LT(nStart, all.size()) << "no block for " << pszCommand;
        // Holds the block's lines without their indentation. The command's own help is trimmed in
        // the same way, so a different indent is not reported as a missing line.
        std::set<std::string> block;
        // The block runs to the next command's heading (or the end).
        for (size_t i = nStart + 1; i < all.size() && (all[i].empty() || all[i][0] == ' '); ++i)
            block.insert(Trimmed(all[i]));
        int nCompared = 0;
        for (const std::string& line : Lines(Help({pszCommand, "--help"}))) {
            std::string text = Trimmed(line);
            // These lines frame a command's own help and are not looked for in the block, which
            // opens with a heading of its own.
            if (text.empty() || text.rfind("Usage:", 0) == 0 || text == "Options:")
                continue;
            EXPECT_EQ(block.count(text), 1u) << pszCommand << ": --help-all lacks: " << text;
            ++nCompared;
        }
        // Guards against passing on nothing: had the help come back empty, the loop above would
        // have compared no line and found no fault.
        EXPECT_GE(nCompared, 4) << pszCommand;
    }
}

// What help2man turns into the manual: headings of their own, one option a
// line with a type's name rather than a check's text.
TEST(Help, ReadsCleanlyForTheManual)
{
    std::string all = Help({"--help-all"});
    EXPECT_EQ(all.rfind("Usage: kestrova-cli [OPTIONS] COMMAND [ARGUMENTS]\n\n", 0), 0u) << all;
    // These are searched for as plain, case-sensitive text anywhere in the full help, so even a
    // capitalised word that merely contains INT would fail.
    for (const char* pszCheckText : {"INT", "TEXT", "FLOAT", "in [", "Positionals:", "Subcommands:", "REQUIRED"})
        EXPECT_EQ(all.find(pszCheckText), std::string::npos) << pszCheckText;
    // The line break in front pins the heading to the first column.
    EXPECT_NE(all.find("\nOptions:\n"), std::string::npos);
    EXPECT_NE(all.find("\nCommands:\n  adapters "), std::string::npos);
    EXPECT_NE(all.find("  --wait TIME "), std::string::npos);
    EXPECT_NE(all.find("(default: 3000)"), std::string::npos);
    for (const std::string& line : Lines(all)) {
        // A heading never shares its line with text, which help2man would join.
        if (!line.empty() && line.back() == ':') {
            EXPECT_TRUE(line[0] != ' ') << line;
        }
    }
}

TEST(Help, EachCommandSaysOnlyWhatItUses)
{
    std::string apply = Help({"apply", "--help"});
    EXPECT_EQ(apply.find("wireless"), std::string::npos) << apply;
    EXPECT_EQ(apply.find("KESTROVA_WIFI_KEY"), std::string::npos) << apply;
    // The counterpart of the checks for absence: a command that does use a variable must still
    // name it.
    EXPECT_NE(apply.find("KESTROVA_PPPOE_PASSWORD"), std::string::npos) << apply;
    EXPECT_EQ(Help({"set", "--help"}).find("KESTROVA_WIFI_KEY"), std::string::npos);
    EXPECT_EQ(Help({"wifi-set", "--help"}).find("PPPoE"), std::string::npos);
    EXPECT_NE(Help({"assign", "--help"}).find("--only MAC[,MAC...]"), std::string::npos);
}

// One wrong command line and the answer it must get. The expected text is compared as a beginning,
// so a case may give only the part that matters to it.
struct WordCase {
    const char* pszName;
    std::vector<std::string> args;
    int nExit;
    std::string firstWords;  // standard error begins with these
};

// Holds no state; it only carries the case. The cases run under the suite name Args/CommandWords,
// which keeps them apart from the plain CommandWords test further down.
class CommandWords : public ::testing::TestWithParam<WordCase> {};

TEST_P(CommandWords, SayWhatIsWrongAndSendNothing)
{
    const WordCase& c = GetParam();
    CFakeSegment segment(TestSegment(2), SimBehaviour());
    FakeRun run(segment);
    EXPECT_EQ(run.Run(c.args), c.nExit);
    EXPECT_EQ(run.err.str().rfind(c.firstWords, 0), 0u) << run.err.str();
    // Holds for every case in the table: a command line that is refused must not put anything on
    // the network.
    EXPECT_TRUE(segment.Sent().empty());
}

// The complete end of the message, line break included, so a case that appends it checks the whole
// first line. A new command changes this text and also the command list expected of the completion
// script.
const char* const LISTED = "; the commands are: adapters, list, set, assign, apply, wifi-scan, wifi-set, watch, history, drift, help\n";

// Each case's name becomes part of a test name, which googletest requires to be unique, so no two
// cases may come down to the same one. Note the two kinds of unknown word: "bogus" is repeated in
// the message, while "Hunter2secret" is mentioned only by its position.
INSTANTIATE_TEST_SUITE_P(
    Args, CommandWords,
    ::testing::Values(
        WordCase{"unknown command", {"bogus"}, 2,
                 std::string("kestrova-cli: unknown command \"bogus\"") + LISTED},
        WordCase{"unknown command after options", {"-i", "fake0", "--format", "csv", "bogus", "--wait", "5"}, 2,
                 "kestrova-cli: unknown command \"bogus\"; the commands are: adapters, list,"},
        WordCase{"help for an unknown command", {"help", "bogus"}, 2, "kestrova-cli: unknown command \"bogus\""},
        WordCase{"no command", {}, 2, std::string("kestrova-cli: a command is required") + LISTED},
        WordCase{"only global options", {"-i", "fake0", "-q"}, 2, "kestrova-cli: a command is required"},
        WordCase{"word that may be a secret", {"Hunter2secret"}, 2,
                 "kestrova-cli: argument 1 is not a command (not repeated here, as it may be a secret)"},
        WordCase{"format for a command without one",
                 {"--format", "csv", "wifi-set", "02:4b:00:00:00:0a", "--ssid", "x", "--enc", "none"}, 2,
                 "kestrova-cli: --format: the command wifi-set has no output format; nothing was sent\n"},
        WordCase{"adapter for adapters", {"-i", "fake0", "adapters"}, 2,
                 "kestrova-cli: -i/--adapter: the command adapters takes no adapter"},
        WordCase{"adapter given twice", {"-i", "fake0", "list", "-i", "fake0"}, 2,
                 "kestrova-cli: -i/--adapter is given twice"},
        WordCase{"format given twice", {"--format", "csv", "list", "--format", "json"}, 2,
                 "kestrova-cli: --format is given twice"},
        WordCase{"empty global adapter", {"-i", "", "list"}, 2,
                 "kestrova-cli: --adapter: an empty value is not allowed"},
        WordCase{"bad global format", {"--format", "xml", "list", "--wait", "5"}, 2,
                 "kestrova-cli: --format must be table, csv, json or jsonl"}),
    [](const ::testing::TestParamInfo<WordCase>& info) { return CaseName(info.param.pszName); });

TEST(CommandWords, ASecretInPlaceOfTheCommandIsNotRepeated)
{
    CFakeSegment segment(TestSegment(1), SimBehaviour());
    FakeRun run(segment);
    EXPECT_EQ(run.Run({"Hunter2secret"}), 2);
    // The table checks only how standard error begins. This looks through both streams, and for
    // just a part of the word, so a shortened echo is caught too.
    EXPECT_EQ((run.out.str() + run.err.str()).find("Hunter2"), std::string::npos) << run.err.str();
}

// The options every command shares mean the same before the command's name
// as after it.
TEST(GlobalOptions, BeforeTheCommandAsAfterIt)
{
    CFakeSegment segment(TestSegment(3), SimBehaviour());
    FakeRun before(segment, 2), after(segment, 2);
    // Sorting by mac fixes the order of the rows, so the two outputs can be compared whole
    // whatever order the cameras answer in.
    ASSERT_EQ(before.Run({"-i", "0", "--format", "csv", "list", "--wait", "200", "--sort", "mac"}), 0)
        << before.err.str();
    ASSERT_EQ(after.Run({"list", "-i", "0", "--format", "csv", "--wait", "200", "--sort", "mac"}), 0)
        << after.err.str();
    EXPECT_EQ(before.out.str(), after.out.str());
    // Equality alone would also hold if --format were ignored on both sides; the csv heading shows
    // that it took effect.
    EXPECT_EQ(before.out.str().rfind("mac,", 0), 0u) << before.out.str();
    const std::string listed = before.out.str();
    // At least four line ends: the heading and three cameras.
    EXPECT_GE(std::count(listed.begin(), listed.end(), '\n'), 4);
    ASSERT_EQ(before.Run({"--adapter=fake1", "wifi-scan", "--wait", "200", "--format", "json"}), 0)
        << before.err.str();
    EXPECT_EQ(before.out.str().rfind("[", 0), 0u) << before.out.str();
}

TEST(GlobalOptions, QuietAndVerboseOnEitherSide)
{
    CFakeSegment segment(TestSegment(3), SimBehaviour());
    FakeRun run(segment);
    ASSERT_EQ(run.Run({"list", "--wait", "200"}), 0);
    // The count goes to standard error, apart from the listing itself. This plain run is the
    // baseline for the quiet and verbose runs below.
    EXPECT_EQ(run.err.str(), "3 cameras\n");
    for (std::vector<std::string> args : {std::vector<std::string>{"-q", "list", "--wait", "200"},
                                          std::vector<std::string>{"list", "--wait", "200", "-q"}}) {
        ASSERT_EQ(run.Run(args), 0);
        EXPECT_EQ(run.err.str(), "") << args[0];
        // Quiet silences the remarks, not the result.
        EXPECT_NE(run.out.str(), "");
    }
    for (std::vector<std::string> args : {std::vector<std::string>{"-v", "list", "--wait", "200"},
                                          std::vector<std::string>{"list", "--verbose", "--wait", "200"}}) {
        ASSERT_EQ(run.Run(args), 0);
        EXPECT_EQ(run.err.str(), "kestrova-cli: adapter fake0\n3 cameras\n") << args[0];
    }
    // The conflict must be noticed even when the two options stand on opposite sides of the
    // command's name.
    EXPECT_EQ(run.Run({"-q", "list", "-v"}), 2);
    EXPECT_EQ(run.err.str().rfind("kestrova-cli: -q excludes --verbose", 0), 0u) << run.err.str();
}

// The packaged bash completion offers each command exactly the options its
// help lists.
TEST(Completion, OffersTheOptionsTheHelpLists)
{
    std::ifstream in(KESTROVA_COMPLETION_FILE);
    ASSERT_TRUE(in) << KESTROVA_COMPLETION_FILE;
    std::stringstream text;
    text << in.rdbuf();
    std::string script = text.str();
    for (const char* pszCommand : COMMANDS) {
        std::smatch m;
        // Matches an entry such as [list]="..." and captures what is between the quotes. The
        // bracket in front of the name keeps "set" from matching the entry for wifi-set.
        std::regex entry(std::string("\\[") + pszCommand + "\\]=\"([^\"]*)\"");
        ASSERT_TRUE(std::regex_search(script, m, entry)) << pszCommand;
        // Both sides are sets, so the order of the words in the script does not matter, nor does a
        // repeated one.
        std::set<std::string> offered;
        std::istringstream words(m[1].str());
        for (std::string word; words >> word;)
            offered.insert(word);
        std::set<std::string> listed = HelpOptions(Help({pszCommand, "--help"}));
        // The help options are taken off the listed side only, so an entry in the script that did
        // offer them would fail the comparison.
        for (const char* pszCommon : {"-h", "--help", "--help-all"})
            listed.erase(pszCommon);
        EXPECT_EQ(offered, listed) << pszCommand;
    }
    std::set<std::string> global = HelpOptions(Help({"--help"}));
    std::smatch m;
    ASSERT_TRUE(std::regex_search(script, m, std::regex("local global=\"([^\"]*)\"")));
    std::set<std::string> offered;
    std::istringstream words(m[1].str());
    for (std::string word; words >> word;)
        offered.insert(word);
    // Nothing is removed here, so the script's global list must include the help options that the
    // main help shows.
    EXPECT_EQ(offered, global);
    // Unlike the option lists, this is compared as text, so the order of the commands counts too.
    EXPECT_NE(script.find("local commands=\"adapters list set assign apply wifi-scan wifi-set watch history drift help\""),
              std::string::npos);
}

}  // namespace
