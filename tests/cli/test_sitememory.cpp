// watch --db and history: the site's memory across runs, what it refuses,
// and that neither a killed watcher nor a full disk loses what was kept.
#include "fakesegment.h"
#include "sitememory.h"
#include "testfiles.h"
#include "watchmemory.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <sqlite3.h>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

using kestrova::cli::CSiteMemory;
using kestrova::cli::CWatchMemory;
using kestrova::cli::StoredEvent;
using kestrova::cli::WATCH_APPEARED;
using kestrova::cli::WATCH_CHANGED;
using kestrova::cli::FieldChange;
using kestrova::cli::WatchEvent;
using kestrova::cli::CWatchTracker;

namespace {

// Each run its own files: two runs of the tests at once (two trees) must
// not share a database, nor take each other's watcher lock.
std::string FreshDb(const std::string& name)
{
    std::string path = TestFolder() + name;
    // The empty suffix is the database itself; -wal and -shm are the files SQLite keeps beside it,
    // and .lock is the watcher's. Leftovers from an earlier run would mix old state into a new
    // database. Removing a file that is not there fails without harm.
    for (const char* suffix : {"", "-wal", "-shm", ".lock"})
        std::remove((path + suffix).c_str());
    return path;
}

// A file that cannot be opened gives an empty string, which lets a caller add the -wal file
// whether or not it exists. Binary mode keeps the bytes exact for comparing before and after.
std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Callers put spaces around an event word, so that " back " matches the event and not the same
// letters inside a longer word.
int Count(const std::string& text, const std::string& word)
{
    int n = 0;
    for (size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1))
        ++n;
    return n;
}

// Runs watch on the segment until the output satisfies done (or a generous
// bound of rounds of asking has passed).
std::string Watch(CFakeSegment& segment, const std::string& db, const std::function<bool(const std::string&)>& done,
                  int* pExit = nullptr, std::string* pErr = nullptr)
{
    FakeRun run(segment);
    long nAsked = 0;
    // The run asks this whether to end. The count of calls is the way out when the expected output
    // never comes: the watch then stops, and the caller's own checks on the text fail instead of
    // the test hanging.
    run.env.stop = [&]() { return ++nAsked > 2000000 || done(run.out.str()); };
    // With a round every 100ms and 300ms of silence allowed, a missing camera goes offline after a
    // few rounds.
    int nExit = run.Run({"watch", "--db", db, "--interval", "100ms", "--offline-after", "300ms"});
    // Both results are optional; a caller that only wants the output leaves the pointers null.
    if (pExit != nullptr)
        *pExit = nExit;
    if (pErr != nullptr)
        *pErr = run.err.str();
    return run.out.str();
}

std::vector<nlohmann::json> History(CFakeSegment& segment, const std::vector<std::string>& args)
{
    FakeRun run(segment);
    std::vector<std::string> all = {"history", "--format", "jsonl"};
    all.insert(all.end(), args.begin(), args.end());
    // EXPECT and not ASSERT: an ASSERT returns without a value, which does not compile in a
    // function that returns one.
    EXPECT_EQ(run.Run(all), 0) << run.err.str();
    std::vector<nlohmann::json> events;
    // Each line must be a JSON object of its own. A line that does not parse throws, and the
    // exception fails the test.
    for (const std::string& line : Lines(run.out.str()))
        events.push_back(nlohmann::json::parse(line));
    return events;
}

}  // namespace

