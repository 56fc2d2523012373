/*
 * Turns the program's arguments into a SimConfig in one pass, then checks which options go
 * together. The lambdas text and number step the loop index past an option's value, so the loop
 * itself sees only options. Every failure returns false with a message in *pError and may leave
 * *pConfig half filled, so it must not be used then. File names and the interface are stored
 * unchecked.
 */
#include "commandline.h"

#include "hostaddress.h"
#include "segmentfile.h"
#include "setquirks.h"
#include "simsegment.h"

#include <cstring>
#include <unordered_set>

const char* const USAGE_TEXT =
    "usage: camsim --iface IF [--count N | --cameras FILE] [--seed S]\n"
    "              [--dump FILE] [--ready FILE] [--log FILE] [--pcap FILE]\n"
    "              [--duplicates] [--changed-ip K] [--malformed] [--flood N] [--gap-us U]\n"
    "              [--restart-ms MS] [--ignore-sets MAC,...] [--partial-sets MAC,...]\n"
    "              [--arp-host IP[,MAC]]...\n"
    "       camsim --print-cameras [--count N | --cameras FILE] [--seed S] [--changed-ip K]\n"
    "Plays a segment of cameras on interface IF. See camsim/README.md.\n";

namespace {

// Takes decimal digits only, no sign, space or hex prefix, and writes *pValue only on success.
// nMax must be at least 9, or nMax - digit below could wrap around.
bool ParseUnsigned(const char* psz, uint64_t nMax, uint64_t* pValue)
{
    // UINT64_MAX has 20 digits; longer text is refused even if it is only leading zeros.
    if (*psz == '\0' || std::strlen(psz) > 20)
        return false;
    uint64_t value = 0;
    for (const char* p = psz; *p != '\0'; ++p) {
        if (*p < '0' || *p > '9')
            return false;
        uint64_t digit = static_cast<uint64_t>(*p - '0');
        // Tests the limit before multiplying, so value cannot overflow. With nMax 600000 and value
        // 60000, digit 0 passes (60000 is not above 60000), but digit 1 fails (60000 is above
        // 599999 / 10 = 59999).
        if (value > (nMax - digit) / 10)
            return false;
        value = value * 10 + digit;
    }
    *pValue = value;
    return true;
}

// "10.0.0.50" or "10.0.0.50,02:00:0a:00:00:32"; without a MAC the host gets
// 02:00 followed by its address's four bytes.
bool ParseArpHost(const std::string& text, SimArpHost* pHost)
{
    size_t nComma = text.find(',');
    // Without a comma nComma is npos, and substr then returns the whole text.
    std::string ip = text.substr(0, nComma);
    unsigned char bytes[4];
    if (!ParseIpv4(ip, bytes))
        return false;
    pHost->address = AddressValue(bytes);
    if (nComma == std::string::npos) {
        // The first byte 0x02 marks a locally administered unicast address, which keeps it apart
        // from addresses assigned to hardware makers.
        unsigned char mac[6] = {0x02, 0x00, bytes[0], bytes[1], bytes[2], bytes[3]};
        std::memcpy(pHost->mac, mac, 6);
        return true;
    }
    std::unordered_set<uint64_t> keys;
    std::string bad;
    // The parser accepts a list, so the size check is what limits a host to a single MAC address.
    if (!ParseMacList(text.substr(nComma + 1), &keys, &bad) || keys.size() != 1)
        return false;
    MacKeyBytes(*keys.begin(), pHost->mac);
    return true;
}

}  // namespace

