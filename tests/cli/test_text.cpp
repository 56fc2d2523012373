// Text from the wire and from files, printed safely: names that try to act on
// the admin's terminal, split a line or run as a spreadsheet formula, through
// every output of the program and back through the plan reader.
#include "fakesegment.h"
#include "testfiles.h"

#include "planfile.h"
#include "recordoutput.h"
#include "recordtexts.h"
#include "safetext.h"
#include "setbatch.h"
#include "watchtracker.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <random>
#include <sstream>

// The engine's names this file uses.
using kestrova::cli::SetJob;
using kestrova::cli::ResultLine;
using kestrova::cli::WriteReport;
using kestrova::cli::SET_NOT_APPLIED;
using kestrova::cli::WATCH_APPEARED;
using kestrova::cli::WATCH_CHANGED;
using kestrova::cli::FieldChange;
using kestrova::cli::WatchEvent;
using kestrova::cli::WatchEventText;
using kestrova::cli::WatchEventJson;
using kestrova::cli::PlanLine;
using kestrova::cli::PlanError;
using kestrova::cli::ReadPlan;
using kestrova::cli::FormatPlanError;
using kestrova::cli::MAX_PLAN_ERROR_LINES;
using kestrova::cli::PlanErrorLines;

namespace {

// raw and shown are std::string rather than char pointers so that a case can hold a zero byte;
// pszName is only the label, which CaseName turns into the test's name.
struct EscapeCase {
    const char* pszName;
    std::string raw;
    std::string shown;
};

class Escaping : public ::testing::TestWithParam<EscapeCase> {};

TEST_P(Escaping, ShowsControlsAndBadBytesAsEscapesAndKeepsTheRest)
{
    const EscapeCase& c = GetParam();
    // The expected text is compared byte for byte, so a character that should be kept fails as
    // surely as a control that slips through.
    EXPECT_EQ(SafeText(c.raw), c.shown);
    // Escaping what is already escaped changes nothing: a message built from
    // escaped parts and escaped once more reads the same.
    EXPECT_EQ(SafeText(c.shown), c.shown);
}

INSTANTIATE_TEST_SUITE_P(
    Text, Escaping,
    ::testing::Values(
        EscapeCase{"title and clear", "\x1b]0;owned\x07\x1b[2J", "\\x1b]0;owned\\x07\\x1b[2J"},
        EscapeCase{"line breaks", "Gate\r\nnorth", "Gate\\r\\nnorth"},
        EscapeCase{"tab nul del", std::string("a\tb\0c\x7f", 6), "a\\tb\\x00c\\x7f"},
        EscapeCase{"stray bytes", "Cam\xff\xfe", "Cam\\xff\\xfe"},
        EscapeCase{"code page byte", "Cam\xe9ra", "Cam\\xe9ra"},
        EscapeCase{"truncated sequence", "x\xe2\x82", "x\\xe2\\x82"},
        EscapeCase{"overlong slash", "\xc0\xaf", "\\xc0\\xaf"},
        EscapeCase{"surrogate", "\xed\xa0\x80", "\\xed\\xa0\\x80"},
        EscapeCase{"above unicode", "\xf4\x90\x80\x80", "\\xf4\\x90\\x80\\x80"},
        EscapeCase{"C1 control sequence introducer", "a\xc2\x9b" "2J", "a\\u009b2J"},
        EscapeCase{"right to left override", "cam\xe2\x80\xae" "gpj", "cam\\u202egpj"},
        EscapeCase{"line separator", "a\xe2\x80\xa8" "b", "a\\u2028b"},
        EscapeCase{"zero width space", "Gate\xe2\x80\x8b" "1", "Gate\\u200b1"},
        EscapeCase{"zero width non joiner", "a\xe2\x80\x8c" "b", "a\\u200cb"},
        EscapeCase{"zero width joiner", "a\xe2\x80\x8d" "b", "a\\u200db"},
        EscapeCase{"left to right mark", "a\xe2\x80\x8e" "b", "a\\u200eb"},
        EscapeCase{"right to left mark", "a\xe2\x80\x8f" "b", "a\\u200fb"},
        EscapeCase{"byte order mark", "\xef\xbb\xbf" "Cam", "\\ufeffCam"},
        EscapeCase{"soft hyphen", "Ga\xc2\xad" "te", "Ga\\u00adte"},
        EscapeCase{"arabic letter mark", "a\xd8\x9c" "b", "a\\u061cb"},
        EscapeCase{"word joiner", "a\xe2\x81\xa0" "b", "a\\u2060b"},
        EscapeCase{"invisible plus", "a\xe2\x81\xa4" "b", "a\\u2064b"},
        EscapeCase{"tag characters", "Cam\xf3\xa0\x80\x81\xf3\xa0\x81\x81\xf3\xa0\x81\xbf",
                   "Cam\\U000e0001\\U000e0041\\U000e007f"},
        EscapeCase{"kept next to the hidden ones", "\xe2\x81\xa5\xe2\x80\x8a\xef\xbb\xbe",
                   "\xe2\x81\xa5\xe2\x80\x8a\xef\xbb\xbe"},
        EscapeCase{"valid UTF-8 stays", "Caméra Süd ☃ 東京 \xf0\x9f\x93\xb7", "Caméra Süd ☃ 東京 \xf0\x9f\x93\xb7"},
        EscapeCase{"printable ASCII stays", "=cmd|' /c calc'!A1 \\x", "=cmd|' /c calc'!A1 \\x"}),
    [](const ::testing::TestParamInfo<EscapeCase>& info) { return CaseName(info.param.pszName); });

// No byte a terminal acts on: nothing below 0x20, no DEL, and valid UTF-8
// without C1 controls.
bool IsInert(const std::string& text, bool bLineBreaksAllowed = false)
{
    // The scan works on bytes, so it also judges text that is not UTF-8. It does not lean on
    // SafeText, which is the function under test; that comes only in the last step.
    for (size_t i = 0; i < text.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        // Output of several lines passes true here. A carriage return is still refused, because it
        // would send the cursor back over the line.
        if (c == '\n' && bLineBreaksAllowed)
            continue;
        if (c < 0x20 || c == 0x7f)
            return false;
        // U+0080 to U+009F are encoded as c2 followed by 80 to 9f. So c2 9b is refused here, while
        // c2 a0, the no-break space, passes.
        if (c == 0xc2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) <= 0x9f)
            return false;
    }
    // Valid UTF-8: escaping it again leaves it as it is.
    std::string lines = text;
    // SafeText would turn a line break into an escape and the comparison below would then fail, so
    // breaks become spaces first. Where breaks are not allowed, the loop above has already
    // returned false.
    for (char& c : lines)
        c = c == '\n' ? ' ' : c;
    // This works because SafeText leaves backslashes alone: text already escaped comes back the
    // same. A stray byte or a hidden character such as U+200B would come back longer and give
    // false.
    return SafeText(lines) == lines;
}