TEST(SiteMemory, ARestartedWatcherReportsOnlyWhatChangedWhileItWasStopped)
{
    // The one database all three watch runs share; what a later run knows of the cameras can only
    // come from here.
    const std::string db = FreshDb("site-restart.db");
    SimSegment first = TestSegment(4);
    {
        CFakeSegment segment(first, SimBehaviour());
        std::string out = Watch(segment, db, [](const std::string& o) { return Count(o, " appeared ") == 4; });
        ASSERT_EQ(Count(out, " appeared "), 4) << out;
    }

    // While nobody watched: camera 1 was renamed, camera 3 went away.
    SimSegment second = first;
    std::strcpy(second.cameras[1].record.cameraName, "Renamed gate");
    // Read before the erase below, after which index 3 no longer exists.
    const std::string gone = MacText(second.cameras[3].record.mac);
    second.cameras.erase(second.cameras.begin() + 3);
    {
        CFakeSegment segment(second, SimBehaviour());
        // Waits for both events, as the rename and the silence need not be noticed in the same
        // round.
        std::string out = Watch(segment, db, [](const std::string& o) {
            return Count(o, " changed ") >= 1 && Count(o, " offline ") >= 1;
        });
        // The cameras known from the first run must not be announced again; this is what shows
        // that the stored state was restored.
        EXPECT_EQ(Count(out, " appeared "), 0) << out;
        ASSERT_EQ(Count(out, " changed "), 1) << out;
        EXPECT_NE(out.find("->\"Renamed gate\""), std::string::npos) << out;
        ASSERT_EQ(Count(out, " offline "), 1) << out;
        EXPECT_NE(out.find(" offline " + gone), std::string::npos) << out;
    }

    // Camera 3 answers again: it is back, not new.
    {
        // This segment also has camera 1 under its old name again, so a second "changed" can come
        // before the watch stops.
        CFakeSegment segment(first, SimBehaviour());
        std::string out = Watch(segment, db, [](const std::string& o) { return Count(o, " back ") >= 1; });
        EXPECT_EQ(Count(out, " appeared "), 0) << out;
        EXPECT_NE(out.find(" back " + gone), std::string::npos) << out;
    }

    CFakeSegment segment(first, SimBehaviour());
    std::vector<nlohmann::json> all = History(segment, {"--db", db});
    // Four appeared, one changed, one offline and one back make 7. It is a lower bound because the
    // return of camera 1's old name may have added another.
    ASSERT_GE(all.size(), 7u);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(all[static_cast<size_t>(i)]["event"], "appeared");
    // The times are compared as text, which works because they are written with the largest unit
    // first. Equal neighbours are allowed, since one round can store several events.
    for (size_t i = 1; i < all.size(); ++i)
        EXPECT_LE(all[i - 1]["time"].get<std::string>(), all[i]["time"].get<std::string>());

    const std::string renamed = MacText(first.cameras[1].record.mac);
    std::vector<nlohmann::json> one = History(segment, {renamed, "--db", db});
    ASSERT_GE(one.size(), 2u);
    for (const nlohmann::json& event : one)
        EXPECT_EQ(event["mac"], renamed);
    EXPECT_EQ(one[0]["event"], "appeared");
    EXPECT_EQ(one[1]["event"], "changed");
    EXPECT_EQ(one[1]["before"]["name"], first.cameras[1].record.cameraName);
    EXPECT_EQ(one[1]["after"]["name"], "Renamed gate");

    std::vector<nlohmann::json> back = History(segment, {gone, "--db", db});
    // Exact here, as nothing else happened to this camera: it appeared, went offline and came
    // back.
    ASSERT_EQ(back.size(), 3u);
    EXPECT_EQ(back[1]["event"], "offline");
    EXPECT_EQ(back[2]["event"], "back");

    // A start after every stored event must give an empty list and still exit with 0, which
    // History checks. The 7d below reaches back past the whole test and must leave nothing out.
    EXPECT_TRUE(History(segment, {"--db", db, "--since", "2100-01-01"}).empty());
    EXPECT_EQ(History(segment, {"--db", db, "--since", "7d"}).size(), all.size());
}

