// The simulator's command line.
#pragma once

#include <cstdint>
#include <string>

#include "setquirks.h"
#include "simsegment.h"

#include <vector>

struct SimConfig {
    std::string iface;
    int nCount = 10;
    bool bCountGiven = false;
    uint64_t seed = 1;
    std::string camerasFile;
    std::string dumpFile;
    std::string readyFile;
    std::string logFile;
    std::string pcapFile;  // every frame received and sent, in pcap format
    bool bDuplicates = false;
    int nChangedIp = 0;
    bool bMalformed = false;
    int nFlood = 0;
    int nGapUs = 0;
    SetQuirks quirks;            // --restart-ms, --ignore-sets, --partial-sets
    std::vector<SimArpHost> arpHosts;  // --arp-host IP[,MAC], any number
    bool bPrintCameras = false;  // write the camera file to standard output and exit
    bool bHelp = false;
};

// False with a message for an unknown option, a missing or malformed value,
// or options that do not go together.
bool ParseCommandLine(int argc, const char* const* argv, SimConfig* pConfig, std::string* pError);

extern const char* const USAGE_TEXT;