// The text is a C string, so a case cannot contain a zero byte.
struct WidthCase {
    const char* pszText;
    size_t nColumns;
};

// Columns on a terminal, as wcwidth counts them: wide characters two,
// combining marks none.
TEST(Escaping, TextWidthCountsTerminalColumns)
{
    // Bytes, characters and columns differ in these cases. "Came", a combining acute and "ra" make
    // 8 bytes and 7 characters but 6 columns; the camera emoji is 4 bytes, one character and 2
    // columns.
    const WidthCase cases[] = {
        {"", 0},
        {"Gate north", 10},
        {"Caméra Süd ☃", 12},                      // precomposed: one column each
        {"Came\xcc\x81ra", 6},                      // e + combining acute
        {"a\xcc\x81\xcc\xa3\xcd\xa1", 1},           // several marks on one letter
        {"東京カメラ", 10},                          // CJK and kana: two each
        {"ｶﾒﾗ", 3},                                 // halfwidth kana: one each
        {"ＡＢ", 4},                                 // fullwidth Latin: two each
        {"한국", 4},                                 // Hangul syllables
        {"\xf0\x9f\x93\xb7", 2},                    // camera emoji
        {"\xf0\xa0\x80\x80", 2},                    // CJK extension B
        {"\\u200b", 6},                             // escaped: the escape's columns
        {"x\xff", 2},                               // a stray byte counts one
    };
    for (const WidthCase& c : cases)
        EXPECT_EQ(TextWidth(c.pszText), c.nColumns) << SafeText(c.pszText);
    // Every hidden character is escaped, so what is shown has its width.
    for (const char* pszHidden : {"\xe2\x80\x8b", "\xef\xbb\xbf", "\xc2\xad", "\xd8\x9c", "\xe2\x81\xa2",
                                  "\xf3\xa0\x80\xa0"}) {
        std::string shown = SafeText(std::string("a") + pszHidden + "b");
        EXPECT_TRUE(IsPlainAscii(shown)) << shown;
        EXPECT_EQ(TextWidth(shown), shown.size()) << shown;
    }
}

TEST(Escaping, RandomBytesComeOutInertAndClippedTextStaysShort)
{
    // The fixed seed gives the same byte strings on each run, so a failure can be repeated.
    // Lengths run from 0 to 299, which takes in empty input and text well past the clip limit of
    // 40.
    std::mt19937 random(17);
    for (int round = 0; round < 200; ++round) {
        std::string bytes(static_cast<size_t>(random() % 300), '\0');
        for (char& c : bytes)
            c = static_cast<char>(random());
        std::string shown = SafeText(bytes);
        EXPECT_TRUE(IsInert(shown));
        std::string clipped = SafeTextClipped(bytes, 40);
        EXPECT_TRUE(IsInert(clipped));
        // Clipped text may go past the 40 columns asked for, but only by 6 columns of slack and 3
        // for the mark at its end, 49 in all.
        EXPECT_LE(TextWidth(clipped), 40u + 6u + 3u);
        // Clipped text must be a true beginning of the full escaped text. If it is shorter, its
        // last 3 bytes are the mark of the cut and are left out of the comparison; if nothing was
        // cut, the whole of it must match.
        EXPECT_EQ(clipped.compare(0, clipped.size() - (clipped.size() < shown.size() ? 3 : 0), shown, 0,
                                  clipped.size() - (clipped.size() < shown.size() ? 3 : 0)),
                  0);
    }
}

// pszWritten is the cell after the guard but before CSV quoting, which is why the case with double
// quotes in it shows them unchanged.
struct GuardCase {
    const char* pszCell;
    const char* pszWritten;
};

class FormulaGuard : public ::testing::TestWithParam<GuardCase> {};

TEST_P(FormulaGuard, MarksFormulasAndComesBackExactly)
{
    const GuardCase& c = GetParam();
    EXPECT_EQ(GuardCsvCell(c.pszCell), c.pszWritten);
    // The way back matters as much as the guard: a list saved as CSV can be used as a plan, and a
    // name changed on the way would be written to the camera.
    EXPECT_EQ(UnguardCsvCell(GuardCsvCell(c.pszCell)), c.pszCell);
}