TEST(SiteMemory, HistoryAsTableAndCsvAndItsRefusals)
{
    const std::string db = FreshDb("site-formats.db");
    SimSegment cameras = TestSegment(2);
    // A name with a leading equals sign, quotes and an escape byte. In the CSV each quote is first
    // escaped with a backslash and then doubled for the field, which gives the backslash and two
    // quotes looked for below.
    std::strcpy(cameras.cameras[0].record.cameraName, "=HYPERLINK(\"x\")\x1b[2J");
    CFakeSegment segment(cameras, SimBehaviour());
    Watch(segment, db, [](const std::string& o) { return Count(o, " appeared ") == 2; });

    FakeRun csv(segment);
    ASSERT_EQ(csv.Run({"history", "--db", db, "--format", "csv"}), 0) << csv.err.str();
    std::vector<std::string> lines = Lines(csv.out.str());
    // The header and one line for each of the two cameras, so the odd name does not break its row.
    ASSERT_EQ(lines.size(), 3u) << csv.out.str();
    EXPECT_EQ(lines[0], "time,event,mac,changes");
    // CSV on a pipe keeps every byte, as list's does; a table never does.
    EXPECT_NE(csv.out.str().find("HYPERLINK(\\\"\"x\\\"\")\x1b[2J"), std::string::npos) << csv.out.str();
    FakeRun table(segment);
    ASSERT_EQ(table.Run({"history", "--db", db}), 0);
    EXPECT_EQ(table.out.str().find('\x1b'), std::string::npos) << table.out.str();
    // The table shows the escape byte as the four characters \x1b in place of the byte itself, so
    // it cannot steer a terminal.
    EXPECT_NE(table.out.str().find("\\x1b"), std::string::npos) << table.out.str();

    struct Refusal {
        std::vector<std::string> args;
        int nExit;
        const char* pszMessage;
    };
    // Arguments that make no sense exit with 2. A well-formed command whose database does not
    // exist exits with 1, and the message has to name the file.
    for (const Refusal& c : std::vector<Refusal>{
             {{"history", "--db", db, "--since", "yesterday"}, 2, "--since: not a time"},
             {{"history", "not-a-mac", "--db", db}, 2, "not a MAC address"},
             {{"history", "--db", db, "--format", "xml"}, 2, "--format must be"},
             {{"history", "--db", TestFolder() + "no-such.db"}, 1, "no-such.db"},
             {{"history"}, 2, "--db"},
         }) {
        FakeRun run(segment);
        EXPECT_EQ(run.Run(c.args), c.nExit) << c.args.back() << ": " << run.err.str();
        EXPECT_NE(run.err.str().find(c.pszMessage), std::string::npos) << run.err.str();
    }
}

