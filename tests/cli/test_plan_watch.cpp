// The plan reader and the watch tracker, on their own.
#include "planfile.h"
#include "recordoutput.h"
#include "recordtexts.h"
#include "watchtracker.h"

#include "segmentgenerator.h"

#include <gtest/gtest.h>

#include <cstring>
#include <sstream>

// The engine's names this file uses.
using kestrova::cli::WATCH_APPEARED;
using kestrova::cli::WATCH_CHANGED;
using kestrova::cli::WATCH_OFFLINE;
using kestrova::cli::WATCH_BACK;
using kestrova::cli::FieldChange;
using kestrova::cli::WatchEvent;
using kestrova::cli::CWatchTracker;
using kestrova::cli::WatchEventText;
using kestrova::cli::WatchEventJson;
using kestrova::cli::PlanLine;
using kestrova::cli::PlanError;
using kestrova::cli::ReadPlan;
using kestrova::cli::FormatPlanError;

namespace {

TEST(PlanFile, ReadsHeaderOrderQuotesEmptyCellsAndComments)
{
    std::vector<PlanLine> lines;
    std::vector<PlanError> errors;
    // The text starts with the UTF-8 byte order mark that spreadsheets write, which must not
    // become part of the first column's name. Column names are matched without regard to case.
    ASSERT_TRUE(ReadPlan("\xEF\xBB\xBF" "MAC,Name,Port,IP\r\n"
                         "# site A\r\n"
                         "\r\n"
                         "02:4b:00:00:00:01,\"Door \"\"A\"\", west\",81,10.0.0.5\r\n"
                         "02-4B-00-00-00-02,,,\r\n",
                         &lines, &errors))
        << (errors.empty() ? "" : FormatPlanError("p", errors[0]));
    ASSERT_EQ(lines.size(), 2u);
    // Comments and blank lines give no plan line but still count: header 1, comment 2, blank 3,
    // camera 4. An error thus points at the line an editor shows.
    EXPECT_EQ(lines[0].nLine, 4);
    EXPECT_EQ(FormatMacColons(lines[0].mac), "02:4B:00:00:00:01");
    // A doubled quote inside a quoted cell stands for one quote, and a comma there does not end
    // the cell.
    EXPECT_EQ(lines[0].change.name, "Door \"A\", west");
    EXPECT_EQ(lines[0].change.port, 81);
    EXPECT_TRUE(lines[0].change.hasIp);
    EXPECT_FALSE(lines[0].change.hasMask);
    // An empty cell means "leave as it is", so its flag stays false. It does not mean an empty
    // name or port 0.
    EXPECT_FALSE(lines[1].change.hasIp || lines[1].change.hasName || lines[1].change.hasPort);
    EXPECT_EQ(lines[1].change.addressMode, 0);
}

TEST(PlanFile, HeaderInAnyOrderWithTheListingsOwnColumnsPassedOver)
{
    std::vector<PlanLine> lines;
    std::vector<PlanError> errors;
    // The reader does not judge status, conflict and wifi: even "anything" passes as a status.
    // Comparing them with the camera takes a discovery, which this function does not have. The
    // second row also shows a MAC without separators.
    ASSERT_TRUE(ReadPlan("Status,IP,conflict,Wifi,MAC,port\n"
                         "Ethernet_Static,10.0.0.5,02:4B:00:00:00:09 02:4B:00:00:00:08,YES,02:4b:00:00:00:01,81\n"
                         "anything,,,NO,024b00000002,\n",
                         &lines, &errors))
        << (errors.empty() ? "" : FormatPlanError("p", errors[0]));
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(FormatMacColons(lines[0].mac), "02:4B:00:00:00:01");
    EXPECT_EQ(FormatIPv4(lines[0].change.ip), "10.0.0.5");
    EXPECT_EQ(lines[0].change.port, 81);
    // Columns the header does not name leave their flags unset, and the status cell does not turn
    // into an address mode.
    EXPECT_FALSE(lines[0].change.hasName || lines[0].change.hasMask || lines[0].change.addressMode != 0);
    EXPECT_EQ(FormatMacColons(lines[1].mac), "02:4B:00:00:00:02");
    EXPECT_FALSE(lines[1].change.hasIp || lines[1].change.hasPort);
}

// Every column a listing prints is read or passed over: none of them makes
// a listing a bad plan.
TEST(PlanFile, EveryColumnListPrintsIsTaken)
{
    // Taken from the listing's own table, so a column added there is tested here without an edit.
    // The conflict column is not in that table and is added by hand.
    std::vector<std::string> columns(CAMERA_FIELDS, CAMERA_FIELDS + CAMERA_FIELD_COUNT);
    columns.push_back("conflict");
    for (const std::string& column : columns) {
        // Every plan below already starts with mac, and naming a column twice is an error.
        if (column == "mac")
            continue;
        std::vector<PlanLine> lines;
        std::vector<PlanError> errors;
        // The cell is left empty, so this checks that the column's name is known and says nothing
        // about its values.
        EXPECT_TRUE(ReadPlan("mac," + column + "\n02:4b:00:00:00:01,\n", &lines, &errors))
            << column << ": " << (errors.empty() ? "" : FormatPlanError("p", errors[0]));
    }
}

// list --format csv, written to a file, read back as a plan: every camera's
// MAC, address, mask, gateway, name and port come back exactly, also a name
// with a comma, a quote, a line break or a formula's first character.
TEST(PlanFile, ListCsvReadsBackAsAPlan)
{
    SimSegment segment;
    GenerateSegment(6, 17, &segment);
    // Indexed by camera number below, so it needs at least as many names as the cameras generated
    // above.
    const char* const NAMES[] = {"Gate, north", "Say \"hi\"", "two\nlines", "=SUM(A1)", "-1", "Caméra Süd"};
    std::vector<CameraRecord> cameras;
    for (size_t i = 0; i < segment.cameras.size(); ++i) {
        CameraRecord camera = segment.cameras[i].record;
        // Clearing the field first removes the generated name and leaves the zero that ends the
        // new one, since memcpy copies none.
        std::memset(camera.cameraName, 0, sizeof(camera.cameraName));
        std::memcpy(camera.cameraName, NAMES[i], std::strlen(NAMES[i]));
        cameras.push_back(camera);
    }
    // One entry per camera, in the same order. Just the first is filled, so the conflict column is
    // read back both with a MAC and empty.
    std::vector<std::string> conflicts(cameras.size());
    conflicts[0] = FormatMacColons(cameras[1].mac);
    std::ostringstream csv;
    PrintCameras(csv, cameras, FORMAT_CSV, false, true, &conflicts);
    std::vector<PlanLine> lines;
    std::vector<PlanError> errors;
    ASSERT_TRUE(ReadPlan(csv.str(), &lines, &errors)) << FormatPlanError("p", errors[0]) << "\n" << csv.str();
    ASSERT_EQ(lines.size(), cameras.size());
    for (size_t i = 0; i < cameras.size(); ++i) {
        EXPECT_EQ(FormatMacColons(lines[i].mac), FormatMacColons(cameras[i].mac));
        EXPECT_EQ(FormatIPv4(lines[i].change.ip), FormatIPv4(cameras[i].ip));
        EXPECT_EQ(FormatIPv4(lines[i].change.mask), FormatIPv4(cameras[i].netMask));
        EXPECT_EQ(FormatIPv4(lines[i].change.gateway), FormatIPv4(cameras[i].gateway));
        // Compared with the original text, so whatever the CSV output adds to protect a name such
        // as =SUM(A1) has to be taken off again by the reader.
        EXPECT_EQ(lines[i].change.name, NAMES[i]);
        EXPECT_EQ(lines[i].change.port, cameras[i].port1);
    }
    EXPECT_EQ(lines[2].nLine, 4);
    EXPECT_EQ(lines[3].nLine, 6);  // the quoted line break counts as a line
}

struct PlanErrorCase {
    const char* pszText;
    int nLine;
    // Counted from 1; 0 stands for an error of the whole line, such as too many cells.
    int nColumn;
    // A part of the reason, looked for inside the full text.
    const char* pszReason;
};

class PlanErrors : public ::testing::TestWithParam<PlanErrorCase> {};

TEST_P(PlanErrors, NameLineColumnAndReason)
{
    const PlanErrorCase& c = GetParam();
    std::vector<PlanLine> lines;
    std::vector<PlanError> errors;
    EXPECT_FALSE(ReadPlan(c.pszText, &lines, &errors));
    // One bad line withholds the good ones too, so a caller cannot carry out half a plan.
    EXPECT_TRUE(lines.empty());
    ASSERT_FALSE(errors.empty());
    // One of the errors names the case's line, column and reason.
    bool bNamed = false;
    // Collects every error, so a failed case shows what was reported instead.
    std::string all;
    for (const PlanError& error : errors) {
        all += FormatPlanError("p", error) + "\n";
        // Line, column and reason must belong to the same error. Others may stand beside it: the
        // plan with both an unknown column and an open quote has more than one thing wrong.
        bNamed = bNamed || (error.nLine == c.nLine && error.nColumn == c.nColumn &&
                            error.reason.find(c.pszReason) != std::string::npos);
    }
    EXPECT_TRUE(bNamed) << all;
}

// Plans without a header use a fixed column order, with the name sixth and the port seventh. MACs
// are compared by value, so a different case or separator still counts as a repeat, and the
// message gives the line of the first use. The long name has 26 letters and 10 digits, 36 bytes
// against the 32 allowed.
INSTANTIATE_TEST_SUITE_P(
    Plan, PlanErrors,
    ::testing::Values(PlanErrorCase{"02:4b:00:00:00:01,10.0.0.1\nxx,10.0.0.2\n", 2, 1, "MAC address"},
                      PlanErrorCase{"02:4b:00:00:00:01,,,,,,0\n", 1, 7, "a port number from 1 to 65535"},
                      PlanErrorCase{"02:4b:00:00:00:01,,,,,\"unterminated\n", 1, 6, "not closed"},
                      PlanErrorCase{"02:4b:00:00:00:01,,,,,,,,,,,extra\n", 1, 0, "12 cells"},
                      PlanErrorCase{"mac,ip,colour\n", 1, 3, "unknown column"},
                      PlanErrorCase{"mac,colour\n02:4b:00:00:00:01,\"open\n", 2, 2, "not closed"},
                      PlanErrorCase{"ip,name\n", 1, 1, "MAC address"},
                      PlanErrorCase{"02:4b:00:00:00:01,,,,,,\n02:4B:00:00:00:01,,,,,,\n", 2, 1,
                                    "02:4B:00:00:00:01 is also planned on line 1"},
                      PlanErrorCase{"ip,mac\n10.0.0.1,02:4b:00:00:00:01\n10.0.0.2,024b.0000.0002\n"
                                    "10.0.0.3,02:4B:00:00:00:01\n",
                                    4, 2, "02:4B:00:00:00:01 is also planned on line 2"},
                      PlanErrorCase{"mac,status,colour\n", 1, 3, "unknown column"},
                      PlanErrorCase{"status,mac,ip,IP\n", 1, 4, "column named twice"},
                      PlanErrorCase{"02:4b:00:00:00:01,,,,,abcdefghijklmnopqrstuvwxyz0123456789,\n", 1, 6,
                                    "at most 32 bytes (36 were given)"}));

// Builds the segment anew on each call. Equal arguments give equal cameras, which the tracker
// tests rely on when they report the same camera again. The index must be from 0 to 2.
CameraRecord Camera(int i)
{
    SimSegment segment;
    GenerateSegment(3, 21, &segment);
    return segment.cameras[static_cast<size_t>(i)].record;
}

TEST(WatchTracker, ReportsAppearChangeAndSilenceOnceEach)
{
    // A camera counts as silent after 3000 units of time. The test passes every time in itself, so
    // nothing here waits for a clock.
    CWatchTracker tracker(3000);
    WatchEvent event;
    tracker.BeginRound();
    // OnReply returns true when there is something to tell and then fills the event; false means
    // the reply brought no news.
    ASSERT_TRUE(tracker.OnReply(Camera(0), 0, &event));
    EXPECT_EQ(event.kind, WATCH_APPEARED);
    ASSERT_TRUE(tracker.OnReply(Camera(1), 10, &event));

    // The same values again: nothing to say.
    tracker.BeginRound();
    EXPECT_FALSE(tracker.OnReply(Camera(0), 1000, &event));
    CameraRecord moved = Camera(1);
    // Flipping a bit makes the address differ whatever value was generated.
    moved.ip[3] ^= 0x80;
    moved.port1 = 8123;
    ASSERT_TRUE(tracker.OnReply(moved, 1000, &event));
    EXPECT_EQ(event.kind, WATCH_CHANGED);
    // Two changed fields make one event, with the address listed before the port.
    ASSERT_EQ(event.changes.size(), 2u);
    EXPECT_EQ(event.changes[0].field, "ip");
    EXPECT_EQ(event.changes[1].field, "port");
    EXPECT_EQ(event.changes[1].to, "8123");
    // A second address in the same round is not a change back and forth.
    EXPECT_FALSE(tracker.OnReply(Camera(1), 1001, &event));

    // Both cameras were last heard at about 1000, so at 3999 neither has been silent for 3000.
    EXPECT_TRUE(tracker.CheckSilent(3999).empty());
    tracker.BeginRound();
    EXPECT_FALSE(tracker.OnReply(Camera(0), 3500, &event));
    // Camera 0 answered at 3500, 501 earlier. Camera 1 was last heard at about 1000 and has passed
    // the limit.
    std::vector<WatchEvent> silent = tracker.CheckSilent(4001);
    ASSERT_EQ(silent.size(), 1u);
    EXPECT_EQ(silent[0].kind, WATCH_OFFLINE);
    EXPECT_EQ(std::memcmp(silent[0].camera.mac, moved.mac, 6), 0);
    EXPECT_TRUE(tracker.CheckSilent(9000).size() == 1u);  // camera 0 now, camera 1 not again

    tracker.BeginRound();
    // The values match those reported before the silence, so the return carries no changes. It
    // also shows that the second address heard in the earlier round did not replace the stored
    // one.
    ASSERT_TRUE(tracker.OnReply(moved, 9500, &event));
    EXPECT_EQ(event.kind, WATCH_BACK);
    EXPECT_TRUE(event.changes.empty());
}

TEST(WatchTracker, LinesAndJsonNameTheEvent)
{
    WatchEvent event;
    event.kind = WATCH_CHANGED;
    event.camera = Camera(2);
    event.changes.push_back(FieldChange{"name", "Old name", "New"});
    std::string line = WatchEventText(event, "T");
    // The time text goes in as given. A value with a space is quoted and a plain one is not, so
    // the parts of the line stay apart.
    EXPECT_EQ(line, "T changed " + FormatMacColons(event.camera.mac) + " name=\"Old name\"->New");
    std::string json = WatchEventJson(event, "T");
    EXPECT_NE(json.find("\"event\":\"changed\""), std::string::npos) << json;
    EXPECT_NE(json.find("\"changes\":{\"name\":{\"from\":\"Old name\",\"to\":\"New\"}}"), std::string::npos) << json;
}

// watch's JSON gives wifi as list does: a boolean, not "YES".
TEST(WatchTracker, JsonGivesWifiAsABoolean)
{
    WatchEvent event;
    event.kind = WATCH_APPEARED;
    event.camera = Camera(1);
    // Set by hand both ways, so the result does not depend on what was generated.
    event.camera.wifiCapability = 1;
    EXPECT_NE(WatchEventJson(event, "T").find("\"wifi\":true"), std::string::npos) << WatchEventJson(event, "T");
    event.camera.wifiCapability = 0;
    EXPECT_NE(WatchEventJson(event, "T").find("\"wifi\":false"), std::string::npos) << WatchEventJson(event, "T");
}

// What spreadsheets save that is no comma-separated UTF-8 gets a message that
// says what it is; a row of empty cells is no camera and is passed over.
TEST(PlanFile, SemicolonsAndUtf16AreNamedAndEmptyRowsArePassedOver)
{
    struct Case {
        const char* pszName;
        // A std::string and not a char pointer, because the UTF-16 texts contain zero bytes.
        std::string text;
        const char* pszReason;  // null: read, one camera
    };
    // The lengths are given because a plain literal would end at its first zero. Eight bytes make
    // four UTF-16 characters: m, a, c and a line break.
    const std::string utf16 = std::string("\xFF\xFE", 2) + std::string("m\0a\0c\0\n\0", 8);
    const Case cases[] = {
        {"semicolons", "mac;ip;name\n02:4b:00:00:00:01;10.0.0.5;A\n", "its cells are separated by \";\""},
        {"UTF-16 with its mark", utf16, "the plan is UTF-16 text"},
        {"UTF-16 without a mark", std::string("m\0a\0c\0", 6), "the plan is UTF-16 text"},
        {"empty rows", "mac,ip,name\n,,\n02:4b:00:00:00:01,10.0.0.5,A\n , ,\n,,\r\n", nullptr},
    };
    for (const Case& c : cases) {
        std::vector<PlanLine> lines;
        std::vector<PlanError> errors;
        bool bRead = ReadPlan(c.text, &lines, &errors);
        if (c.pszReason == nullptr) {
            EXPECT_TRUE(bRead) << c.pszName << ": " << (errors.empty() ? "" : FormatPlanError("p", errors[0]));
            // The rows of commas, also the one with spaces between them, give neither a line nor
            // an error for a missing MAC.
            EXPECT_EQ(lines.size(), 1u) << c.pszName;
            continue;
        }
        EXPECT_FALSE(bRead) << c.pszName;
        // One error for the whole text, not one for each row or cell that fails to parse. The
        // assertion also guards the read of errors[0].
        ASSERT_EQ(errors.size(), 1u) << c.pszName;
        EXPECT_NE(FormatPlanError("p.csv", errors[0]).find(std::string("p.csv, line 1: ") + c.pszReason),
                  std::string::npos)
            << c.pszName << ": " << FormatPlanError("p.csv", errors[0]);
    }
}

}  // namespace