// One apostrophe is added when the first character after leading apostrophes and spaces could
// start a formula. That is why '=1 becomes ''=1: if it were left alone, it and a guarded =1 would
// both be written '=1, and the reader could not tell them apart. 'quoted and a lone apostrophe
// have no formula behind them and stay as they are.
INSTANTIATE_TEST_SUITE_P(Text, FormulaGuard,
                         ::testing::Values(GuardCase{"=cmd|' /c calc'!A1", "'=cmd|' /c calc'!A1"},
                                           GuardCase{"+1+1", "'+1+1"}, GuardCase{"-2+3", "'-2+3"},
                                           GuardCase{"@SUM(A1)", "'@SUM(A1)"}, GuardCase{"\tx", "'\tx"},
                                           GuardCase{"\r=1", "'\r=1"}, GuardCase{"'=1", "''=1"},
                                           GuardCase{"''@x", "'''@x"}, GuardCase{"a=b", "a=b"},
                                           GuardCase{"'quoted", "'quoted"}, GuardCase{"'", "'"},
                                           GuardCase{"", ""}, GuardCase{"Gate north", "Gate north"},
                                           GuardCase{"  =HYPERLINK(\"x\")", "'  =HYPERLINK(\"x\")"},
                                           GuardCase{"' -1", "'' -1"}, GuardCase{"  Gate", "  Gate"}));

// Names any station could send, each within the 32 bytes of the field.
const char* const HOSTILE_NAMES[] = {
    "\x1b]0;owned\x07\x1b[2J",   // retitles and clears a terminal
    "Gate\r\nnorth",             // splits a line
    "=cmd|' /c calc'!A1",        // a live formula
    "+1+cmd|'/c calc'!A0",
    "-2+3",
    "@SUM(1+1)*cmd",
    "'=already marked",
    "Cam\xff\xfe\xe9",           // not UTF-8
    "Caméra Süd ☃",              // valid UTF-8
    "a\xc2\x9b" "2J tab\there",
};
// The count follows the table, so a name added there gets its own camera and is counted in the
// expected rows.
const size_t HOSTILE_COUNT = sizeof(HOSTILE_NAMES) / sizeof(HOSTILE_NAMES[0]);

// Camera i carries HOSTILE_NAMES[i]. The tests rely on this shared index to pair a camera's mac
// with the name it should show.
SimSegment HostileSegment()
{
    SimSegment segment = TestSegment(static_cast<int>(HOSTILE_COUNT));
    for (size_t i = 0; i < HOSTILE_COUNT; ++i) {
        char* pName = segment.cameras[i].record.cameraName;
        // The field is cleared first so that nothing of the name TestSegment gave remains behind a
        // shorter one. The copy adds no terminator and checks no length, so a new name must fit in
        // TEXT_FIELD_SIZE bytes.
        std::memset(pName, 0, TEXT_FIELD_SIZE);
        std::memcpy(pName, HOSTILE_NAMES[i], std::strlen(HOSTILE_NAMES[i]));
    }
    return segment;
}

TEST(HostileNames, TableShowsEachCameraOnOneInertLine)
{
    CFakeSegment segment(HostileSegment(), SimBehaviour());
    FakeRun run(segment);
    ASSERT_EQ(run.Run({"list", "--wait", "200", "--sort", "mac"}), 0) << run.err.str();
    std::vector<std::string> lines = Lines(run.out.str());
    // One header and one line per camera. The name with CR and LF would add a line if it were
    // printed raw, and the count would show it.
    ASSERT_EQ(lines.size(), HOSTILE_COUNT + 1) << run.out.str();
    EXPECT_TRUE(IsInert(run.out.str(), true)) << run.out.str();
    for (size_t i = 0; i < HOSTILE_COUNT; ++i) {
        // The mac is read back from the simulator, so the test does not depend on which addresses
        // TestSegment hands out.
        std::string mac = FormatMacColons(segment.Simulator().GetSegment().cameras[i].record.mac);
        bool bFound = false;
        // The mac at the line's start and the escaped name must be on the same line; finding both
        // somewhere in the output would not show that they belong together.
        for (const std::string& line : lines)
            bFound = bFound || (line.compare(0, mac.size(), mac) == 0 &&
                                line.find(SafeText(HOSTILE_NAMES[i])) != std::string::npos);
        EXPECT_TRUE(bFound) << SafeText(HOSTILE_NAMES[i]) << "\n" << run.out.str();
    }
    EXPECT_NE(run.out.str().find("\\x1b]0;owned\\x07\\x1b[2J"), std::string::npos);
    EXPECT_NE(run.out.str().find("Caméra Süd ☃"), std::string::npos);
    // The columns line up by characters, not bytes: every line's port column
    // (the last) starts at the same character.
    size_t nPortColumn = TextWidth(lines[0]) - std::strlen("port");
    for (const std::string& line : lines) {
        // The part up to and including the last space is everything before the port cell. Spaces
        // inside names do no harm, as they come earlier, but a last cell with a space in it would
        // break the measurement.
        EXPECT_EQ(TextWidth(line.substr(0, line.find_last_of(' ') + 1)), nPortColumn) << line;
    }
}