TEST(SiteMemory, AFileThatIsNotItsDatabaseIsRefusedAndLeftAsItIs)
{
    const std::string text = TempFile("site-not-ours.txt", "camera list, do not lose\n");
    const std::string other = FreshDb("site-other-app.db");
    const std::string newer = FreshDb("site-newer.db");
    {
        // A sound SQLite file with somebody else's table in it: being able to open it is not
        // enough to take it as a watch database.
        sqlite3* p = nullptr;
        ASSERT_EQ(sqlite3_open(other.c_str(), &p), SQLITE_OK);
        sqlite3_exec(p, "CREATE TABLE invoices(n INTEGER); INSERT INTO invoices VALUES(1);", nullptr, nullptr, nullptr);
        sqlite3_close(p);
        // A real watch database, made by the code under test. The object goes out of scope at the
        // end of the block, before plain SQLite changes the file.
        CSiteMemory ours;
        std::string error;
        ASSERT_TRUE(ours.OpenForWatch(newer, &error)) << error;
    }
    {
        sqlite3* p = nullptr;
        ASSERT_EQ(sqlite3_open(newer.c_str(), &p), SQLITE_OK);
        // SQLite keeps user_version in the file for the application's own use. Raising it to 9
        // makes the file look like one with a later schema.
        sqlite3_exec(p, "PRAGMA user_version=9", nullptr, nullptr, nullptr);
        sqlite3_close(p);
    }
    struct Case {
        std::string path;
        const char* pszMessage;
    };
    for (const Case& c : std::vector<Case>{{text, "not a kestrova-cli watch database"},
                                           {other, "not a kestrova-cli watch database"},
                                           {newer, "written by a newer kestrova-cli (schema 9"}}) {
        // Taken before any command touches the file. The comparison below then covers every byte,
        // so a changed header would be noticed as well.
        const std::string before = ReadAll(c.path);
        CFakeSegment segment(TestSegment(2), SimBehaviour());
        int nExit = 0;
        std::string err;
        // This stop condition is true from the start, so a watch that wrongly accepted the file
        // would end at once and fail on the exit status.
        Watch(segment, c.path, [](const std::string&) { return true; }, &nExit, &err);
        EXPECT_EQ(nExit, 1) << c.path;
        EXPECT_NE(err.find(c.pszMessage), std::string::npos) << err;
        EXPECT_NE(err.find(c.path), std::string::npos) << err;
        EXPECT_EQ(segment.Sent().size(), 0u) << "nothing is sent";
        EXPECT_EQ(ReadAll(c.path), before) << c.path << " was changed";
        FakeRun history(segment);
        // Reading refuses the same files with the same message, not just watching.
        EXPECT_EQ(history.Run({"history", "--db", c.path}), 1);
        EXPECT_NE(history.err.str().find(c.pszMessage), std::string::npos) << history.err.str();
    }
}

TEST(SiteMemory, ASecondWatcherIsRefusedNamingTheFirst)
{
    const std::string db = FreshDb("site-two.db");
    // Kept open through the whole test. The second watch runs in this same process, so the lock
    // must refuse it there too, and the PID it names is the test's own.
    CSiteMemory first;
    std::string error;
    ASSERT_TRUE(first.OpenForWatch(db, &error)) << error;

    CFakeSegment segment(TestSegment(2), SimBehaviour());
    int nExit = 0;
    std::string err;
    Watch(segment, db, [](const std::string&) { return true; }, &nExit, &err);
    EXPECT_EQ(nExit, 1);
    EXPECT_NE(err.find("another watcher is keeping this database (PID " + std::to_string(getpid()) + ")"),
              std::string::npos)
        << err;
    EXPECT_EQ(segment.Sent().size(), 0u);
    // Reading its history while it watches is fine.
    FakeRun history(segment);
    // The first watcher still holds the database at this point, so reading must not need its lock.
    EXPECT_EQ(history.Run({"history", "--db", db}), 0) << history.err.str();
}

