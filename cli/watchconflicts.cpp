/*
 * Finds addresses that two or more cameras answer from at the same time, and words the result as a
 * text line or as JSON. OnReply notes when each pair of MAC and address was last heard; Update
 * drops old pairs, groups the rest by address and returns only what differs from its previous
 * call.
 */
#include "watchconflicts.h"

#include "addressplan.h"
#include "camerasession.h"
#include "networkchange.h"
#include "recordtexts.h"
#include "safetext.h"

#include <nlohmann/json.hpp>

namespace kestrova::cli {

// Address 0 means no address, so cameras without one do not count as sharing it. A camera that
// moves keeps its old pair until that expires.
void CConflictWatch::OnReply(const CameraRecord& record, long long nNowMs)
{
    uint32_t address = AddressValue(record.ip);
    if (address != 0)
        m_heard[std::make_pair(CameraMacKey(record.mac), address)] = nNowMs;
}

// Compares the current conflicts with m_reported and then replaces it, so an unchanged conflict is
// reported once. If A and B share an address and C joins, the result is an end for {A, B} and then
// a beginning for {A, B, C}; ends come before beginnings.
std::vector<ConflictEvent> CConflictWatch::Update(long long nNowMs)
{
    std::map<uint32_t, std::set<uint64_t>> now;
    for (auto it = m_heard.begin(); it != m_heard.end();) {
        if (nNowMs - it->second > m_nForgetMs) {
            it = m_heard.erase(it);
            continue;
        }
        now[it->first.second].insert(it->first.first);
        ++it;
    }
    std::map<uint32_t, std::set<uint64_t>> conflicts;
    for (auto& entry : now) {
        if (entry.second.size() >= 2)
            conflicts.insert(entry);
    }
    std::vector<ConflictEvent> events;
    // A conflict whose cameras changed ends and begins again with the new set.
    for (const auto& entry : m_reported) {
        auto it = conflicts.find(entry.first);
        if (it == conflicts.end() || it->second != entry.second)
            events.push_back(ConflictEvent{false, entry.first, {entry.second.begin(), entry.second.end()}});
    }
    for (const auto& entry : conflicts) {
        auto it = m_reported.find(entry.first);
        if (it == m_reported.end() || it->second != entry.second)
            events.push_back(ConflictEvent{true, entry.first, {entry.second.begin(), entry.second.end()}});
    }
    m_reported = conflicts;
    return events;
}

namespace {

std::vector<std::string> MacTexts(const std::vector<uint64_t>& keys)
{
    std::vector<std::string> texts;
    for (uint64_t key : keys) {
        unsigned char mac[6];
        MacKeyBytes(key, mac);
        texts.push_back(FormatMacColons(mac));
    }
    return texts;
}

}  // namespace

std::string ConflictEventText(const ConflictEvent& event, const std::string& time)
{
    std::string line = time + (event.bBegins ? " conflict" : " conflict-ended") + " ip=" + AddressText(event.address) +
                       " macs=";
    std::vector<std::string> macs = MacTexts(event.macs);
    for (size_t i = 0; i < macs.size(); ++i)
        line += (i == 0 ? "" : ",") + macs[i];
    return SafeText(line);
}

std::string ConflictEventJson(const ConflictEvent& event, const std::string& time)
{
    nlohmann::ordered_json object;
    object["time"] = time;
    object["event"] = event.bBegins ? "conflict" : "conflict-ended";
    object["ip"] = AddressText(event.address);
    object["macs"] = MacTexts(event.macs);
    return object.dump();
}

}  // namespace kestrova::cli