// Names in scripts that take two columns a character, marks that take none
// and characters that show nothing: the table lines up on a terminal, one
// camera one line, every hidden character escaped.
TEST(HostileNames, TableColumnsLineUpByDisplayWidth)
{
    // Literals are split where the next letter is a hex digit, as before the d of "Sud", or the
    // escape would swallow it.
    const char* const names[] = {
        "東京カメラ北",                              // wide
        "Came\xcc\x81ra Su\xcc\x88" "d",             // combining accents
        "ＡＢＣ gate",                               // fullwidth
        "Gate\xe2\x80\x8b" "1",                       // zero width space
        "\xef\xbb\xbf" "Gate2",                       // byte order mark
        "Ga\xc2\xad" "te3 \xd8\x9c\xe2\x81\xa0\xe2\x80\x8d",   // soft hyphen, marks, joiners
        "Cam\xf3\xa0\x80\x81\xf3\xa0\x81\x81",          // tags
        "plain",
    };
    const size_t nNames = sizeof(names) / sizeof(names[0]);
    SimSegment simSegment = TestSegment(static_cast<int>(nNames));
    for (size_t i = 0; i < nNames; ++i) {
        char* pName = simSegment.cameras[i].record.cameraName;
        std::memset(pName, 0, TEXT_FIELD_SIZE);
        std::memcpy(pName, names[i], std::strlen(names[i]));
    }
    CFakeSegment segment(simSegment, SimBehaviour());
    FakeRun run(segment);
    ASSERT_EQ(run.Run({"list", "--wait", "200", "--sort", "mac"}), 0) << run.err.str();
    std::vector<std::string> lines = Lines(run.out.str());
    ASSERT_EQ(lines.size(), nNames + 1) << run.out.str();
    EXPECT_TRUE(IsInert(run.out.str(), true)) << run.out.str();
    // The raw bytes must be gone, not just joined by an escape. For the tag characters the two
    // leading bytes f3 a0 are enough, since both tags in the table begin with them.
    for (const char* pszHidden : {"\xe2\x80\x8b", "\xef\xbb\xbf", "\xc2\xad", "\xd8\x9c", "\xe2\x81\xa0",
                                  "\xe2\x80\x8d", "\xf3\xa0"})
        EXPECT_EQ(run.out.str().find(pszHidden), std::string::npos) << SafeText(pszHidden);
    for (const char* pszEscape : {"Gate\\u200b1", "\\ufeffGate2", "\\u00ad", "\\u061c\\u2060\\u200d",
                                  "Cam\\U000e0001\\U000e0041", "東京カメラ北", "Came\xcc\x81ra"})
        EXPECT_NE(run.out.str().find(pszEscape), std::string::npos) << pszEscape << "\n" << run.out.str();
    // Every column starts at the same display column on every line: the
    // header's column starts, found by its words, hold on each row.
    const std::string& header = lines[0];
    // The display column of each header word. A word counts as a column start when a space stands
    // before it, so this needs header names of a single word.
    std::vector<size_t> starts;
    for (size_t i = 0; i < header.size(); ++i) {
        if (header[i] != ' ' && (i == 0 || header[i - 1] == ' '))
            starts.push_back(TextWidth(header.substr(0, i)));
    }
    // Without this check, a header that yielded one start or none would let the loops below pass
    // with nothing compared.
    ASSERT_GE(starts.size(), 3u) << header;
    for (size_t l = 1; l < lines.size(); ++l) {
        const std::string& line = lines[l];
        // The cut is not reset between columns: the starts only grow, so one pass over the line's
        // bytes finds them in turn.
        size_t nCut = 0;
        // Column 0 starts at 0 on each line by definition, so the comparison begins with the
        // second column.
        for (size_t s = 1; s < starts.size(); ++s) {
            // The byte where the display column starts[s] begins.
            while (nCut < line.size() && TextWidth(line.substr(0, nCut)) < starts[s])
                ++nCut;
            // The search stops at the end of the line if the column is never reached; the reads of
            // line[nCut] below need this to have been ruled out.
            ASSERT_LT(nCut, line.size()) << line;
            // The loop stops at the first width that is not less than the start, which may be one
            // more: a wide character takes the width from 9 to 11 and passes over 10. Equality
            // shows that the boundary was really hit.
            EXPECT_EQ(TextWidth(line.substr(0, nCut)), starts[s]) << line;
            // Padding just before the boundary and a cell's first byte just after it. The second
            // check also needs each cell from the second column on to hold something, because an
            // empty one would show a space there.
            EXPECT_EQ(line[nCut - 1], ' ') << "column " << s << " of: " << line;
            EXPECT_NE(line[nCut], ' ') << "column " << s << " of: " << line;
        }
    }
}

TEST(HostileNames, CsvGuardsFormulasAndReadsBackExactlyThroughThePlanReader)
{
    CFakeSegment segment(HostileSegment(), SimBehaviour());
    FakeRun run(segment);
    ASSERT_EQ(run.Run({"list", "--wait", "200", "--format", "csv"}), 0) << run.err.str();
    const std::string csv = run.out.str();
    // No cell a spreadsheet would run: after a separator or a line's start,
    // a formula character only ever follows the apostrophe.
    for (size_t i = 0; i < csv.size(); ++i) {
        // A cell starts at the beginning of the text, after a comma or line break, or after a
        // quote that itself opens a cell. The test for i == 1 comes first because i - 2 would wrap
        // around there. Commas and breaks inside quoted cells count as starts too, which only
        // makes the check stricter.
        bool bCellStart = i == 0 || csv[i - 1] == ',' || csv[i - 1] == '\n' ||
                          (csv[i - 1] == '"' && (i == 1 || csv[i - 2] == ',' || csv[i - 2] == '\n'));
        if (bCellStart) {
            EXPECT_EQ(std::string("=+-@\t\r").find(csv[i]), std::string::npos) << "at " << i << ": " << csv;
        }
    }
    // Each camera's line as a plan: its mac and its name cells exactly as
    // the list wrote them.
    std::string plan = "mac,name\n";
    for (size_t i = 0; i < HOSTILE_COUNT; ++i) {
        const CameraRecord& camera = segment.Simulator().GetSegment().cameras[i].record;
        std::string macCell = FormatMacColons(camera.mac);
        std::string nameCell = CsvCell(HOSTILE_NAMES[i]);
        // The name is searched for from the camera's own mac onwards, so a cell that stands only
        // on an earlier camera's line does not count.
        size_t nAt = csv.find(macCell + ",");
        ASSERT_NE(nAt, std::string::npos) << csv;
        ASSERT_NE(csv.find(nameCell, nAt), std::string::npos) << SafeText(nameCell) << "\n" << SafeText(csv);
        // Only cells already found in the list's output go into the plan, so the reader is tested
        // on what the program writes.
        plan += macCell + "," + nameCell + "\n";
    }
    std::vector<PlanLine> lines;
    std::vector<PlanError> errors;
    // The message is built only if the assertion fails, so errors[0] is not touched on success; on
    // failure it relies on ReadPlan having reported at least one error.
    ASSERT_TRUE(ReadPlan(plan, &lines, &errors)) << FormatPlanError("p", errors[0]);
    ASSERT_EQ(lines.size(), HOSTILE_COUNT);
    for (size_t i = 0; i < HOSTILE_COUNT; ++i) {
        EXPECT_TRUE(lines[i].change.hasName);
        // The raw name is expected, including the bytes that are not UTF-8: neither the CSV writer
        // nor the plan reader may repair or escape them.
        EXPECT_EQ(lines[i].change.name, HOSTILE_NAMES[i]) << SafeText(lines[i].change.name);
    }
    EXPECT_EQ(lines[1].nLine, 3);
    EXPECT_EQ(lines[2].nLine, 5);  // after the record that spans two lines
}