TEST(SiteMemory, AFullDiskIsSaidOnceAndNothingIsLostWhenThereIsRoomAgain)
{
    const std::string db = FreshDb("site-full.db");
    CWatchMemory memory;
    std::string error;
    ASSERT_TRUE(memory.Open(db, &error)) << error;
    CWatchTracker tracker(1000);
    ASSERT_TRUE(memory.Restore(&tracker, 0, &error)) << error;

    // Set after Open and Restore, so the database can still be created. Eight pages are too few
    // for a round of 100 events, which makes the store behave as on a full disk.
    memory.Store().LimitPagesForTest(8);
    SimSegment cameras = TestSegment(300);
    std::vector<std::string> messages;
    int nResumed = 0;
    for (int round = 0; round < 3; ++round) {
        for (size_t i = 0; i < 100; ++i) {
            WatchEvent event;
            event.kind = WATCH_APPEARED;
            // Round 2 with i = 99 reaches index 299, so the three rounds give 300 different
            // cameras, each reported once.
            event.camera = cameras.cameras[static_cast<size_t>(round) * 100 + i].record;
            memory.OnEvent(event, 1000 + round);
        }
        bool bResumed = false;
        // Cleared before each round, or the first round's message would be collected again in the
        // later ones.
        error.clear();
        // Every round reports failure, but only the first may fill in a message.
        EXPECT_FALSE(memory.EndRound(&error, &bResumed));
        if (!error.empty())
            messages.push_back(error);
        nResumed += bResumed ? 1 : 0;
    }
    ASSERT_EQ(messages.size(), 1u) << "said once";
    EXPECT_NE(messages[0].find(db), std::string::npos) << messages[0];
    EXPECT_NE(messages[0].find("full"), std::string::npos) << messages[0];
    EXPECT_EQ(nResumed, 0);

    memory.Store().LimitPagesForTest(1 << 30);
    bool bResumed = false;
    // No event is added before this call: the round only has to write what the three failed ones
    // left waiting.
    EXPECT_TRUE(memory.EndRound(&error, &bResumed));
    EXPECT_TRUE(bResumed);

    CSiteMemory reader;
    ASSERT_TRUE(reader.OpenForReading(db, &error)) << error;
    std::vector<StoredEvent> events;
    ASSERT_TRUE(reader.ReadEvents(0, 0, &events, &error)) << error;
    // All 3 rounds of 100, with none dropped and none stored twice.
    EXPECT_EQ(events.size(), 300u);
    EXPECT_EQ(reader.LoadCameras(&error).size(), 300u);
}

TEST(SiteMemory, NoPasswordReachesTheFile)
{
    const std::string db = FreshDb("site-secret.db");
    {
        CWatchMemory memory;
        std::string error;
        ASSERT_TRUE(memory.Open(db, &error)) << error;
        WatchEvent event;
        event.kind = WATCH_APPEARED;
        event.camera = TestSegment(1).cameras[0].record;
        // The user name is the control: it has to be found in the file, so that not finding the
        // password means something.
        std::strcpy(event.camera.userName, "pppoe-user");
        std::strcpy(event.camera.password, "Zq9-secret-Xw");
        memory.OnEvent(event, 5000);
        bool bResumed = false;
        ASSERT_TRUE(memory.EndRound(&error, &bResumed)) << error;
        ASSERT_TRUE(memory.Close(&error)) << error;
    }
    // SQLite may hold committed pages in the -wal file before they reach the main one, so both are
    // searched.
    std::string bytes = ReadAll(db) + ReadAll(db + "-wal");
    EXPECT_NE(bytes.find("pppoe-user"), std::string::npos) << "the check reads the file's bytes";
    EXPECT_EQ(bytes.find("Zq9-secret-Xw"), std::string::npos);
}

