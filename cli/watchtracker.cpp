/*
 * Decides from replies and times which camera events are news, and formats these and the link's
 * events as text or JSON. The caller starts a round with BeginRound, passes each reply to OnReply,
 * and asks CheckSilent for cameras gone quiet; Remember seeds cameras from an earlier run. All of
 * them share m_cameras, where each entry holds the newest compared record, the last time heard,
 * the round and the offline flag. The clock is the caller's, so every nNowMs must come from the
 * same one.
 */
#include "watchtracker.h"

#include "camerasession.h"
#include "recordoutput.h"
#include "recordtexts.h"
#include "safetext.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstring>

namespace kestrova::cli {

// The names go into the output and are also stored by the watch memory as event kinds, so a
// changed name would no longer match rows already written.
const char* WatchEventName(WatchEventKind kind)
{
    switch (kind) {
    case WATCH_APPEARED: return "appeared";
    case WATCH_CHANGED: return "changed";
    case WATCH_OFFLINE: return "offline";
    case WATCH_BACK: return "back";
    }
    return "";
}

// Returns true and fills pEvent only for news. On false pEvent is untouched, and for an appearance
// its changes are not set, so pass a fresh one.
bool CWatchTracker::OnReply(const CameraRecord& record, long long nNowMs, WatchEvent* pEvent)
{
    uint64_t key = CameraMacKey(record.mac);
    auto it = m_cameras.find(key);
    if (it == m_cameras.end()) {
        m_cameras.emplace(key, Seen{record, nNowMs, m_nRound, false});
        pEvent->kind = WATCH_APPEARED;
        pEvent->camera = record;
        return true;
    }
    Seen& seen = it->second;
    // A further reply in the same round only renews the time; its values are not compared. An
    // offline camera passes through even in its own round, so that its return is reported.
    if (seen.nRound == m_nRound && !seen.bOffline) {
        seen.nLastMs = nNowMs;
        return false;
    }
    bool bWasOffline = seen.bOffline;
    std::vector<FieldChange> changes;
    // Fields are compared as they are shown, so a difference that CameraFieldText does not render
    // raises no event.
    for (int f = 0; f < CAMERA_FIELD_COUNT; ++f) {
        std::string before = CameraFieldText(seen.record, f);
        std::string after = CameraFieldText(record, f);
        if (before != after)
            changes.push_back(FieldChange{CAMERA_FIELDS[f], before, after});
    }
    // Must come after the comparison, which reads the old values from seen.record.
    seen.record = record;
    seen.nLastMs = nNowMs;
    seen.nRound = m_nRound;
    seen.bOffline = false;
    if (bWasOffline) {
        pEvent->kind = WATCH_BACK;
        pEvent->camera = record;
        pEvent->changes = changes;
        return true;
    }
    if (changes.empty())
        return false;
    pEvent->kind = WATCH_CHANGED;
    pEvent->camera = record;
    pEvent->changes = changes;
    return true;
}

void CWatchTracker::Remember(const CameraRecord& record, bool bOffline, long long nNowMs)
{
    // The round before the current one is stored so that the next reply is compared, not taken for
    // a repeat: with m_nRound at 0 this is -1.
    m_cameras[CameraMacKey(record.mac)] = Seen{record, nNowMs, m_nRound - 1, bOffline};
}

std::vector<WatchEvent> CWatchTracker::CheckSilent(long long nNowMs)
{
    std::vector<WatchEvent> events;
    for (auto& entry : m_cameras) {
        Seen& seen = entry.second;
        // With an offline time of 5000 and a last reply at 1000, the camera is still present at
        // 5999 and offline at 6000 with nSilentMs 5000. The flag keeps later calls from reporting
        // it again.
        if (!seen.bOffline && nNowMs - seen.nLastMs >= m_nOfflineMs) {
            seen.bOffline = true;
            WatchEvent event;
            event.kind = WATCH_OFFLINE;
            event.camera = seen.record;
            event.nSilentMs = nNowMs - seen.nLastMs;
            events.push_back(event);
        }
    }
    // The map has no defined order; sorting by MAC makes the output repeatable.
    std::sort(events.begin(), events.end(), [](const WatchEvent& a, const WatchEvent& b) {
        return std::memcmp(a.camera.mac, b.camera.mac, 6) < 0;
    });
    return events;
}

std::string WatchPairValue(const std::string& text)
{
    // Plain text goes out bare. An empty value becomes "" and a"b becomes "a\"b", so a reader can
    // find where the value ends.
    if (text.find_first_of(" \t\"") == std::string::npos && !text.empty())
        return text;
    std::string quoted = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\')
            quoted += '\\';
        quoted += c;
    }
    return quoted + "\"";
}