// nLine and name describe the plan's first record. Each plan must also have a second record named
// "last", with that word nowhere earlier, because the test finds the record by searching for it.
struct PlanCellCase {
    const char* pszName;
    std::string plan;
    int nLine;
    std::string name;
};

class PlanCells : public ::testing::TestWithParam<PlanCellCase> {};

TEST_P(PlanCells, ComeBackAsTheyWereWritten)
{
    const PlanCellCase& c = GetParam();
    std::vector<PlanLine> lines;
    std::vector<PlanError> errors;
    ASSERT_TRUE(ReadPlan(c.plan, &lines, &errors)) << FormatPlanError("p", errors[0]);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].nLine, c.nLine);
    EXPECT_EQ(lines[0].change.name, c.name) << SafeText(lines[0].change.name);
    EXPECT_EQ(lines[1].change.name, "last");
    // The line after it is named by its own number in the file.
    int nSecond = 1;
    for (size_t i = 0; i < c.plan.find("last"); ++i)
        nSecond += c.plan[i] == '\n' ? 1 : 0;
    EXPECT_EQ(lines[1].nLine, nSecond);
}

// A record is named by the line it starts on: the one of three lines is on 2 and its follower on
// 5. A quote in a comment must not open a quoted cell, or it would swallow the header, yet the
// comment still counts as a line. One apostrophe is removed only in front of a formula, so '-5
// gives -5 and ''=x gives '=x, while 'abc is kept.
INSTANTIATE_TEST_SUITE_P(
    Text, PlanCells,
    ::testing::Values(
        PlanCellCase{"line break in quotes", "mac,name\r\n02:4b:00:00:00:01,\"a\r\nb\"\r\n02:4b:00:00:00:02,last\r\n", 2,
                     "a\r\nb"},
        PlanCellCase{"quote in a comment", "# \"open\nmac,name\n02:4b:00:00:00:01,n\n02:4b:00:00:00:02,last\n", 3, "n"},
        PlanCellCase{"guarded minus", "mac,name\n02:4b:00:00:00:01,'-5\n02:4b:00:00:00:02,last\n", 2, "-5"},
        PlanCellCase{"guarded formula in quotes", "mac,name\n02:4b:00:00:00:01,\"'=1,2\"\n02:4b:00:00:00:02,last\n", 2,
                     "=1,2"},
        PlanCellCase{"apostrophe kept", "mac,name\n02:4b:00:00:00:01,'abc\n02:4b:00:00:00:02,last\n", 2, "'abc"},
        PlanCellCase{"two apostrophes", "mac,name\n02:4b:00:00:00:01,''=x\n02:4b:00:00:00:02,last\n", 2, "'=x"},
        PlanCellCase{"guarded tab", "mac,name\n02:4b:00:00:00:01,'\tx\n02:4b:00:00:00:02,last\n", 2, "\tx"},
        PlanCellCase{"record of three lines", "mac,name\n02:4b:00:00:00:03,\"1\n2\n3\"\n02:4b:00:00:00:02,last\n", 2,
                     "1\n2\n3"}),
    [](const ::testing::TestParamInfo<PlanCellCase>& info) { return CaseName(info.param.pszName); });

TEST(HostileNames, CsvOnATerminalIsShownEscaped)
{
    CFakeSegment segment(HostileSegment(), SimBehaviour());
    FakeRun run(segment);
    // This switch is the only difference from the CSV test above. Output to a file must keep the
    // exact bytes, while output to a terminal must not act on it.
    run.env.bOutTerminal = true;
    ASSERT_EQ(run.Run({"list", "--wait", "200", "--format", "csv"}), 0) << run.err.str();
    // In a file the name with CR and LF makes its record span two lines; shown escaped it stays on
    // one, so here lines and records can be counted alike.
    EXPECT_EQ(Lines(run.out.str()).size(), HOSTILE_COUNT + 1);
    EXPECT_TRUE(IsInert(run.out.str(), true)) << run.out.str();
    // Escaping for the terminal does not replace the formula guard: text copied from the screen
    // into a spreadsheet still carries the apostrophe.
    EXPECT_NE(run.out.str().find("'=cmd|' /c calc'!A1"), std::string::npos);
}

TEST(HostileNames, JsonKeepsEveryValidNameExactlyAndStaysValid)
{
    CFakeSegment segment(HostileSegment(), SimBehaviour());
    FakeRun run(segment);
    ASSERT_EQ(run.Run({"list", "--wait", "200", "--format", "json"}), 0) << run.err.str();
    EXPECT_TRUE(IsInert(run.out.str(), true));  // JSON escapes every control itself
    nlohmann::json array = nlohmann::json::parse(run.out.str());  // throws on invalid JSON or UTF-8
    ASSERT_EQ(array.size(), HOSTILE_COUNT);
    for (size_t i = 0; i < HOSTILE_COUNT; ++i) {
        std::string name = array[i]["name"];
        // A \x escape in the shown text comes from either a control or a bad byte. With ESC, CR,
        // LF and tab ruled out, only the name ending in ff fe e9 is left, and its three bytes
        // become three U+FFFD. The expected text is fixed, so another name that is not UTF-8 would
        // need its own.
        if (SafeText(HOSTILE_NAMES[i]).find("\\x") != std::string::npos &&
            std::string(HOSTILE_NAMES[i]).find_first_of("\x1b\r\n\t") == std::string::npos) {
            // Bytes that are not UTF-8 become U+FFFD; the valid rest is kept.
            EXPECT_EQ(name, "Cam\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd");
        } else {
            EXPECT_EQ(name, HOSTILE_NAMES[i]);
        }
    }
}