// A watcher killed at any moment leaves a database that opens, passes
// SQLite's own check and holds every round it had committed.
TEST(SiteMemory, AKilledWatcherLeavesEveryCommittedRound)
{
    // A fixed seed gives the same choices on every run. The exact moment of the kill still varies
    // with the machine.
    std::mt19937 random(20261219);
    SimSegment cameras = TestSegment(50);
    for (int attempt = 0; attempt < 25; ++attempt) {
        const std::string db = FreshDb("site-killed.db");
        int pipeFds[2];
        // Made before the fork so that both processes share it; it is how the child tells which
        // rounds are committed.
        ASSERT_EQ(pipe(pipeFds), 0);
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            close(pipeFds[0]);
            CWatchMemory memory;
            std::string error;
            // The child leaves with _exit, which skips the exit handlers and buffered output
            // copied from the test process. The codes 3, 4 and 5 tell a failed open, a failed
            // round and a failed write apart.
            if (!memory.Open(db, &error))
                _exit(3);
            for (int round = 1;; ++round) {
                for (const SimCamera& camera : cameras.cameras) {
                    WatchEvent event;
                    event.kind = round == 1 ? WATCH_APPEARED : WATCH_CHANGED;
                    event.camera = camera.record;
                    // The port carries the round's number, so the stored camera later shows which
                    // round was the last to reach it.
                    event.camera.port1 = round;
                    if (round > 1)
                        event.changes.push_back(FieldChange{"port", std::to_string(round - 1), std::to_string(round)});
                    memory.OnEvent(event, round);
                }
                bool bResumed = false;
                if (!memory.EndRound(&error, &bResumed))
                    _exit(4);
                // Told only once the round is committed.
                if (write(pipeFds[1], &round, sizeof(round)) != sizeof(round))
                    _exit(5);
            }
        }
        // The parent must give up its own write end. While it stayed open, the last read loop
        // would wait forever and never see the end of the pipe.
        close(pipeFds[1]);
        // Let it commit a random number of rounds, then kill it at a random
        // moment of the next one.
        int nWanted = 1 + static_cast<int>(random() % 4);
        int nCommitted = 0;
        while (nCommitted < nWanted) {
            int round = 0;
            pollfd fd{pipeFds[0], POLLIN, 0};
            // Waits up to a minute, so a stuck child fails the test and does not hang it.
            ASSERT_EQ(poll(&fd, 1, 60000), 1) << "the writer stopped writing";
            ASSERT_EQ(read(pipeFds[0], &round, sizeof(round)), static_cast<ssize_t>(sizeof(round)));
            nCommitted = round;
        }
        // Up to 2999 microseconds, so the kill can fall before, during or after a commit.
        usleep(static_cast<useconds_t>(random() % 3000));
        // SIGKILL cannot be caught, so no destructor or handler gets to tidy the database.
        kill(child, SIGKILL);
        int status = 0;
        // Returns once the child is gone, so nothing else is writing when the file is opened
        // below.
        waitpid(child, &status, 0);
        // A child that ended by itself was not killed at work; the exit code then says which step
        // failed.
        ASSERT_TRUE(WIFSIGNALED(status)) << "exit " << WEXITSTATUS(status);
        int round = 0;
        // Collects the rounds reported between the last read and the kill. With every write end
        // closed, read returns 0 at the end and the loop stops.
        while (read(pipeFds[0], &round, sizeof(round)) == static_cast<ssize_t>(sizeof(round)))
            nCommitted = round;
        close(pipeFds[0]);

        sqlite3* p = nullptr;
        ASSERT_EQ(sqlite3_open(db.c_str(), &p), SQLITE_OK);
        sqlite3_stmt* check = nullptr;
        // On a sound database this check gives the single row "ok"; otherwise the rows describe
        // what is wrong.
        ASSERT_EQ(sqlite3_prepare_v2(p, "PRAGMA integrity_check", -1, &check, nullptr), SQLITE_OK);
        ASSERT_EQ(sqlite3_step(check), SQLITE_ROW);
        EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(check, 0)), "ok");
        sqlite3_finalize(check);
        sqlite3_close(p);

        CSiteMemory reader;
        std::string error;
        ASSERT_TRUE(reader.OpenForReading(db, &error)) << error;
        std::vector<StoredEvent> events;
        ASSERT_TRUE(reader.ReadEvents(0, 0, &events, &error)) << error;
        // Whole rounds only: the committed ones, perhaps the one it was in.
        ASSERT_EQ(events.size() % cameras.cameras.size(), 0u);
        int nRounds = static_cast<int>(events.size() / cameras.cameras.size());
        // The child can die after a commit but before telling of it, so one extra round is right.
        // Told of 3, the file may hold 150 or 200 events, but never 100.
        EXPECT_TRUE(nRounds == nCommitted || nRounds == nCommitted + 1) << nRounds << " vs " << nCommitted;
        // Events and camera records must belong to the same commit: with 150 events every camera
        // has port 3.
        for (const kestrova::cli::KnownCamera& camera : reader.LoadCameras(&error))
            EXPECT_EQ(camera.record.port1, nRounds);
        // And a new watcher takes it over.
        CWatchMemory next;
        // The dead watcher had no chance to release its lock, and that must not keep the next one
        // out.
        EXPECT_TRUE(next.Open(db, &error)) << error;
    }
}

