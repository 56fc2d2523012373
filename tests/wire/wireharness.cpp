/*
 * Turns the simulator's text files into records and derives from them what a test should see.
 * ReadSimSegment splits each line into a kind and key=value fields, decodes them and fills a
 * SimSegment; WaitForDump repeats that until the dump's header counts enough sets. The
 * ExpectedDiscovery and ExpectedAccessPoints lists are then computed from the segment alone,
 * without asking the program under test. Paths and the interface name come from environment
 * variables, and an unset one reads as an empty string.
 */
#include "wireharness.h"

#include "adapterlist.h"
#include "simlog.h"

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <set>
#include <sstream>

namespace {

// Undoes percent encoding: "a%20b" becomes "a b". A '%' without two characters after it, as in
// "5%2", is kept as it stands.
std::string Decode(const std::string& text)
{
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size()) {
            out += static_cast<char>(std::strtol(text.substr(i + 1, 2).c_str(), nullptr, 16));
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

// Writes pMac only when all six parts were read, so on failure the caller's bytes stay as they
// were.
bool ParseMac(const std::string& text, unsigned char* pMac)
{
    unsigned v[6];
    if (std::sscanf(text.c_str(), "%x:%x:%x:%x:%x:%x", &v[0], &v[1], &v[2], &v[3], &v[4], &v[5]) != 6)
        return false;
    for (int i = 0; i < 6; ++i)
        pMac[i] = static_cast<unsigned char>(v[i]);
    return true;
}

bool ParseIp(const std::string& text, unsigned char* pIp)
{
    unsigned v[4];
    if (std::sscanf(text.c_str(), "%u.%u.%u.%u", &v[0], &v[1], &v[2], &v[3]) != 4)
        return false;
    for (int i = 0; i < 4; ++i)
        pIp[i] = static_cast<unsigned char>(v[i]);
    return true;
}

// Zeroes the whole field first and copies at most nSize - 1 bytes, so the text always ends in a
// zero and longer text is cut.
void CopyText(char* pDest, size_t nSize, const std::string& text)
{
    std::memset(pDest, 0, nSize);
    std::strncpy(pDest, text.c_str(), nSize - 1);
}

// Splits at white space, so a value with a space must arrive percent-encoded. Only the first '='
// separates: "key=a=b" gives "a=b". Items without '=' are dropped, and a repeated key keeps its
// last value.
std::map<std::string, std::string> Fields(std::istringstream& in)
{
    std::map<std::string, std::string> fields;
    std::string item;
    while (in >> item) {
        size_t eq = item.find('=');
        if (eq != std::string::npos)
            fields[item.substr(0, eq)] = item.substr(eq + 1);
    }
    return fields;
}

}  // namespace

std::string TestEnv(const char* pszName)
{
    const char* pszValue = std::getenv(pszName);
    return pszValue != nullptr ? pszValue : "";
}

std::string MacText(const unsigned char* m)
{
    char sz[24];
    std::snprintf(sz, sizeof(sz), "%02x:%02x:%02x:%02x:%02x:%02x", m[0], m[1], m[2], m[3], m[4], m[5]);
    return sz;
}

bool ReadSimSegment(const std::string& path, SimSegment* pSegment)
{
    std::ifstream file(path);
    if (!file)
        return false;
    *pSegment = SimSegment();
    std::string line;
    while (std::getline(file, line)) {
        // Tested before the comment check below, since the header also starts with '#'. Without a
        // header nSets stays -1.
        if (line.rfind("# camsim dump", 0) == 0) {
            size_t at = line.find("sets=");
            if (at != std::string::npos)
                pSegment->nSets = std::atoi(line.c_str() + at + 5);
            continue;
        }
        if (line.empty() || line[0] == '#')
            continue;
        std::istringstream in(line);
        std::string kind;
        in >> kind;
        // Indexing a missing key yields an empty string, so an absent number reads as 0 and an
        // absent address leaves the zeroed bytes.
        std::map<std::string, std::string> f = Fields(in);
        if (kind == "ap") {
            AccessPointRecord a;
            std::memset(&a, 0, sizeof(a));
            ParseMac(f["bssid"], a.mac);
            a.mode = static_cast<unsigned char>(std::atoi(f["mode"].c_str()));
            a.encrypt = static_cast<unsigned char>(std::atoi(f["encrypt"].c_str()));
            a.signal = static_cast<unsigned char>(std::atoi(f["signal"].c_str()));
            a.channel = static_cast<unsigned char>(std::atoi(f["channel"].c_str()));
            std::string ssid = Decode(f["ssid"]);
            // Copies at most 33 bytes without adding a terminator; a shorter name ends in the
            // zeros set above.
            std::memcpy(a.ssid, ssid.data(), ssid.size() < 33 ? ssid.size() : 33);
            pSegment->accessPoints[f["bssid"]] = a;
        } else if (kind == "camera") {
            SimCamera c;
            CameraRecord& r = c.record;
            std::memset(&r, 0, sizeof(r));
            ParseMac(f["mac"], r.mac);
            ParseIp(f["ip"], r.ip);
            ParseIp(f["mask"], r.netMask);
            ParseIp(f["gateway"], r.gateway);
            ParseIp(f["dns1"], r.dns1);
            ParseIp(f["dns2"], r.dns2);
            ParseIp(f["dns3"], r.dns3);
            r.port1 = std::atoi(f["port1"].c_str());
            r.port2 = std::atoi(f["port2"].c_str());
            r.wifiCapability = static_cast<unsigned char>(std::atoi(f["wifi"].c_str()));
            r.currentStatus = static_cast<unsigned char>(std::atoi(f["status"].c_str()));
            CopyText(r.cameraName, sizeof(r.cameraName), Decode(f["name"]));
            CopyText(r.userName, sizeof(r.userName), Decode(f["user"]));
            CopyText(r.password, sizeof(r.password), Decode(f["password"]));
            c.wlanType = std::atoi(f["wlan_type"].c_str());
            c.wlanEnc = std::atoi(f["wlan_enc"].c_str());
            c.ssid = Decode(f["ssid"]);
            c.key = Decode(f["key"]);
            // The flag is set only if the address parses.
            if (f.count("alt_ip") && !f["alt_ip"].empty())
                c.bHasAltIp = ParseIp(f["alt_ip"], c.altIp);
            // Only the BSSID texts are kept here, so "ap" lines may come before or after the
            // cameras that name them.
            std::string aps = f["aps"];
            std::stringstream list(aps);
            std::string bssid;
            while (std::getline(list, bssid, ','))
                if (!bssid.empty())
                    c.aps.push_back(bssid);
            pSegment->cameras.push_back(c);
        }
    }
    return true;
}

bool WaitForDump(int nSets, SimSegment* pSegment, unsigned dwTimeoutMs, const char* pszDumpEnv)
{
    std::string path = TestEnv(pszDumpEnv);
    DWORD dwStart = ::GetTickCount();
    for (;;) {
        // A file that cannot be read yet counts as not ready and is tried again. Each read starts
        // from an empty segment, so nothing is left over from an earlier try.
        if (ReadSimSegment(path, pSegment) && pSegment->nSets >= nSets)
            return true;
        // The unsigned difference stays right when the tick count wraps: from 0xFFFFFF00 to 0x100
        // is 512 ms.
        if (::GetTickCount() - dwStart > dwTimeoutMs)
            return false;
        ::Sleep(50);
    }
}

std::vector<CameraRecord> ExpectedDiscovery(const SimSegment& segment)
{
    std::vector<CameraRecord> out;
    for (const SimCamera& c : segment.cameras)
        out.push_back(c.record);
    // A second pass, so second addresses follow all the cameras: A and B, where only A has one,
    // give A, B, A again with altIp.
    for (const SimCamera& c : segment.cameras) {
        if (c.bHasAltIp) {
            CameraRecord moved = c.record;
            std::memcpy(moved.ip, c.altIp, 4);
            out.push_back(moved);
        }
    }
    return out;
}

std::vector<AccessPointRecord> ExpectedAccessPoints(const SimSegment& segment)
{
    std::vector<AccessPointRecord> out;
    std::set<std::string> seen;
    for (const SimCamera& c : segment.cameras) {
        if (c.record.wifiCapability == 0)
            continue;
        for (const std::string& bssid : c.aps) {
            auto it = segment.accessPoints.find(bssid);
            // The lookup uses the BSSID exactly as written, while duplicates are judged by the
            // parsed MAC. The first camera to report an access point therefore sets its place in
            // the list.
            if (it == segment.accessPoints.end() || !seen.insert(MacText(it->second.mac)).second)
                continue;
            out.push_back(it->second);
        }
    }
    return out;
}

int FindTestAdapter(CAdapterList& adapters)
{
    return FindAdapterNamed(adapters, TestEnv("KESTROVA_TEST_IFACE"));
}

int FindAdapterNamed(CAdapterList& adapters, const std::string& iface)
{
    // strstr finds an empty string in any text, so without this check an unset interface name
    // would match the first adapter.
    if (iface.empty())
        return -1;
    for (int i = 0; i < adapters.GetCount(); ++i) {
        AdapterEntry* pEntry = adapters.GetItem(i);
        if (std::strstr(pEntry->pszDisplayName, iface.c_str()) != nullptr ||
            std::strstr(pEntry->pszDeviceName, iface.c_str()) != nullptr)
            return i;
    }
    return -1;
}

int SimBurstsLogged()
{
    return static_cast<int>(ReadSimBursts(TestEnv("KESTROVA_TEST_SIMLOG")).size());
}
