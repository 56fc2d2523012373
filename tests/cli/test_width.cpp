// Output fitted to a terminal: tables give way column by column and mark
// every cut cell, help is wrapped to the width; a pipe or a file gets both
// whole, whatever COLUMNS says. The width is fed in, no terminal needed.
#include "outputwidth.h"
#include "recordoutput.h"
#include "safetext.h"

#include "fakesegment.h"
#include "testfiles.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <set>

namespace {

// Names of every kind within the field's 32 bytes: plain, full length,
// wide, combining, hidden, and escapes that make a name four times longer
// on the screen than in bytes.
const char* const NAMES[] = {
    "lobby",
    "ABCDEFGHIJKLMNOPQRSTUVWXYZ012345",                // 32 columns
    "東京カメラ北口駐車場",                            // 10 wide characters, 20 columns
    "Came\xcc\x81ra Su\xcc\x88" "d parking",           // combining accents
    "\x1b]0;owned\x07\x1b[2J\x1b[2J\x1b[2J\x1b[2J\x1b[2J\x1b",  // escapes: far wider than 32
    "Gate\xe2\x80\x8b" "1 \xef\xbb\xbf" "north",       // zero width space, byte order mark
    "\xff\xfe\xfd\xfc\xfb\xfa\xf9\xf8\xf7\xf6",        // not UTF-8
};
const size_t NAME_COUNT = sizeof(NAMES) / sizeof(NAMES[0]);

SimSegment NamedSegment(const std::vector<std::string>& names)
{
    SimSegment segment = TestSegment(static_cast<int>(names.size()));
    for (size_t i = 0; i < names.size(); ++i) {
        char* pName = segment.cameras[i].record.cameraName;
        std::memset(pName, 0, TEXT_FIELD_SIZE);
        std::memcpy(pName, names[i].data(), names[i].size());
    }
    return segment;
}

std::vector<std::string> HostileNames()
{
    return std::vector<std::string>(NAMES, NAMES + NAME_COUNT);
}

struct Output {
    int nCode = -1;
    std::string out, err;
};

// One run; nTerminal: the terminal's columns, -1 for a pipe.
Output RunOn(const SimSegment& simSegment, int nTerminal, const std::vector<std::string>& args,
             const std::map<std::string, std::string>& environment = {})
{
    CFakeSegment segment(simSegment, SimBehaviour());
    FakeRun run(segment);
    run.env.bOutTerminal = nTerminal >= 0;
    run.env.nOutColumns = nTerminal > 0 ? nTerminal : 0;
    run.environment = environment;
    Output output;
    output.nCode = run.Run(args);
    output.out = run.out.str();
    output.err = run.err.str();
    return output;
}

std::vector<std::string> Words(const std::string& line)
{
    std::vector<std::string> words;
    std::istringstream in(line);
    std::string word;
    while (in >> word)
        words.push_back(word);
    return words;
}

bool HasControlBytes(const std::string& text)
{
    for (char c : text) {
        unsigned char u = static_cast<unsigned char>(c);
        if ((u < 0x20 && u != '\n') || u == 0x7F)
            return true;
    }
    return false;
}

// The display columns where the header's words start.
std::vector<size_t> ColumnStarts(const std::string& header)
{
    std::vector<size_t> starts;
    for (size_t i = 0; i < header.size(); ++i) {
        if (header[i] != ' ' && (i == 0 || header[i - 1] == ' '))
            starts.push_back(TextWidth(header.substr(0, i)));
    }
    return starts;
}

// The text of a row from display column nFrom up to nTo (or the end), blanks
// at the end taken off.
std::string CellAt(const std::string& line, size_t nFrom, size_t nTo)
{
    size_t nStart = 0;
    while (nStart < line.size() && TextWidth(line.substr(0, nStart)) < nFrom)
        ++nStart;
    size_t nEnd = nStart;
    while (nEnd < line.size() && TextWidth(line.substr(0, nEnd)) < nTo)
        ++nEnd;
    std::string cell = line.substr(nStart, nEnd - nStart);
    cell.erase(cell.find_last_not_of(' ') + 1);
    return cell;
}

const std::vector<std::string> DROP_ORDER = {"gateway", "mask", "port", "wifi"};

TEST(SafeTextFitted, CutsWholeCharactersAndEscapesAndMarksTheCut)
{
    struct Case {
        const char* pszText;
        size_t nColumns;
        const char* pszShown;
    } cases[] = {
        {"lobby", 5, "lobby"},                                   // fits exactly: no mark
        {"lobby", 40, "lobby"},
        {"lobby north", 8, "lobby..."},
        {"東京カメラ", 10, "東京カメラ"},
        {"東京カメラ", 9, "東京カ..."},
        {"東京カメラ", 8, "東京..."},                              // a wide character is never halved
        {"\x1b[2Jx", 8, "\\x1b[2Jx"},
        {"\x1b[2Jx", 7, "\\x1b..."},                             // an escape stays whole
        {"\x1b[2Jx", 6, "..."},                                  // or goes: never "\x..."
        {"ab\xe2\x80\x8b" "cdef", 9, "ab..."},                   // \u200b is six columns
        {"Came\xcc\x81ra north", 7, "Came\xcc\x81..."},          // the accent goes with its letter
        {"Cam\xcc\x81" "era north", 5, "Ca..."},                 // and is left out with it
        {"\xff\xfe", 8, "\\xff\\xfe"},
        {"\xff\xfe" "a", 8, "\\xff..."},
        {"abcdef", 2, "..."},                                    // no room: the mark alone
    };
    for (const Case& c : cases) {
        std::string shown = SafeTextFitted(c.pszText, c.nColumns);
        EXPECT_EQ(shown, c.pszShown) << SafeText(c.pszText) << " in " << c.nColumns;
        if (c.nColumns >= 3) {
            EXPECT_LE(TextWidth(shown), c.nColumns) << shown;
        }
    }
}

// The note on standard error names the columns left out, in the order
// they give way, and the number of cut cells.
struct Note {
    std::vector<std::string> dropped;
    size_t nCut = 0;
    bool bAny = false;
};

Note ReadNote(const std::string& err, size_t nColumns)
{
    Note note;
    std::string prefix = "note: to fit " + std::to_string(nColumns) + " columns, ";
    size_t nAt = err.find(prefix);
    if (nAt == std::string::npos)
        return note;
    note.bAny = true;
    std::string line = err.substr(nAt + prefix.size(), err.find('\n', nAt) - nAt - prefix.size());
    EXPECT_NE(line.find("; --wide shows the whole table"), std::string::npos) << line;
    for (const char* column : {"gateway", "mask", "port", "wifi", "name", "conflict"}) {
        size_t nLeft = line.find(" left out");
        if (nLeft != std::string::npos && line.substr(0, nLeft).find(column) != std::string::npos)
            note.dropped.push_back(column);
    }
    size_t nCut = line.find(" cut (ending in \"...\")");
    if (nCut != std::string::npos) {
        size_t nDigits = line.find_last_of("0123456789", nCut);
        size_t nFirst = line.find_last_not_of("0123456789", nDigits);
        note.nCut = std::stoul(line.substr(nFirst + 1, nDigits - nFirst));
    }
    return note;
}

// On every width a table fits (or, narrower than its fixed columns, shows
// them alone), one camera one line, every column lined up; what is left
// out goes in a fixed order; every cut name is its escaped whole's
// beginning and a mark, and the note counts them.
TEST(TerminalTable, FitsEachWidthAndMarksEveryCut)
{
    SimSegment simSegment = NamedSegment(HostileNames());
    const Output whole = RunOn(simSegment, -1, {"list", "--wait", "200", "--sort", "mac"});
    ASSERT_EQ(whole.nCode, 0) << whole.err;
    const std::vector<std::string> wholeLines = Lines(whole.out);
    ASSERT_EQ(wholeLines.size(), NAME_COUNT + 1);
    std::map<std::string, std::string> nameOfMac;
    for (const SimCamera& camera : simSegment.cameras) {
        std::string name(camera.record.cameraName, strnlen(camera.record.cameraName, TEXT_FIELD_SIZE));
        nameOfMac[FormatMacColons(camera.record.mac)] = name;
    }
    size_t nWholeWidth = 0;
    for (const std::string& line : wholeLines)
        nWholeWidth = std::max(nWholeWidth, TextWidth(line));
    for (size_t nColumns : {20, 40, 60, 80, 100, 132, 200, 400}) {
        SCOPED_TRACE("width " + std::to_string(nColumns));
        Output fitted = RunOn(simSegment, static_cast<int>(nColumns), {"list", "--wait", "200", "--sort", "mac"});
        ASSERT_EQ(fitted.nCode, 0) << fitted.err;
        EXPECT_FALSE(HasControlBytes(fitted.out)) << SafeText(fitted.out);
        std::vector<std::string> lines = Lines(fitted.out);
        ASSERT_EQ(lines.size(), NAME_COUNT + 1) << fitted.out;
        std::vector<std::string> header = Words(lines[0]);
        // The MAC, the address, the status and the name always show.
        for (const char* pszKept : {"mac", "ip", "status", "name"})
            EXPECT_NE(std::find(header.begin(), header.end(), pszKept), header.end()) << pszKept << ": " << lines[0];
        Note note = ReadNote(fitted.err, nColumns);
        // Columns go in their order: gateway, then mask, port, wifi.
        size_t nDropped = 0;
        while (nDropped < DROP_ORDER.size() &&
               std::find(header.begin(), header.end(), DROP_ORDER[nDropped]) == header.end())
            ++nDropped;
        for (size_t d = nDropped; d < DROP_ORDER.size(); ++d)
            EXPECT_NE(std::find(header.begin(), header.end(), DROP_ORDER[d]), header.end()) << DROP_ORDER[d];
        std::vector<std::string> droppedSorted(DROP_ORDER.begin(), DROP_ORDER.begin() + static_cast<long>(nDropped));
        std::sort(droppedSorted.begin(), droppedSorted.end());
        std::sort(note.dropped.begin(), note.dropped.end());
        EXPECT_EQ(note.dropped, droppedSorted) << fitted.err;
        // Each line fits, unless even the columns that never give way do not.
        std::vector<size_t> starts = ColumnStarts(lines[0]);
        size_t nNameAt = std::find(header.begin(), header.end(), "name") - header.begin();
        size_t nFixed = starts[nNameAt] + 8;  // the name's narrowest
        for (const std::string& line : lines)
            EXPECT_LE(TextWidth(line), std::max(nColumns, nFixed)) << line;
        if (nColumns >= nWholeWidth) {
            EXPECT_EQ(fitted.out, whole.out);
            EXPECT_FALSE(note.bAny) << fitted.err;
        }
        // Every cell starts at its header's column; a name is whole or cut
        // with its mark, and every cut is counted.
        size_t nCut = 0;
        for (size_t l = 1; l < lines.size(); ++l) {
            const std::string& line = lines[l];
            std::string mac = CellAt(line, 0, starts[1]);
            ASSERT_EQ(nameOfMac.count(mac), 1u) << line;
            size_t nByte = 0;
            for (size_t s = 1; s < starts.size(); ++s) {
                while (nByte < line.size() && TextWidth(line.substr(0, nByte)) < starts[s])
                    ++nByte;
                ASSERT_LT(nByte, line.size()) << line;
                EXPECT_EQ(TextWidth(line.substr(0, nByte)), starts[s]) << line;
                EXPECT_EQ(line[nByte - 1], ' ') << "column " << s << " of: " << line;
                EXPECT_NE(line[nByte], ' ') << "column " << s << " of: " << line;
            }
            std::string shownName = CellAt(line, starts[nNameAt],
                                           nNameAt + 1 < starts.size() ? starts[nNameAt + 1] : SIZE_MAX);
            std::string escaped = SafeText(nameOfMac[mac]);
            if (shownName != escaped) {
                ++nCut;
                ASSERT_GE(shownName.size(), 3u) << line;
                EXPECT_EQ(shownName.substr(shownName.size() - 3), "...") << line;
                EXPECT_EQ(escaped.compare(0, shownName.size() - 3, shownName, 0, shownName.size() - 3), 0)
                    << shownName << " is not the start of " << escaped;
            }
        }
        EXPECT_EQ(note.nCut, nCut) << fitted.err;
    }
}

// An ordinary site on an 80-column terminal: the address's neighbours go,
// every name stays whole, and the note says so.
TEST(TerminalTable, AnOrdinarySiteKeepsItsNamesWhole)
{
    SimSegment simSegment = NamedSegment({"lobby", "gate north", "parking level 2", "東京カメラ"});
    Output fitted = RunOn(simSegment, 0, {"list", "--wait", "200"});
    ASSERT_EQ(fitted.nCode, 0) << fitted.err;
    std::vector<std::string> lines = Lines(fitted.out);
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(Words(lines[0]), (std::vector<std::string>{"mac", "ip", "wifi", "status", "name", "port"}));
    for (const std::string& line : lines)
        EXPECT_LE(TextWidth(line), 80u) << line;
    for (const char* pszName : {"lobby", "gate north", "parking level 2", "東京カメラ"})
        EXPECT_NE(fitted.out.find(pszName), std::string::npos) << pszName;
    EXPECT_NE(fitted.err.find("note: to fit 80 columns, the columns mask and gateway are left out; --wide shows "
                              "the whole table\n"),
              std::string::npos)
        << fitted.err;
    // -q keeps the note back with the counts.
    Output quiet = RunOn(simSegment, 0, {"-q", "list", "--wait", "200"});
    EXPECT_EQ(quiet.out, fitted.out);
    EXPECT_EQ(quiet.err, "");
}

// --wide on a terminal, and any output to a pipe or a file, is the whole
// table, whatever COLUMNS says; no note.
TEST(TerminalTable, WideAndPipedAreWhole)
{
    SimSegment simSegment = NamedSegment(HostileNames());
    const std::vector<std::string> args = {"list", "--wait", "200", "--sort", "mac"};
    Output piped = RunOn(simSegment, -1, args);
    ASSERT_EQ(piped.nCode, 0) << piped.err;
    EXPECT_EQ(Words(Lines(piped.out)[0]),
              (std::vector<std::string>{"mac", "ip", "mask", "gateway", "wifi", "status", "name", "port"}));
    for (const std::string& name : HostileNames())
        EXPECT_NE(piped.out.find(SafeText(name)), std::string::npos) << SafeText(name);
    std::vector<std::string> wide = args;
    wide.push_back("--wide");
    for (int nTerminal : {40, 80}) {
        Output shown = RunOn(simSegment, nTerminal, wide);
        EXPECT_EQ(shown.out, piped.out) << nTerminal;
        EXPECT_EQ(shown.err.find("note:"), std::string::npos) << shown.err;
    }
    Output pipedNarrow = RunOn(simSegment, -1, args, {{"COLUMNS", "40"}});
    EXPECT_EQ(pipedNarrow.out, piped.out);
    EXPECT_EQ(pipedNarrow.err.find("note:"), std::string::npos) << pipedNarrow.err;
}

// COLUMNS, when it holds a width, is taken before the terminal's own
// width; without either a terminal is taken to be 80 wide.
TEST(TerminalTable, ColumnsVariableBeforeTheTerminalsWidth)
{
    struct Case {
        int nTerminal;
        const char* pszColumns;  // nullptr: not set
        size_t nExpected;
    } cases[] = {
        {0, nullptr, 80}, {120, nullptr, 120}, {120, "60", 60}, {0, "100", 100}, {120, "", 120},
        {120, "abc", 120}, {120, "-5", 120}, {120, "0", 120}, {120, "99999999999", 120}, {50, "8x", 50},
    };
    for (const Case& c : cases) {
        CFakeSegment segment(TestSegment(1), SimBehaviour());
        FakeRun run(segment);
        run.env.bOutTerminal = true;
        run.env.nOutColumns = c.nTerminal;
        if (c.pszColumns != nullptr)
            run.environment["COLUMNS"] = c.pszColumns;
        EXPECT_EQ(OutputColumns(run.env), c.nExpected) << c.nTerminal << " " << (c.pszColumns ? c.pszColumns : "-");
        run.env.bOutTerminal = false;
        EXPECT_EQ(OutputColumns(run.env), 0u);
    }
}

// CSV and JSON are data: never fitted, on a terminal of any width.
TEST(TerminalTable, CsvAndJsonAreNeverCut)
{
    SimSegment simSegment = NamedSegment(HostileNames());
    for (const char* pszFormat : {"csv", "json", "jsonl"}) {
        const std::vector<std::string> args = {"list", "--wait", "200", "--sort", "mac", "--format", pszFormat};
        Output narrow = RunOn(simSegment, 30, args);
        Output roomy = RunOn(simSegment, 10000, args);
        ASSERT_EQ(narrow.nCode, 0) << narrow.err;
        EXPECT_EQ(narrow.out, roomy.out) << pszFormat;
        EXPECT_EQ(narrow.err.find("note:"), std::string::npos) << narrow.err;
        if (std::string(pszFormat) == "csv") {
            for (const std::string& name : HostileNames())
                EXPECT_NE(narrow.out.find(CsvCell(SafeText(name))), std::string::npos) << SafeText(name);
        }
    }
}

// The other tables give way too: adapters with Windows' long device names
// keep their index and MAC whole (-i takes either) and cut the name.
TEST(TerminalTable, AdaptersCutLongNamesAndKeepTheIndex)
{
    CFakeSegment segment(TestSegment(1), SimBehaviour());
    FakeRun run(segment, 2);
    run.adapters[0].name = "\\Device\\NPF_{5A8B1C2D-3E4F-4A5B-8C9D-0E1F2A3B4C5D}";
    run.adapters[1].name = "\\Device\\NPF_{0F1E2D3C-4B5A-4968-8776-5A4B3C2D1E0F}";
    run.env.bOutTerminal = true;
    ASSERT_EQ(run.Run({"adapters"}), 0) << run.err.str();
    std::vector<std::string> lines = Lines(run.out.str());
    ASSERT_EQ(lines.size(), 3u) << run.out.str();
    EXPECT_EQ(Words(lines[0]), (std::vector<std::string>{"index", "name", "mac", "state", "ipv4"}));
    for (const std::string& line : lines)
        EXPECT_LE(TextWidth(line), 80u) << line;
    for (size_t i = 0; i < 2; ++i) {
        std::vector<std::string> words = Words(lines[i + 1]);
        ASSERT_GE(words.size(), 3u) << lines[i + 1];
        EXPECT_EQ(words[0], std::to_string(i));
        EXPECT_EQ(words[1].substr(words[1].size() - 3), "...") << lines[i + 1];
        EXPECT_EQ(run.adapters[i].name.compare(0, words[1].size() - 3, words[1], 0, words[1].size() - 3), 0);
        EXPECT_EQ(words[2], FormatMacColons(run.adapters[i].mac));
    }
    EXPECT_NE(run.err.str().find("note: to fit 80 columns, 2 cells are cut (ending in \"...\"); --wide shows the "
                                 "whole table\n"),
              std::string::npos)
        << run.err.str();
}

// The help of the program and of every command.
std::vector<std::vector<std::string>> HelpRuns()
{
    std::vector<std::vector<std::string>> runs = {{"--help"}, {"--help-all"}};
    for (const char* pszCommand :
         {"adapters", "list", "set", "assign", "apply", "wifi-scan", "wifi-set", "watch", "history", "drift"})
        runs.push_back({pszCommand, "--help"});
    return runs;
}

std::string HelpOn(int nTerminal, const std::vector<std::string>& args,
                   const std::map<std::string, std::string>& environment = {})
{
    Output output = RunOn(TestSegment(1), nTerminal, args, environment);
    EXPECT_EQ(output.nCode, 0) << output.err;
    return output.out;
}

std::string WithoutBlanks(const std::string& text)
{
    std::string kept;
    for (char c : text) {
        if (c != ' ' && c != '\n')
            kept += c;
    }
    return kept;
}

// Wrapped to 40, 80 and 132 columns, the help says exactly what it says
// to a pipe, in the same order, on lines that fit; option names still
// begin their lines, descriptions go on under themselves.
TEST(WrappedHelp, FitsEachWidthAndSaysTheSame)
{
    for (const std::vector<std::string>& args : HelpRuns()) {
        std::string piped = HelpOn(-1, args);
        size_t nPipedWidest = 0;
        for (const std::string& line : Lines(piped))
            nPipedWidest = std::max(nPipedWidest, line.size());
        ASSERT_GT(nPipedWidest, 80u) << args[0];  // else there is nothing to wrap
        std::string previous;
        for (int nColumns : {40, 80, 132}) {
            SCOPED_TRACE(args[0] + " at " + std::to_string(nColumns));
            std::string wrapped = HelpOn(nColumns, args);
            size_t nWidest = 0;
            for (const std::string& line : Lines(wrapped)) {
                EXPECT_LE(line.size(), static_cast<size_t>(nColumns)) << line;
                EXPECT_TRUE(line.empty() || line.back() != ' ') << "[" << line << "]";
                nWidest = std::max(nWidest, line.size());
            }
            // The room is used: a line comes within a word of the edge.
            EXPECT_GT(nWidest + 16, static_cast<size_t>(nColumns)) << wrapped;
            EXPECT_EQ(WithoutBlanks(wrapped), WithoutBlanks(piped));
            EXPECT_NE(wrapped, previous);
            previous = wrapped;
            // Every option's line of the piped help starts a line here too.
            std::set<std::string> wrappedStarts;
            for (const std::string& line : Lines(wrapped))
                wrappedStarts.insert(Words(line).empty() ? "" : Words(line)[0]);
            for (const std::string& line : Lines(piped)) {
                if (line.compare(0, 3, "  -") == 0) {
                    EXPECT_EQ(wrappedStarts.count(Words(line)[0]), 1u) << line;
                }
            }
            // The headings stay as they are, apart by blank lines.
            for (const char* pszHeading : {"\nOptions:\n", "\n\nUsage: kestrova-cli"}) {
                if (piped.find(pszHeading) != std::string::npos) {
                    EXPECT_NE(wrapped.find(pszHeading), std::string::npos) << pszHeading;
                }
            }
        }
    }
}

// An option's description at 80 columns: from column 30, and on from
// there on the next lines.
TEST(WrappedHelp, DescriptionsGoOnUnderThemselves)
{
    std::vector<std::string> lines = Lines(HelpOn(80, {"list", "--help"}));
    size_t nAt = 0;
    while (nAt < lines.size() && lines[nAt].rfind("  --wide", 0) != 0)
        ++nAt;
    ASSERT_LT(nAt + 1, lines.size());
    EXPECT_EQ(lines[nAt].find_first_not_of(' ', std::strlen("  --wide")), 30u) << lines[nAt];
    EXPECT_EQ(lines[nAt + 1].find_first_not_of(' '), 30u) << lines[nAt + 1];
    // At 40 columns the descriptions start further left.
    std::vector<std::string> narrow = Lines(HelpOn(40, {"list", "--help"}));
    for (const std::string& line : narrow) {
        if (line.rfind("  --wide", 0) == 0) {
            EXPECT_EQ(line.find_first_not_of(' ', std::strlen("  --wide")), 15u) << line;
        }
    }
}

// Help to a pipe or a file is as it stands, whatever COLUMNS says: help2man
// and the pinned texts read it so.
TEST(WrappedHelp, PipedHelpIgnoresColumns)
{
    for (const std::vector<std::string>& args : HelpRuns())
        EXPECT_EQ(HelpOn(-1, args, {{"COLUMNS", "40"}}), HelpOn(-1, args)) << args[0];
    // and on a terminal COLUMNS is the width
    EXPECT_EQ(HelpOn(200, {"--help-all"}, {{"COLUMNS", "40"}}), HelpOn(40, {"--help-all"}));
}

}  // namespace