bool ParseCommandLine(int argc, const char* const* argv, SimConfig* pConfig, std::string* pError)
{
    *pConfig = SimConfig();
    for (int i = 1; i < argc; ++i) {
        std::string option = argv[i];
        auto flag = [&](bool* pFlag) { *pFlag = true; };
        // An empty argument counts as a missing value. Text that looks like an option is taken as
        // the value all the same.
        auto text = [&](std::string* pText) {
            if (i + 1 >= argc || argv[i + 1][0] == '\0') {
                *pError = option + " needs a value";
                return false;
            }
            *pText = argv[++i];
            return true;
        };
        // ParseUnsigned enforces the upper limit, this lambda the lower one: "--count 0" parses,
        // then fails against the minimum of 1.
        auto number = [&](uint64_t nMin, uint64_t nMax, uint64_t* pValue) {
            std::string value;
            if (!text(&value))
                return false;
            if (!ParseUnsigned(value.c_str(), nMax, pValue) || *pValue < nMin) {
                *pError = option + ": expected a whole number from " + std::to_string(nMin) + " to " +
                          std::to_string(nMax) + ", got \"" + value + "\"";
                return false;
            }
            return true;
        };
        // Starts at 0 because the branches copy it into the configuration before bOk is tested at
        // the end of the loop body.
        uint64_t value = 0;
        bool bOk = true;
        if (option == "--iface") {
            bOk = text(&pConfig->iface);
        } else if (option == "--count") {
            bOk = number(1, MAX_SIM_CAMERAS, &value);
            pConfig->nCount = static_cast<int>(value);
            // Recorded separately, since nCount alone does not show whether the user gave it; the
            // check against --cameras needs to know.
            pConfig->bCountGiven = true;
        } else if (option == "--seed") {
            bOk = number(0, UINT64_MAX, &pConfig->seed);
        } else if (option == "--cameras") {
            bOk = text(&pConfig->camerasFile);
        } else if (option == "--dump") {
            bOk = text(&pConfig->dumpFile);
        } else if (option == "--ready") {
            bOk = text(&pConfig->readyFile);
        } else if (option == "--log") {
            bOk = text(&pConfig->logFile);
        } else if (option == "--pcap") {
            bOk = text(&pConfig->pcapFile);
        } else if (option == "--duplicates") {
            flag(&pConfig->bDuplicates);
        } else if (option == "--changed-ip") {
            bOk = number(0, MAX_SIM_CAMERAS, &value);
            pConfig->nChangedIp = static_cast<int>(value);
        } else if (option == "--malformed") {
            flag(&pConfig->bMalformed);
        } else if (option == "--flood") {
            // Each burst is built in memory before it is sent.
            bOk = number(0, 1000000, &value);
            pConfig->nFlood = static_cast<int>(value);
        } else if (option == "--gap-us") {
            bOk = number(0, 10000000, &value);
            pConfig->nGapUs = static_cast<int>(value);
        } else if (option == "--restart-ms") {
            bOk = number(0, 600000, &value);
            pConfig->quirks.nRestartMs = static_cast<int>(value);
        } else if (option == "--ignore-sets" || option == "--partial-sets") {
            std::string list, bad;
            bOk = text(&list);
            auto* pKeys = option == "--ignore-sets" ? &pConfig->quirks.ignoreSets : &pConfig->quirks.partialSets;
            // Parsed only if a value was there, so the "needs a value" message is not overwritten.
            if (bOk && !ParseMacList(list, pKeys, &bad)) {
                *pError = option + ": \"" + bad + "\" is not a MAC address";
                return false;
            }
        } else if (option == "--arp-host") {
            std::string hostText;
            SimArpHost host;
            bOk = text(&hostText);
            if (bOk && !ParseArpHost(hostText, &host)) {
                *pError = option + ": \"" + hostText + "\" is not IP or IP,MAC such as 10.0.0.50,02:00:0a:00:00:32";
                return false;
            }
            // Each --arp-host adds a host; repeating one IP with different MACs plays an address
            // conflict.
            if (bOk)
                pConfig->arpHosts.push_back(host);
        } else if (option == "--print-cameras") {
            flag(&pConfig->bPrintCameras);
        } else if (option == "--help" || option == "-h") {
            flag(&pConfig->bHelp);
        } else {
            *pError = "unknown option " + option;
            return false;
        }
        if (!bOk)
            return false;
    }
    // Help skips the checks below, so it works without --iface. An unknown option beside it has
    // already failed in the loop.
    if (pConfig->bHelp)
        return true;
    if (pConfig->bCountGiven && !pConfig->camerasFile.empty()) {
        *pError = "--count and --cameras exclude each other";
        return false;
    }
    // Printing the cameras needs no network, so only then may the interface be left out.
    if (pConfig->iface.empty() && !pConfig->bPrintCameras) {
        *pError = "--iface is required";
        return false;
    }
    return true;
}
