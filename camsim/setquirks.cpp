/*
 * Decides how fully a camera obeys a set request, by looking up its MAC key in two sets that
 * ParseMacList can fill from comma-separated text.
 */
#include "setquirks.h"

#include "segmentfile.h"
#include "simsegment.h"

#include <chrono>

SetHandling SetQuirks::HandlingOf(const unsigned char* pMac) const
{
    uint64_t key = MacKey(pMac);
    // Checked first, so a camera in both sets is ignored.
    if (ignoreSets.count(key) != 0)
        return SET_IGNORED;
    if (partialSets.count(key) != 0)
        return SET_ADDRESSES_ONLY;
    return SET_FULL;
}

bool ParseMacList(const std::string& text, std::unordered_set<uint64_t>* pKeys, std::string* pBad)
{
    size_t nStart = 0;
    // With <=, an empty piece after a trailing comma still reaches ParseMacText.
    while (nStart <= text.size()) {
        size_t nEnd = text.find(',', nStart);
        if (nEnd == std::string::npos)
            nEnd = text.size();
        std::string item = text.substr(nStart, nEnd - nStart);
        unsigned char mac[6];
        if (!ParseMacText(item, mac)) {
            *pBad = item;
            return false;
        }
        // Keys stored before a bad item stay in the set.
        pKeys->insert(MacKey(mac));
        nStart = nEnd + 1;
    }
    return true;
}

long long MonotonicMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}