// The formats write plain cells straight through and leave the rest to the
// escaping rules: every output must equal what those rules give cell by
// cell (CsvCell, SafeText and TextWidth, the JSON library with InertJson),
// over random cells of plain text, every character a rule looks at, and
// fragments of bad UTF-8.
namespace reference {

// Escaping comes before guarding and quoting. A cell of tab and x is guarded with an apostrophe in
// a file, but on a terminal it has become \tx, which begins with a backslash and needs none.
std::string Csv(const TextTable& table, bool bTerminal)
{
    std::string text;
    auto line = [&](const std::vector<std::string>& cells) {
        for (size_t c = 0; c < cells.size(); ++c)
            text += (c > 0 ? "," : "") + CsvCell(bTerminal ? SafeText(cells[c]) : cells[c]);
        text += '\n';
    };
    if (table.bHeader)
        line(table.header);
    for (const auto& row : table.rows)
        line(row);
    return text;
}

// There is one width per header cell even when the header is not printed, so a row must not have
// more cells than the header. A hidden header adds nothing to the widths, because only printed
// lines are measured.
std::string Aligned(const TextTable& table)
{
    std::vector<std::vector<std::string>> lines;
    if (table.bHeader)
        lines.push_back(table.header);
    lines.insert(lines.end(), table.rows.begin(), table.rows.end());
    std::vector<size_t> widths(table.header.size(), 0);
    for (auto& cells : lines) {
        for (size_t c = 0; c < cells.size(); ++c) {
            cells[c] = SafeText(cells[c]);
            widths[c] = std::max(widths[c], TextWidth(cells[c]));
        }
    }
    std::string text;
    for (const auto& cells : lines) {
        for (size_t c = 0; c < cells.size(); ++c) {
            text += cells[c];
            // Each cell is filled up to its column's width plus two spaces: in a column 10 wide, a
            // cell of 4 gets 8 spaces. The last cell gets the line break instead, so no line ends
            // in padding.
            text += c + 1 < cells.size() ? std::string(widths[c] - TextWidth(cells[c]) + 2, ' ') : "\n";
        }
    }
    return text;
}

std::string Json(const TextTable& table, bool bLines)
{
    // The ordered type keeps keys in the order they are added, here the column order; the plain
    // json type would sort them by name.
    nlohmann::ordered_json array = nlohmann::ordered_json::array();
    for (const auto& row : table.rows) {
        nlohmann::ordered_json object = nlohmann::ordered_json::object();
        for (size_t c = 0; c < table.header.size(); ++c) {
            // The kinds are tried in the order list, number, flag, and a column marked as none of
            // these is text. A list is split at spaces and empty pieces are dropped, so " a  b"
            // gives two items and an empty cell an empty array.
            if (table.list[c]) {
                std::vector<std::string> items;
                std::istringstream words(row[c]);
                for (std::string word; std::getline(words, word, ' ');) {
                    if (!word.empty())
                        items.push_back(word);
                }
                object[table.header[c]] = items;
            } else if (table.numeric[c]) {
                // stoll stops at the first character that is not part of the number, so "57%"
                // gives 57. It throws on a cell with no digits at its start, so a numeric column
                // must not be empty.
                object[table.header[c]] = std::stoll(row[c]);
            } else if (table.flag[c]) {
                // Exactly YES is true; other text, the empty cell included, is false.
                object[table.header[c]] = row[c] == "YES";
            } else {
                object[table.header[c]] = row[c];
            }
        }
        array.push_back(object);
    }
    // The library's default is to throw on bytes that are not UTF-8. With replace they become
    // U+FFFD and the rest of the text is kept.
    const auto replace = nlohmann::ordered_json::error_handler_t::replace;
    // As one array the text is indented by 2, and a table without rows still gives []. In the line
    // format below, the indent of -1 puts each object on a line of its own, and no rows give no
    // text at all. InertJson runs on the finished text because dump, told not to force ASCII,
    // leaves DEL and C1 controls as they are.
    if (!bLines)
        return InertJson(array.dump(2, ' ', false, replace)) + "\n";
    std::string text;
    for (const auto& object : array)
        text += InertJson(object.dump(-1, ' ', false, replace)) + "\n";
    return text;
}

}  // namespace reference