std::string WatchEventText(const WatchEvent& event, const std::string& time)
{
    std::string line = time + " " + WatchEventName(event.kind) + " " + FormatMacColons(event.camera.mac);
    switch (event.kind) {
    case WATCH_APPEARED:
    case WATCH_BACK:
        // Field 0 is skipped. A camera that came back lists its present values here; what changed
        // meanwhile is given only in the JSON form.
        for (int f = 1; f < CAMERA_FIELD_COUNT; ++f)
            line += std::string(" ") + CAMERA_FIELDS[f] + "=" + WatchPairValue(CameraFieldText(event.camera, f));
        break;
    case WATCH_CHANGED:
        for (const FieldChange& change : event.changes)
            line += " " + change.field + "=" + WatchPairValue(change.from) + "->" + WatchPairValue(change.to);
        break;
    case WATCH_OFFLINE:
        line += " silent_ms=" + std::to_string(event.nSilentMs);
        break;
    }
    // Names come from any station on the segment: one event, one line.
    return SafeText(line);
}

std::string WatchEventJson(const WatchEvent& event, const std::string& time)
{
    nlohmann::ordered_json object;
    object["time"] = time;
    object["event"] = WatchEventName(event.kind);
    nlohmann::ordered_json camera;
    for (int f = 0; f < CAMERA_FIELD_COUNT; ++f) {
        // Indexes 7 and 4 are tied to the order of CAMERA_FIELDS: port1 goes out as a number and
        // wifiCapability as a boolean, the rest as text. Reordering the fields without these tests
        // would put values under wrong names.
        if (f == 7)
            camera[CAMERA_FIELDS[f]] = event.camera.port1;
        else if (f == 4)
            camera[CAMERA_FIELDS[f]] = event.camera.wifiCapability != 0;  // as list gives it
        else
            camera[CAMERA_FIELDS[f]] = CameraFieldText(event.camera, f);
    }
    object["camera"] = camera;
    // A changed event has this key; a back event has it only when values differ.
    if (event.kind == WATCH_CHANGED || (event.kind == WATCH_BACK && !event.changes.empty())) {
        nlohmann::ordered_json changes = nlohmann::ordered_json::object();
        for (const FieldChange& change : event.changes)
            changes[change.field] = {{"from", change.from}, {"to", change.to}};
        object["changes"] = changes;
    }
    if (event.kind == WATCH_OFFLINE)
        object["silent_ms"] = event.nSilentMs;
    return InertJson(object.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace));
}

std::string LinkEventText(bool bFailed, const std::string& adapter, const std::string& reason, const std::string& time)
{
    // An adapter name with a blank is quoted, as in link-failed "Ethernet 2". The reason is
    // ignored when the link is back.
    std::string line = time + (bFailed ? " link-failed " : " link-back ") + WatchPairValue(adapter);
    if (bFailed)
        line += " reason=" + WatchPairValue(reason.empty() ? "the system gave no reason" : reason);
    return SafeText(line);
}

std::string LinkEventJson(bool bFailed, const std::string& adapter, const std::string& reason, const std::string& time)
{
    nlohmann::ordered_json object;
    object["time"] = time;
    object["event"] = bFailed ? "link-failed" : "link-back";
    object["adapter"] = adapter;
    if (bFailed)
        object["reason"] = reason.empty() ? "the system gave no reason" : reason;
    return InertJson(object.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace));
}

}  // namespace kestrova::cli
