// What `watch --db` remembers of a segment across runs: every camera seen
// (its last values, first and last seen, whether it was offline) and every
// event, in an SQLite database. One watcher writes a database at a time;
// `history` reads it while a watcher runs. Secrets are never stored: the
// PPPoE password of a camera's record is not a column.
#pragma once

#include "records.h"

#include <cstdint>
#include <string>
#include <vector>

struct sqlite3;

namespace kestrova::cli {

// One camera as the database last knew it.
struct KnownCamera {
    CameraRecord record{};  // mac, addresses, ports, wifi, status, name, user
    long long firstSeenMs = 0;  // Unix time, milliseconds
    long long lastSeenMs = 0;
    bool bOffline = false;
};

struct StoredChange {
    std::string field;
    std::string before;  // the field's text as `list` shows it, exact bytes
    std::string after;
    bool bHasBefore = false;
    bool bHasAfter = false;
};

struct StoredEvent {
    long long timeMs = 0;  // Unix time, milliseconds
    uint64_t mac = 0;      // CameraMacKey
    std::string kind;      // appeared, changed, offline, back, conflict, conflict-ended, ...
    std::string detail;    // key=value words that are not a field's change (silent_ms=..., ip=... macs=...)
    std::vector<StoredChange> changes;
};

class CSiteMemory {
public:
    CSiteMemory() = default;
    ~CSiteMemory();
    CSiteMemory(const CSiteMemory&) = delete;
    CSiteMemory& operator=(const CSiteMemory&) = delete;

    // For the one watcher: opens or creates the database, takes its lock
    // (a second watcher is refused, naming the first one's PID) and checks
    // that the file is this program's database of a schema it knows. False
    // with a message otherwise; a file that is not ours is never written.
    bool OpenForWatch(const std::string& path, std::string* pError);
    // For `history`: reads only; never creates, never locks out a watcher.
    bool OpenForReading(const std::string& path, std::string* pError);

    std::vector<KnownCamera> LoadCameras(std::string* pError);

    // One discovery round's writes, committed together: a watcher killed at
    // any moment leaves every earlier round whole.
    void SaveCamera(const KnownCamera& camera);
    void AddEvent(const StoredEvent& event);
    bool HasPending() const { return !m_cameras.empty() || !m_events.empty(); }
    // Writes what is pending in one transaction; false with the reason (the
    // file named) when it could not, what was pending then stays pending.
    bool Commit(std::string* pError);

    // Events oldest first: of one camera (mac != 0) or all, from sinceMs on.
    bool ReadEvents(uint64_t mac, long long sinceMs, std::vector<StoredEvent>* pEvents, std::string* pError);

    // Tests: caps the file at this many pages, as a full disk would.
    void LimitPagesForTest(int nPages);

private:
    bool Open(const std::string& path, bool bWrite, std::string* pError);
    bool CheckSchema(bool bWrite, std::string* pError);
    bool Exec(const char* pszSql, std::string* pError);
    std::string Reason() const;

    sqlite3* m_pDb = nullptr;
    std::string m_path;
    int m_lockFd = -1;
    std::vector<KnownCamera> m_cameras;
    std::vector<StoredEvent> m_events;
};

// The current time as the database keeps it.
long long UnixNowMs();
// "2026-12-19T13:29:16Z" (UTC, whole seconds).
std::string UtcTimeText(long long timeMs);
// A --since value: a time back from nowMs in the command line's time words
// (90s, 15m, 2h, 7d), or a date or time in UTC ("2026-12-19",
// "2026-12-19T13:00", "2026-12-19T13:00:05Z"). False when it is neither.
bool ParseSince(const std::string& text, long long nowMs, long long* pSinceMs);

}  // namespace kestrova::cli
