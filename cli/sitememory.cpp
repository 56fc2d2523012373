/*
 * Keeps cameras and their events in an SQLite file, with one writer at a time and readers beside
 * it. An object must be opened first, for watching or for reading; both go through Open and
 * CheckSchema, which decides whether the file may be used at all. SaveCamera and AddEvent only
 * collect rows in memory, and Commit writes the collected rows in one transaction and empties the
 * lists once that has succeeded. LoadCameras and ReadEvents read what is in the file, not what is
 * still waiting. Rows not committed when the object goes away are lost, since the destructor
 * writes nothing.
 */
#include "sitememory.h"

#include "fieldtext.h"
#include "hostaddress.h"
#include "macaddress.h"
#include "timeoption.h"

#include <sqlite3.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <map>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace kestrova::cli {

namespace {

// "KSTW" in the file's header: what tells our database from any other
// SQLite file, which is never written.
const int APPLICATION_ID = 0x4B535457;
// Kept in the file's user_version. A change to the tables needs a higher number here, so that a
// program knowing only the lower one refuses the file in CheckSchema.
const int SCHEMA_VERSION = 1;

// Both camera.mac and event.id are INTEGER PRIMARY KEY, so each is the row's own rowid: Commit
// relies on this for its upsert and for last_insert_rowid. A change row belongs to the event whose
// id it holds, and n keeps the order of the changes within that event. In before and after, NULL
// means no value, which is not the same as an empty one.
const char* const SCHEMA_SQL =
    "CREATE TABLE camera("
    " mac INTEGER PRIMARY KEY, ip INTEGER NOT NULL, mask INTEGER NOT NULL, gateway INTEGER NOT NULL,"
    " dns1 INTEGER NOT NULL, dns2 INTEGER NOT NULL, dns3 INTEGER NOT NULL,"
    " port1 INTEGER NOT NULL, port2 INTEGER NOT NULL, wifi INTEGER NOT NULL, status INTEGER NOT NULL,"
    " name BLOB NOT NULL, user BLOB NOT NULL,"
    " first_seen INTEGER NOT NULL, last_seen INTEGER NOT NULL, offline INTEGER NOT NULL);"
    "CREATE TABLE event("
    " id INTEGER PRIMARY KEY, time INTEGER NOT NULL, mac INTEGER NOT NULL, kind TEXT NOT NULL, detail TEXT);"
    "CREATE INDEX event_by_mac ON event(mac, time);"
    "CREATE INDEX event_by_time ON event(time);"
    "CREATE TABLE change("
    " event INTEGER NOT NULL, n INTEGER NOT NULL, field TEXT NOT NULL, before BLOB, after BLOB,"
    " PRIMARY KEY(event, n)) WITHOUT ROWID;";

// A column's address back into its bytes (a column holds 0 to 2^32 - 1).
void SetAddress(unsigned char* p, long long value)
{
    AddressBytes(static_cast<uint32_t>(value), p);
}

// A text column back into its record field.
void CopyText(char* pDest, size_t nSize, const void* pSource, int nBytes)
{
    // SQLite hands out a null pointer for a blob of no bytes, so an empty name arrives here as
    // null and counts as length 0.
    size_t nLength = pSource != nullptr && nBytes > 0 ? static_cast<size_t>(nBytes) : 0;
    PutFieldText(pDest, nSize, static_cast<const char*>(pSource), nLength);
}

// A prepared statement, finalised on every way out.
class CStatement {
public:
    // The statement must be gone before the connection is closed, as sqlite3_close refuses while
    // one is still open. Finalising a null statement does nothing, so a failed prepare needs no
    // special case.
    CStatement(sqlite3* pDb, const char* pszSql) { m_rc = sqlite3_prepare_v2(pDb, pszSql, -1, &m_p, nullptr); }
    ~CStatement() { sqlite3_finalize(m_p); }
    CStatement(const CStatement&) = delete;
    CStatement& operator=(const CStatement&) = delete;
    bool Ok() const { return m_rc == SQLITE_OK && m_p != nullptr; }
    sqlite3_stmt* operator*() const { return m_p; }

private:
    sqlite3_stmt* m_p = nullptr;
    int m_rc;
};

// SQLITE_TRANSIENT makes SQLite take its own copy, so a caller may pass a temporary string. An
// empty string is bound as a blob of no bytes, not as NULL, which the NOT NULL columns need.
void BindBlob(sqlite3_stmt* p, int n, const std::string& text)
{
    sqlite3_bind_blob(p, n, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
}

// NULL and an empty value both come back as an empty string; a caller that must tell them apart
// asks for the column's type, as ReadEvents does. The pointer is fetched before the size, the
// order SQLite asks for in case it converts the value.
std::string ColumnBytes(sqlite3_stmt* p, int n)
{
    const void* pData = sqlite3_column_blob(p, n);
    int nBytes = sqlite3_column_bytes(p, n);
    return pData != nullptr ? std::string(static_cast<const char*>(pData), static_cast<size_t>(nBytes)) : std::string();
}

}  // namespace

long long UnixNowMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// Milliseconds are cut off, not rounded: 1999 gives 1970-01-01T00:00:01Z. The text is empty when
// the time cannot be turned into a calendar date.
std::string UtcTimeText(long long timeMs)
{
    std::time_t seconds = static_cast<std::time_t>(timeMs / 1000);
    std::tm parts{};
    char text[32] = {};
    if (gmtime_r(&seconds, &parts) != nullptr)
        std::strftime(text, sizeof(text), "%Y-%m-%dT%H:%M:%SZ", &parts);
    return text;
}

// Tries days and weeks first, then the duration forms of ParseDuration, then a UTC date. A date
// cannot be taken for a duration: in "2026-12-19" the number ends at 2026 and "-12-19" is no unit.
// *pSinceMs is set only when the result is true.
bool ParseSince(const std::string& text, long long nowMs, long long* pSinceMs)
{
    if (text.empty())
        return false;
    // Days and weeks are the natural spans of a site's history; the other
    // units are the command line's own.
    char unit = text.back();
    // ParseDuration knows neither d nor w, so the letter is cut off and the number scaled here.
    // With a unit of 1 a bare number comes back unchanged: "7d" gives 7, and 7 * 86400000 is
    // 604800000 ms before nowMs.
    if ((unit == 'd' || unit == 'w') && text.size() > 1) {
        double seconds = 0;
        if (!ParseDuration(text.substr(0, text.size() - 1), 1, &seconds) || seconds > 3650)
            return false;
        *pSinceMs = nowMs - static_cast<long long>(seconds * (unit == 'd' ? 86400000.0 : 7 * 86400000.0));
        return true;
    }
    double seconds = 0;
    if (ParseDuration(text, 1, &seconds)) {
        if (seconds > 3650.0 * 86400)
            return false;
        *pSinceMs = nowMs - static_cast<long long>(seconds * 1000);
        return true;
    }
    // %n tells how many characters were read, and exactly 10 are required, so "2026-1-9" (8
    // characters) is refused. That also makes the substr(10) below valid.
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, nUsed = 0;
    if (std::sscanf(text.c_str(), "%4d-%2d-%2d%n", &year, &month, &day, &nUsed) != 3 || nUsed != 10)
        return false;
    std::string rest = text.substr(10);
    if (!rest.empty()) {
        if (rest[0] != 'T' && rest[0] != ' ')
            return false;
        int nTime = 0;
        if (std::sscanf(rest.c_str() + 1, "%2d:%2d%n", &hour, &minute, &nTime) != 2 || nTime != 5)
            return false;
        // Drops the separator and the five characters of the time. For "T13:00:05Z" this leaves
        // ":05Z", and after the seconds are read "Z" remains, the one ending allowed besides
        // nothing.
        rest = rest.substr(6);
        if (!rest.empty() && rest[0] == ':') {
            int nSeconds = 0;
            if (std::sscanf(rest.c_str() + 1, "%2d%n", &second, &nSeconds) != 1 || nSeconds != 2)
                return false;
            rest = rest.substr(3);
        }
        if (rest == "Z")
            rest.clear();
        if (!rest.empty())
            return false;
    }
    // Second 60 is let through for a leap second; timegm carries it into the next minute.
    if (month < 1 || month > 12 || day < 1 || day > 31 || hour > 23 || minute > 59 || second > 60)
        return false;
    std::tm parts{};
    parts.tm_year = year - 1900;
    parts.tm_mon = month - 1;
    parts.tm_mday = day;
    parts.tm_hour = hour;
    parts.tm_min = minute;
    parts.tm_sec = second;
    // timegm reads the parts as UTC, where mktime would apply the machine's time zone. Its error
    // value is -1, so the last second of 1969 is refused too.
    std::time_t seconds1970 = timegm(&parts);
    if (seconds1970 == static_cast<std::time_t>(-1))
        return false;
    *pSinceMs = static_cast<long long>(seconds1970) * 1000;
    return true;
}

// The database is closed before the lock is let go, so another watcher cannot get in while this
// connection is still finishing its work on the file.
CSiteMemory::~CSiteMemory()
{
    if (m_pDb != nullptr)
        sqlite3_close(m_pDb);
    if (m_lockFd >= 0)
        close(m_lockFd);
}

// SQLite's message describes the latest failed call on the connection, so it must be read before
// another call replaces it. The handle is null after an open only when SQLite could not allocate
// it.
std::string CSiteMemory::Reason() const
{
    return m_pDb != nullptr ? sqlite3_errmsg(m_pDb) : "out of memory";
}

// Runs one or more statements and stops at the first that fails; those before it have taken effect
// unless a transaction is rolled back. The message text belongs to SQLite and is released with
// sqlite3_free, which accepts null.
bool CSiteMemory::Exec(const char* pszSql, std::string* pError)
{
    char* pszMessage = nullptr;
    if (sqlite3_exec(m_pDb, pszSql, nullptr, nullptr, &pszMessage) == SQLITE_OK)
        return true;
    *pError = m_path + ": " + (pszMessage != nullptr ? pszMessage : Reason());
    sqlite3_free(pszMessage);
    return false;
}

// The lock is taken before the database is opened, so that two watchers started together cannot
// both create the tables. On success the descriptor stays open until the destructor, because
// closing it would release the lock.
bool CSiteMemory::OpenForWatch(const std::string& path, std::string* pError)
{
    // The lock is a file of its own beside the database, held for the
    // watcher's life: the kernel lets it go however the watcher ends, so a
    // killed watcher never leaves the database locked.
    std::string lockPath = path + ".lock";
    m_lockFd = open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (m_lockFd < 0) {
        *pError = lockPath + ": " + std::strerror(errno);
        return false;
    }
    // LOCK_NB makes a second watcher fail at once instead of waiting for the first to end.
    if (flock(m_lockFd, LOCK_EX | LOCK_NB) != 0) {
        char text[32] = {};
        // One byte less than the buffer is read, so the zeroed array always ends the text for
        // strtol. An empty file, as when the first watcher has not written its PID yet, gives 0
        // and the message then leaves the PID out.
        ssize_t n = pread(m_lockFd, text, sizeof(text) - 1, 0);
        long pid = n > 0 ? std::strtol(text, nullptr, 10) : 0;
        *pError = path + ": another watcher is keeping this database" +
                  (pid > 0 ? " (PID " + std::to_string(pid) + ")" : std::string()) + "; only one may write it";
        close(m_lockFd);
        m_lockFd = -1;
        return false;
    }
    // Written only once the lock is held, so the PID of a running watcher is never overwritten by
    // one that was refused. The old text is cleared first, since a shorter PID would leave the end
    // of a longer one behind.
    std::string pidText = std::to_string(static_cast<long>(getpid())) + "\n";
    if (ftruncate(m_lockFd, 0) != 0 || pwrite(m_lockFd, pidText.data(), pidText.size(), 0) < 0) {
        *pError = lockPath + ": " + std::strerror(errno);
        return false;
    }
    return Open(path, true, pError);
}

bool CSiteMemory::OpenForReading(const std::string& path, std::string* pError)
{
    return Open(path, false, pError);
}

bool CSiteMemory::Open(const std::string& path, bool bWrite, std::string* pError)
{
    m_path = path;
    int flags = bWrite ? (SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE) : SQLITE_OPEN_READONLY;
    // NOMUTEX leaves out SQLite's own locking of the connection, so one object must not be used by
    // two threads at once. A failed open normally still yields a handle, which Reason reads and
    // the destructor closes.
    if (sqlite3_open_v2(path.c_str(), &m_pDb, flags | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK) {
        *pError = path + ": " + Reason();
        return false;
    }
    // A statement that meets another connection's lock retries for up to 5 seconds before it fails
    // as busy.
    sqlite3_busy_timeout(m_pDb, 5000);
    return CheckSchema(bWrite, pError);
}

// Sorts the file into three cases: empty (a watcher creates the tables, a reader is refused), ours
// with a schema number not above SCHEMA_VERSION (accepted), or anything else (refused before any
// write).
bool CSiteMemory::CheckSchema(bool bWrite, std::string* pError)
{
    int nApplication = -1, nVersion = -1, nTables = -1;
    {
        CStatement query(m_pDb,
                         "SELECT (SELECT application_id FROM pragma_application_id),"
                         " (SELECT user_version FROM pragma_user_version),"
                         " (SELECT count(*) FROM sqlite_master)");
        // SQLite looks at the file's content at the first query rather than at the open, so a file
        // that is no database is noticed here.
        if (!query.Ok() || sqlite3_step(*query) != SQLITE_ROW) {
            int rc = sqlite3_errcode(m_pDb);
            if (rc == SQLITE_NOTADB || rc == SQLITE_CORRUPT)
                *pError = m_path + ": not a kestrova-cli watch database; it was left as it is";
            else
                *pError = m_path + ": " + Reason();
            return false;
        }
        nApplication = sqlite3_column_int(*query, 0);
        nVersion = sqlite3_column_int(*query, 1);
        nTables = sqlite3_column_int(*query, 2);
    }
    // A file just created has application id 0 and no tables. Another program's database may have
    // id 0 as well, but its tables keep it out of this branch and the next one refuses it.
    if (nApplication == 0 && nTables == 0) {
        if (!bWrite) {
            *pError = m_path + ": no watch has kept a history here yet";
            return false;
        }
        // The journal mode comes before BEGIN because it cannot be changed to WAL inside a
        // transaction. The tables and user_version are committed together.
        std::string sql = std::string("PRAGMA journal_mode=WAL; PRAGMA application_id=") +
                          std::to_string(APPLICATION_ID) + "; BEGIN; " + SCHEMA_SQL +
                          " PRAGMA user_version=" + std::to_string(SCHEMA_VERSION) + "; COMMIT;";
        if (!Exec(sql.c_str(), pError))
            return false;
    } else if (nApplication != APPLICATION_ID) {
        *pError = m_path + ": not a kestrova-cli watch database; it was left as it is";
        return false;
    } else if (nVersion > SCHEMA_VERSION) {
        *pError = m_path + ": written by a newer kestrova-cli (schema " + std::to_string(nVersion) +
                  ", this one knows " + std::to_string(SCHEMA_VERSION) + "); it was left as it is";
        return false;
    }
    if (bWrite) {
        // WAL: readers (history) never block the watcher; NORMAL: a commit
        // survives the process being killed, and a power cut loses at most
        // the last rounds, never the file.
        if (!Exec("PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL;", pError))
            return false;
    }
    return true;
}

// A failure shows only in *pError, and the cameras read up to then are still returned. The text is
// not cleared on success, so the caller must pass an empty one to tell the two apart. The column
// numbers below follow the order of the SELECT.
std::vector<KnownCamera> CSiteMemory::LoadCameras(std::string* pError)
{
    std::vector<KnownCamera> cameras;
    CStatement query(m_pDb,
                     "SELECT mac, ip, mask, gateway, dns1, dns2, dns3, port1, port2, wifi, status, name, user,"
                     " first_seen, last_seen, offline FROM camera ORDER BY mac");
    if (!query.Ok()) {
        *pError = m_path + ": " + Reason();
        return cameras;
    }
    while (sqlite3_step(*query) == SQLITE_ROW) {
        KnownCamera camera;
        CameraRecord& r = camera.record;
        // The adapter is not a column, so a loaded record is marked with -1; other fields that are
        // not stored keep their zero values.
        r.adapter = -1;
        MacKeyBytes(static_cast<uint64_t>(sqlite3_column_int64(*query, 0)), r.mac);
        SetAddress(r.ip, sqlite3_column_int64(*query, 1));
        SetAddress(r.netMask, sqlite3_column_int64(*query, 2));
        SetAddress(r.gateway, sqlite3_column_int64(*query, 3));
        SetAddress(r.dns1, sqlite3_column_int64(*query, 4));
        SetAddress(r.dns2, sqlite3_column_int64(*query, 5));
        SetAddress(r.dns3, sqlite3_column_int64(*query, 6));
        r.port1 = sqlite3_column_int(*query, 7);
        r.port2 = sqlite3_column_int(*query, 8);
        r.wifiCapability = static_cast<unsigned char>(sqlite3_column_int(*query, 9));
        r.currentStatus = static_cast<unsigned char>(sqlite3_column_int(*query, 10));
        CopyText(r.cameraName, sizeof(r.cameraName), sqlite3_column_blob(*query, 11), sqlite3_column_bytes(*query, 11));
        CopyText(r.userName, sizeof(r.userName), sqlite3_column_blob(*query, 12), sqlite3_column_bytes(*query, 12));
        camera.firstSeenMs = sqlite3_column_int64(*query, 13);
        camera.lastSeenMs = sqlite3_column_int64(*query, 14);
        camera.bOffline = sqlite3_column_int(*query, 15) != 0;
        cameras.push_back(camera);
    }
    if (sqlite3_errcode(m_pDb) != SQLITE_DONE && sqlite3_errcode(m_pDb) != SQLITE_OK &&
        sqlite3_errcode(m_pDb) != SQLITE_ROW)
        *pError = m_path + ": " + Reason();
    return cameras;
}

// Keeps one waiting row per MAC, the latest, so saving the same camera again while Commit keeps
// failing does not make the list grow.
void CSiteMemory::SaveCamera(const KnownCamera& camera)
{
    for (KnownCamera& pending : m_cameras) {
        if (std::memcmp(pending.record.mac, camera.record.mac, 6) == 0) {
            pending = camera;
            return;
        }
    }
    m_cameras.push_back(camera);
}

void CSiteMemory::AddEvent(const StoredEvent& event)
{
    // While the disk is full the events wait in memory, within a bound: a
    // watcher that cannot write must not run out of memory instead.
    const size_t MAX_PENDING_EVENTS = 200000;
    // When the list is full the new event is dropped and those already waiting stay.
    if (m_events.size() < MAX_PENDING_EVENTS)
        m_events.push_back(event);
}

// Camera rows go first, then each event followed by its changes. The first failing step stops the
// loops through bOk, everything is rolled back, and both lists stay as they were for the next
// call.
bool CSiteMemory::Commit(std::string* pError)
{
    if (!HasPending())
        return true;
    // IMMEDIATE takes the write lock at the start, so a file locked by another connection is
    // reported before any row has been written.
    if (!Exec("BEGIN IMMEDIATE", pError))
        return false;
    bool bOk = true;
    {
        // A known MAC is updated in place. first_seen is missing from the update on purpose of the
        // statement: the value of the first insert stays, whatever the later record holds.
        CStatement camera(m_pDb,
                          "INSERT INTO camera(mac, ip, mask, gateway, dns1, dns2, dns3, port1, port2, wifi, status,"
                          " name, user, first_seen, last_seen, offline) VALUES(?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)"
                          " ON CONFLICT(mac) DO UPDATE SET ip=excluded.ip, mask=excluded.mask,"
                          " gateway=excluded.gateway, dns1=excluded.dns1, dns2=excluded.dns2, dns3=excluded.dns3,"
                          " port1=excluded.port1, port2=excluded.port2, wifi=excluded.wifi, status=excluded.status,"
                          " name=excluded.name, user=excluded.user, last_seen=excluded.last_seen,"
                          " offline=excluded.offline");
        CStatement event(m_pDb, "INSERT INTO event(time, mac, kind, detail) VALUES(?,?,?,?)");
        CStatement change(m_pDb, "INSERT INTO change(event, n, field, before, after) VALUES(?,?,?,?,?)");
        bOk = camera.Ok() && event.Ok() && change.Ok();
        for (size_t i = 0; bOk && i < m_cameras.size(); ++i) {
            const KnownCamera& known = m_cameras[i];
            const CameraRecord& r = known.record;
            sqlite3_stmt* p = *camera;
            // A statement must be reset before it is bound again. Reset keeps the old bindings, so
            // each parameter is set anew for every row, NULL included; otherwise a value of the
            // row before would be stored again.
            sqlite3_reset(p);
            sqlite3_bind_int64(p, 1, static_cast<sqlite3_int64>(MacKey(r.mac)));
            sqlite3_bind_int64(p, 2, AddressValue(r.ip));
            sqlite3_bind_int64(p, 3, AddressValue(r.netMask));
            sqlite3_bind_int64(p, 4, AddressValue(r.gateway));
            sqlite3_bind_int64(p, 5, AddressValue(r.dns1));
            sqlite3_bind_int64(p, 6, AddressValue(r.dns2));
            sqlite3_bind_int64(p, 7, AddressValue(r.dns3));
            sqlite3_bind_int(p, 8, r.port1);
            sqlite3_bind_int(p, 9, r.port2);
            sqlite3_bind_int(p, 10, r.wifiCapability);
            sqlite3_bind_int(p, 11, r.currentStatus);
            BindBlob(p, 12, FieldText(r.cameraName));
            BindBlob(p, 13, FieldText(r.userName));
            sqlite3_bind_int64(p, 14, known.firstSeenMs);
            sqlite3_bind_int64(p, 15, known.lastSeenMs);
            sqlite3_bind_int(p, 16, known.bOffline ? 1 : 0);
            bOk = sqlite3_step(p) == SQLITE_DONE;
        }
        for (size_t i = 0; bOk && i < m_events.size(); ++i) {
            const StoredEvent& stored = m_events[i];
            sqlite3_stmt* p = *event;
            sqlite3_reset(p);
            sqlite3_bind_int64(p, 1, stored.timeMs);
            sqlite3_bind_int64(p, 2, static_cast<sqlite3_int64>(stored.mac));
            sqlite3_bind_text(p, 3, stored.kind.c_str(), -1, SQLITE_TRANSIENT);
            if (stored.detail.empty())
                sqlite3_bind_null(p, 4);
            else
                sqlite3_bind_text(p, 4, stored.detail.c_str(), -1, SQLITE_TRANSIENT);
            bOk = sqlite3_step(p) == SQLITE_DONE;
            // Read before the changes are inserted: this is the new event's id, which ties the
            // change rows to it.
            sqlite3_int64 id = sqlite3_last_insert_rowid(m_pDb);
            for (size_t c = 0; bOk && c < stored.changes.size(); ++c) {
                const StoredChange& one = stored.changes[c];
                sqlite3_stmt* q = *change;
                sqlite3_reset(q);
                sqlite3_bind_int64(q, 1, id);
                sqlite3_bind_int64(q, 2, static_cast<sqlite3_int64>(c));
                sqlite3_bind_text(q, 3, one.field.c_str(), -1, SQLITE_TRANSIENT);
                if (one.bHasBefore)
                    BindBlob(q, 4, one.before);
                else
                    sqlite3_bind_null(q, 4);
                if (one.bHasAfter)
                    BindBlob(q, 5, one.after);
                else
                    sqlite3_bind_null(q, 5);
                bOk = sqlite3_step(q) == SQLITE_DONE;
            }
        }
        // The reason is taken here because the ROLLBACK below would replace SQLite's message.
        if (!bOk)
            *pError = m_path + ": " + Reason();
    }
    if (bOk && !Exec("COMMIT", pError))
        bOk = false;
    if (!bOk) {
        std::string ignored;
        Exec("ROLLBACK", &ignored);
        return false;
    }
    m_cameras.clear();
    m_events.clear();
    return true;
}

// Adds to *pEvents without clearing it, and events read before a failure stay there. sinceMs
// itself is included, and events of the same millisecond come in the order they were stored.
bool CSiteMemory::ReadEvents(uint64_t mac, long long sinceMs, std::vector<StoredEvent>* pEvents, std::string* pError)
{
    // Events of one camera come by its index, the rest by time: one
    // camera's history out of a million events stays a few milliseconds.
    const char* pszSql = mac != 0 ? "SELECT id, time, mac, kind, detail FROM event WHERE mac = ?1 AND time >= ?2"
                                    " ORDER BY time, id"
                                  : "SELECT id, time, mac, kind, detail FROM event WHERE time >= ?2 ORDER BY time, id";
    CStatement query(m_pDb, pszSql);
    CStatement changes(m_pDb, "SELECT field, before, after FROM change WHERE event = ? ORDER BY n");
    if (!query.Ok() || !changes.Ok()) {
        *pError = m_path + ": " + Reason();
        return false;
    }
    if (mac != 0)
        sqlite3_bind_int64(*query, 1, static_cast<sqlite3_int64>(mac));
    // Both statements number this parameter ?2, so the binding is the same whether or not a MAC is
    // asked for.
    sqlite3_bind_int64(*query, 2, sinceMs);
    int rc;
    while ((rc = sqlite3_step(*query)) == SQLITE_ROW) {
        StoredEvent event;
        sqlite3_int64 id = sqlite3_column_int64(*query, 0);
        event.timeMs = sqlite3_column_int64(*query, 1);
        event.mac = static_cast<uint64_t>(sqlite3_column_int64(*query, 2));
        event.kind = ColumnBytes(*query, 3);
        event.detail = ColumnBytes(*query, 4);
        sqlite3_reset(*changes);
        sqlite3_bind_int64(*changes, 1, id);
        while (sqlite3_step(*changes) == SQLITE_ROW) {
            StoredChange one;
            one.field = ColumnBytes(*changes, 0);
            // The type tells NULL from an empty value, which ColumnBytes returns alike: a name
            // changed from nothing to "" has bHasAfter true and an empty after.
            one.bHasBefore = sqlite3_column_type(*changes, 1) != SQLITE_NULL;
            one.before = ColumnBytes(*changes, 1);
            one.bHasAfter = sqlite3_column_type(*changes, 2) != SQLITE_NULL;
            one.after = ColumnBytes(*changes, 2);
            event.changes.push_back(one);
        }
        pEvents->push_back(std::move(event));
    }
    if (rc != SQLITE_DONE) {
        *pError = m_path + ": " + Reason();
        return false;
    }
    return true;
}

// The page limit belongs to the connection and is not stored in the file, so it must be set after
// the database is opened.
void CSiteMemory::LimitPagesForTest(int nPages)
{
    std::string sql = "PRAGMA max_page_count=" + std::to_string(nPages);
    std::string ignored;
    Exec(sql.c_str(), &ignored);
}

}  // namespace kestrova::cli