TEST(SiteMemory, SinceTakesTimeWordsAndUtcDates)
{
    const long long now = 1766150000000LL;  // 2025-12-19T13:13:20Z
    struct Case {
        const char* pszText;
        bool bOk;
        long long since;
    };
    // Spans are taken off now: 2h is 7200000 ms. Dates stand on their own and may lie after now,
    // as those in 2026 do. Refused are month 13, hour 25, text left over after a date, an empty
    // text and a unit without a number.
    for (const Case& c : std::vector<Case>{
             {"2h", true, now - 7200000},
             {"90s", true, now - 90000},
             {"15m", true, now - 900000},
             {"7d", true, now - 7 * 86400000LL},
             {"2w", true, now - 14 * 86400000LL},
             {"2026-12-19", true, 1797638400000LL},
             {"2026-12-19T13:00", true, 1797638400000LL + 13 * 3600000LL},
             {"2026-12-19T13:00:05Z", true, 1797638400000LL + 13 * 3600000LL + 5000},
             {"yesterday", false, 0},
             {"2026-13-01", false, 0},
             {"2026-12-19T25:00", false, 0},
             {"2026-12-19X", false, 0},
             {"", false, 0},
             {"d", false, 0},
         }) {
        long long since = 0;
        EXPECT_EQ(kestrova::cli::ParseSince(c.pszText, now, &since), c.bOk) << c.pszText;
        // After a refusal only the return value counts; what is left in since is not checked.
        if (c.bOk) {
            EXPECT_EQ(since, c.since) << c.pszText;
        }
    }
}

// Under systemd every event line carries the priority the journal files it
// under: a camera gone is a warning, one appearing is news.
TEST(SiteMemory, JournalLinesCarryTheirPriority)
{
    SimSegment cameras = TestSegment(2);
    // Copied from the full segment, then cut by its last camera: to the second run on the same
    // database, that camera has gone silent.
    SimSegment fewer = cameras;
    fewer.cameras.pop_back();
    const std::string db = FreshDb("site-journal.db");
    {
        CFakeSegment segment(cameras, SimBehaviour());
        FakeRun run(segment);
        run.env.bOutJournal = true;
        run.env.stop = [&]() { return Count(run.out.str(), " appeared ") == 2; };
        ASSERT_EQ(run.Run({"watch", "--db", db, "--interval", "100ms"}), 0) << run.err.str();
        // Searching back from position 0 can only match at the start, so this tests a prefix
        // without reading the rest of the line.
        for (const std::string& line : Lines(run.out.str()))
            EXPECT_EQ(line.rfind("<6>", 0), 0u) << line;
    }
    CFakeSegment segment(fewer, SimBehaviour());
    FakeRun run(segment);
    run.env.bOutJournal = true;
    run.env.stop = [&]() { return Count(run.out.str(), " offline ") == 1; };
    ASSERT_EQ(run.Run({"watch", "--db", db, "--interval", "100ms", "--offline-after", "300ms"}), 0) << run.err.str();
    std::vector<std::string> lines = Lines(run.out.str());
    // The camera that still answers is known from the database and must add no line, which leaves
    // only the offline one.
    ASSERT_EQ(lines.size(), 1u) << run.out.str();
    EXPECT_EQ(lines[0].rfind("<4>", 0), 0u) << lines[0];
    // Without the journal, no prefix.
    FakeRun plain(segment);
    // Ends at the first output. This run has no --db, so it remembers nothing and reports the
    // camera it finds.
    plain.env.stop = [&]() { return !plain.out.str().empty(); };
    plain.Run({"watch", "--interval", "100ms"});
    // The line begins directly with its time, and so with the 20 of the year.
    EXPECT_EQ(plain.out.str().rfind("20", 0), 0u) << plain.out.str();
}