TEST(OutputFormats, WriteExactlyWhatTheEscapingRulesGiveCellByCell)
{
    // The first three pieces must stay plain letters and digits, because the plain cells are drawn
    // from exactly those three. A new piece belongs further down.
    const char* const PIECES[] = {
        "a", "Zq", "07", " ", "  ", ",", "\"", "'", "=", "+", "-", "@", "\t", "\r", "\n", "\\", "/", ".", ":",
        "\x7f", "\x1b", "\x01", "\xc3\xa9", "\xe6\x9d\xb1", "\xf0\x9f\x93\xb7", "\xe2\x80\xae", "\xe2\x80\xa8",
        "\xc2\x9b", "\xc2\xa0", "\xff", "\xe2\x82", "\xc0\xaf", "\xed\xa0\x80",
    };
    const size_t nPieces = sizeof(PIECES) / sizeof(PIECES[0]);
    std::mt19937 random(31);
    auto text = [&](size_t nMaxPieces, bool bPlainOnly) {
        std::string cell;
        // From none to nMaxPieces pieces, so empty cells come up too. Pieces are joined without
        // regard to each other, which makes neighbours such as an apostrophe before an equals
        // sign, or a cut sequence before a valid one.
        size_t n = random() % (nMaxPieces + 1);
        for (size_t i = 0; i < n; ++i)
            cell += PIECES[random() % (bPlainOnly ? 3 : nPieces)];
        return cell;
    };
    for (int round = 0; round < 400; ++round) {
        TextTable table;
        table.bHeader = round % 3 != 0;
        // Columns of text (mostly plain in some rounds), a number, a flag and a list.
        table.header = {"mac", "n\xc3\xa4me" + text(2, false), "port", "wifi", "addresses"};
        // These three run parallel to the header, one entry per column, and at most one of them is
        // true for a column.
        table.numeric = {false, false, true, false, false};
        table.flag = {false, false, false, true, false};
        table.list = {false, false, false, false, true};
        // Between 0 and 5 rows, so tables without rows and ones with neither rows nor header are
        // compared as well.
        size_t nRows = random() % 6;
        for (size_t r = 0; r < nRows; ++r) {
            bool bPlain = round % 2 == 0;
            // The numbers run from -1000 to 198999. A negative one starts with a minus, so in CSV
            // it falls under the formula guard like text does.
            std::string number = std::to_string(static_cast<int>(random() % 200000) - 1000);
            // The cells are built inside braces, which C++ evaluates from left to right, so the
            // seed gives the same table on each run. Every fourth round adds a percent sign to the
            // number, which JSON must drop and the other formats must show.
            table.rows.push_back({text(6, bPlain), text(8, bPlain && r % 2 == 0),
                                  round % 4 == 0 ? number + "%" : number, random() % 2 ? "YES" : text(1, false),
                                  text(7, false)});
        }
        for (bool bTerminal : {false, true})
            EXPECT_EQ(FormatTable(table, FORMAT_CSV, bTerminal), reference::Csv(table, bTerminal)) << "round " << round;
        EXPECT_EQ(FormatTable(table, FORMAT_TABLE), reference::Aligned(table)) << "round " << round;
        EXPECT_EQ(FormatTable(table, FORMAT_JSON), reference::Json(table, false)) << "round " << round;
        EXPECT_EQ(FormatTable(table, FORMAT_JSONL), reference::Json(table, true)) << "round " << round;
    }
}

TEST(HostileNames, WatchLinesAreOneInertLineAndWatchJsonIsExact)
{
    SimSegment hostile = HostileSegment();
    for (size_t i = 0; i < HOSTILE_COUNT; ++i) {
        WatchEvent appeared;
        appeared.kind = WATCH_APPEARED;
        appeared.camera = hostile.cameras[i].record;
        // The copy is taken before the change is added, so appeared keeps an empty list of changes
        // and both events carry the same camera.
        WatchEvent changed = appeared;
        changed.kind = WATCH_CHANGED;
        changed.changes.push_back(FieldChange{"name", "Old", HOSTILE_NAMES[i]});
        for (const WatchEvent& event : {appeared, changed}) {
            std::string line = WatchEventText(event, "T");
            EXPECT_TRUE(IsInert(line)) << line;
            // The inert check alone would pass a line that dropped the name, so the escaped name
            // must also be there.
            EXPECT_NE(line.find(SafeText(HOSTILE_NAMES[i])), std::string::npos) << line;
            nlohmann::json object = nlohmann::json::parse(WatchEventJson(event, "T"));
            // The one name that is not UTF-8 is left out of the comparison, as JSON cannot carry
            // its bytes. Its events must still parse: parse throws on invalid UTF-8.
            if (std::strncmp(HOSTILE_NAMES[i], "Cam\xff", 4) != 0) {
                EXPECT_EQ(object["camera"]["name"], HOSTILE_NAMES[i]);
            }
        }
    }
}

TEST(HostileNames, ResultLinesAndTheReportKeepOneCameraOnOneLine)
{
    SetJob job;
    job.bFound = true;
    job.outcome = SET_NOT_APPLIED;
    // Two names are joined so that one detail holds both terminal sequences and a line break,
    // inside the quotes a message puts around a value.
    job.detail = std::string("name \"") + HOSTILE_NAMES[0] + HOSTILE_NAMES[1] + "\" (wanted \"x\")";
    std::string line = ResultLine(job);
    EXPECT_TRUE(IsInert(line)) << line;
    EXPECT_NE(line.find("\\x1b]0;owned\\x07\\x1b[2J"), std::string::npos) << line;
    std::ostringstream report;
    // The vector takes its own copy of the job, so the new detail set below changes only the
    // second one.
    std::vector<SetJob> jobs(1, job);
    job.detail = "=cmd|' /c calc'!A1";
    jobs.push_back(job);
    WriteReport(report, jobs);
    // The commas on both sides show that the guarded text is a whole cell. It holds no comma or
    // double quote, so it is written without quotes.
    EXPECT_NE(report.str().find(",not applied,'=cmd|' /c calc'!A1,"), std::string::npos) << report.str();
}

struct PlanTextCase {
    const char* pszName;
    std::string content;
    std::string shownPart;  // what the error line shows of the bad text
};

class HostilePlans : public ::testing::TestWithParam<PlanTextCase> {};

TEST_P(HostilePlans, ErrorLinesShowTheTextEscapedAndSendNothing)
{
    const PlanTextCase& c = GetParam();
    CFakeSegment segment(TestSegment(2), SimBehaviour());
    FakeRun run(segment);
    // The file's name carries an escape sequence and a line break as well, since error lines name
    // the plan they are about.
    std::string path = TempFile("hostile\x1b[2J\nplan.csv", c.content);
    EXPECT_EQ(run.Run({"apply", path, "--wait", "200"}), 2);
    // A plan with an error must stop the command before the first packet goes out, so an empty
    // list is expected here besides the exit code 2.
    EXPECT_TRUE(segment.Sent().empty());
    EXPECT_TRUE(IsInert(run.err.str(), true)) << run.err.str();
    EXPECT_NE(run.err.str().find("hostile\\x1b[2J\\nplan.csv"), std::string::npos) << run.err.str();
    EXPECT_NE(run.err.str().find(c.shownPart), std::string::npos) << run.err.str();
    EXPECT_TRUE(run.out.str().empty());
}

