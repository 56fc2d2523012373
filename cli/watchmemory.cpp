/*
 * Turns what the watch loop reports into database rows and keeps a copy of each known camera in
 * m_known, keyed by MAC. Restore fills that map and the tracker before the first round; then the
 * On... methods hand over writes, EndRound commits them, and Close saves the last-seen times still
 * held back. For each camera, savedLastSeenMs stands beside the current lastSeenMs, and the
 * difference between the two decides whether a quiet camera is written.
 */
#include "watchmemory.h"

#include "camerasession.h"
#include "recordoutput.h"
#include "recordtexts.h"

#include <cstring>

namespace kestrova::cli {

bool CWatchMemory::Open(const std::string& path, std::string* pError)
{
    return m_store.OpenForWatch(path, pError);
}

bool CWatchMemory::Restore(CWatchTracker* pTracker, long long nNowMs, std::string* pError)
{
    std::string error;
    // The load is checked before any camera is handed on, so a failure leaves both the tracker and
    // m_known as they were.
    std::vector<KnownCamera> cameras = m_store.LoadCameras(&error);
    if (!error.empty()) {
        *pError = error;
        return false;
    }
    for (const KnownCamera& camera : cameras) {
        pTracker->Remember(camera.record, camera.bOffline, nNowMs);
        // The saved time starts as the row's own, so OnHeard measures staleness from what the file
        // holds. These are Unix times, while nNowMs belongs to the tracker's clock; the two must
        // not be mixed.
        m_known[CameraMacKey(camera.record.mac)] = Known{camera, camera.lastSeenMs};
    }
    return true;
}

// Finds the camera's entry or makes one first seen now. A new entry has no record values yet;
// OnEvent copies them in before saving.
CWatchMemory::Known& CWatchMemory::Camera(const CameraRecord& record, long long unixMs)
{
    auto it = m_known.find(CameraMacKey(record.mac));
    if (it == m_known.end()) {
        Known known;
        known.camera.firstSeenMs = unixMs;
        known.camera.lastSeenMs = unixMs;
        it = m_known.emplace(CameraMacKey(record.mac), known).first;
    }
    return it->second;
}

void CWatchMemory::OnHeard(const CameraRecord& record, long long unixMs)
{
    auto it = m_known.find(CameraMacKey(record.mac));
    if (it == m_known.end())
        return;  // its "appeared" event saves it
    Known& known = it->second;
    known.camera.lastSeenMs = unixMs;
    // With a row saved at time 0, a reply at 599,999 ms changes memory only, and one at 600,000 ms
    // writes the row and restarts the interval.
    if (unixMs - known.savedLastSeenMs >= LAST_SEEN_PRECISION_MS) {
        m_store.SaveCamera(known.camera);
        known.savedLastSeenMs = unixMs;
    }
}

void CWatchMemory::OnEvent(const WatchEvent& event, long long unixMs)
{
    Known& known = Camera(event.camera, unixMs);
    StoredEvent stored;
    stored.timeMs = unixMs;
    stored.mac = CameraMacKey(event.camera.mac);
    stored.kind = WatchEventName(event.kind);
    switch (event.kind) {
    case WATCH_APPEARED:
        // An appearance has no earlier values, so only the after side is filled. Field 0 is left
        // out, as in the text form of the event.
        for (int f = 1; f < CAMERA_FIELD_COUNT; ++f) {
            StoredChange change;
            change.field = CAMERA_FIELDS[f];
            change.after = CameraFieldText(event.camera, f);
            change.bHasAfter = true;
            stored.changes.push_back(change);
        }
        break;
    case WATCH_CHANGED:
    case WATCH_BACK:
        for (const FieldChange& one : event.changes)
            stored.changes.push_back(StoredChange{one.field, one.from, one.to, true, true});
        break;
    case WATCH_OFFLINE:
        stored.detail = "silent_ms=" + std::to_string(event.nSilentMs);
        break;
    }
    m_store.AddEvent(stored);

    // The camera's row follows: its values, and whether it is offline. The
    // record's password is not kept (the row has no column for it).
    if (event.kind != WATCH_OFFLINE) {
        known.camera.record = event.camera;
        std::memset(known.camera.record.password, 0, sizeof(known.camera.record.password));
        known.camera.lastSeenMs = unixMs;
    }
    // Any event other than offline clears the flag, so a restart restores the state last reported.
    // For an offline event, lastSeenMs stays at the last reply.
    known.camera.bOffline = event.kind == WATCH_OFFLINE;
    m_store.SaveCamera(known.camera);
    known.savedLastSeenMs = known.camera.lastSeenMs;
}

void CWatchMemory::OnConflict(const ConflictEvent& event, long long unixMs)
{
    // One event per camera concerned, so that one camera's history tells
    // every conflict it was part of.
    std::string macs;
    for (size_t i = 0; i < event.macs.size(); ++i) {
        unsigned char mac[6];
        // The key holds the first MAC byte highest: for 0x024B0000000A, b = 0 shifts by 40 and
        // gives 02, b = 5 shifts by 0 and gives 0A.
        for (int b = 0; b < 6; ++b)
            mac[b] = static_cast<unsigned char>((event.macs[i] >> (40 - 8 * b)) & 0xFF);
        macs += (i == 0 ? "" : ",") + FormatMacColons(mac);
    }
    for (uint64_t mac : event.macs) {
        StoredEvent stored;
        stored.timeMs = unixMs;
        stored.mac = mac;
        stored.kind = event.bBegins ? "conflict" : "conflict-ended";
        stored.detail = "ip=" + FormatIPv4Value(event.address) + " macs=" + macs;
        m_store.AddEvent(stored);
    }
}

void CWatchMemory::OnKeepEvent(const KeepEvent& event, long long unixMs)
{
    StoredEvent stored;
    stored.timeMs = unixMs;
    stored.mac = CameraMacKey(event.mac);
    stored.kind = event.kind;
    stored.detail = event.detail;
    // The stored event has one detail text, so the fields are appended to it: an empty detail with
    // fields a and b becomes "a; b".
    for (const std::string& field : event.fields) {
        if (!stored.detail.empty())
            stored.detail += "; ";
        stored.detail += field;
    }
    m_store.AddEvent(stored);
}

bool CWatchMemory::EndRound(std::string* pError, bool* pbResumed)
{
    *pbResumed = false;
    std::string error;
    if (!m_store.Commit(&error)) {
        // Two failed rounds and then a good one give false with the message, false with pError
        // untouched, then true with *pbResumed set.
        bool bFirst = !m_bFailing;
        m_bFailing = true;
        if (bFirst)
            *pError = error;
        return false;
    }
    if (m_bFailing) {
        m_bFailing = false;
        *pbResumed = true;
    }
    return true;
}

bool CWatchMemory::Close(std::string* pError)
{
    for (auto& entry : m_known) {
        Known& known = entry.second;
        // OnHeard may have left the row behind by up to its precision; rows already exact are not
        // written again.
        if (known.camera.lastSeenMs != known.savedLastSeenMs) {
            m_store.SaveCamera(known.camera);
            known.savedLastSeenMs = known.camera.lastSeenMs;
        }
    }
    // The commit bypasses m_bFailing, so an error here is handed over even if EndRound has already
    // told one.
    return m_store.Commit(pError);
}

}  // namespace kestrova::cli