// The first two plans start directly with a record, the other two with a header that has a bad
// column name. The 5000 letters must be cut: the error has to show a run of z followed by dots,
// with at least 40 of them before the cut.
INSTANTIATE_TEST_SUITE_P(
    Text, HostilePlans,
    ::testing::Values(PlanTextCase{"mode", "02:4b:00:00:00:01,,,,\x1b]0;x\x07,,\n", "\\x1b]0;x\\x07"},
                      PlanTextCase{"address", "02:4b:00:00:00:01,10.0.0.\x1b[2J\n", "10.0.0.\\x1b[2J"},
                      PlanTextCase{"header", "mac,\xff\x1b[31mcolour\n", "\\xff\\x1b[31mcolour"},
                      PlanTextCase{"long header cell", "mac," + std::string(5000, 'z') + "\n",
                                   std::string(40, 'z') + "...)"}),
    [](const ::testing::TestParamInfo<PlanTextCase>& info) { return CaseName(info.param.pszName); });

TEST(HostilePlans, RandomBytesGiveTheFirstTwentyErrorsAndHowManyMore)
{
    std::mt19937 random(300);
    // 300 KiB of random bytes are nearly sure to hold far more than twenty bad lines, and the seed
    // makes them the same on each run.
    std::string bytes(300 * 1024, '\0');
    for (char& c : bytes)
        c = static_cast<char>(random());
    CFakeSegment segment(TestSegment(2), SimBehaviour());
    FakeRun run(segment);
    std::string path = TempFile("random.csv", bytes);
    EXPECT_EQ(run.Run({"apply", path, "--wait", "200"}), 2);
    EXPECT_TRUE(segment.Sent().empty());
    std::vector<std::string> lines = Lines(run.err.str());
    EXPECT_EQ(lines.size(), MAX_PLAN_ERROR_LINES + 1) << run.err.str();
    EXPECT_TRUE(IsInert(run.err.str(), true));
    // 21 lines of less than 400 bytes on average, 8400 in all: long stretches without a line break
    // must be clipped, not printed whole.
    EXPECT_LT(run.err.str().size(), 21u * 400u);
    // Calling back() on an empty vector is undefined, so the test has to stop here if there is no
    // line.
    ASSERT_FALSE(lines.empty());
    EXPECT_NE(lines.back().find(" more; the plan has "), std::string::npos) << lines.back();
    EXPECT_NE(lines.back().find("nothing was sent"), std::string::npos) << lines.back();
}

TEST(HostilePlans, ErrorListsNameHowManyAreNotShown)
{
    std::vector<PlanError> errors;
    // Each error's number is also its line in the plan, so the text of an entry tells which error
    // it was.
    for (int i = 1; i <= 23; ++i)
        errors.push_back(PlanError{i, 2, "ip", "bad"});
    std::vector<std::string> lines = PlanErrorLines("p.csv", errors);
    ASSERT_EQ(lines.size(), 21u);
    EXPECT_EQ(lines[19], "p.csv, line 20, column 2 (ip): bad");
    // 23 errors less the 20 shown leaves 3. The summary comes after entry 19, the twentieth error,
    // and makes the 21st line.
    EXPECT_EQ(lines[20], "... and 3 more; the plan has 23 error(s); nothing was sent");
    // Exactly at the limit nothing is left out, so the summary must not speak of more, and there
    // are still 21 lines.
    errors.resize(20);
    lines = PlanErrorLines("p.csv", errors);
    ASSERT_EQ(lines.size(), 21u);
    EXPECT_EQ(lines[20], "the plan has 20 error(s); nothing was sent");
}

TEST(HostileNames, AccessPointNamesAndAdapterNamesAreEscapedInTables)
{
    SimSegment cameras = TestSegment(4);
    // The first access point that some camera lists. One that no camera lists might not come up in
    // the scan's output, and the test would then look for a name that was never due; -1 means that
    // none was found.
    int nListed = -1;
    for (const SimCamera& camera : cameras.cameras) {
        if (nListed < 0 && !camera.accessPoints.empty())
            nListed = camera.accessPoints[0];
    }
    ASSERT_GE(nListed, 0);
    // Cameras refer to access points by their index in this shared table, so the name is changed
    // here and not in a camera.
    char* pSsid = cameras.accessPoints[static_cast<size_t>(nListed)].ssid;
    std::memset(pSsid, 0, SSID_FIELD_SIZE);
    // Nine characters and the terminating zero make the 10 bytes.
    std::memcpy(pSsid, "\x1b]0;ap\x07\nX", 10);
    CFakeSegment segment(cameras, SimBehaviour());
    FakeRun run(segment);
    ASSERT_EQ(run.Run({"wifi-scan", "--wait", "200"}), 0) << run.err.str();
    EXPECT_TRUE(IsInert(run.out.str(), true)) << run.out.str();
    EXPECT_NE(run.out.str().find("\\x1b]0;ap\\x07\\nX"), std::string::npos) << run.out.str();

    // Adapter names come from the machine and not from the network, but they are printed in a
    // table too and need the same escaping.
    run.adapters[0].name = "eth\x1b[2J";
    ASSERT_EQ(run.Run({"adapters"}), 0);
    EXPECT_NE(run.out.str().find("eth\\x1b[2J"), std::string::npos) << run.out.str();
    // Here the hostile text comes from the command line. The error repeats the name that was not
    // found, so it must be escaped there as well.
    EXPECT_EQ(run.Run({"list", "-i", "no\x1b]0;such\x07"}), 1);  // no such adapter: a failure to find it
    EXPECT_TRUE(IsInert(run.err.str(), true)) << run.err.str();
}

}  // namespace
