// What a wire test knows of its segment: its own interface, the simulated
// cameras, and the simulator's state dump.
#pragma once

#include "records.h"

#include <map>
#include <string>
#include <vector>

struct SimCamera {
    CameraRecord record;         // as its discovery reply carries it
    std::vector<std::string> aps;  // BSSIDs it reports, in order
    bool bHasAltIp = false;
    unsigned char altIp[4] = {};
    int wlanType = 0;
    int wlanEnc = 0;
    std::string ssid;
    std::string key;
};

struct SimSegment {
    std::vector<SimCamera> cameras;
    std::map<std::string, AccessPointRecord> accessPoints;  // by BSSID text
    int nSets = -1;                                         // from a dump's header
};

std::string TestEnv(const char* pszName);
// Reads a camera file or a dump; false when it cannot be read.
bool ReadSimSegment(const std::string& path, SimSegment* pSegment);
// Waits until the simulator's dump reports at least nSets applied set
// requests, and reads it; pszDumpEnv names the variable holding the dump's
// path (the second segment's simulator has one of its own).
bool WaitForDump(int nSets, SimSegment* pSegment, unsigned dwTimeoutMs = 20000,
                 const char* pszDumpEnv = "KESTROVA_TEST_DUMP");

// The cameras a discovery lists, in order: every camera, then the second
// address of each camera that has one.
std::vector<CameraRecord> ExpectedDiscovery(const SimSegment& segment);
// The access points an access-point scan lists, in order, each once.
std::vector<AccessPointRecord> ExpectedAccessPoints(const SimSegment& segment);

// Row of the adapter table on the test's side of the segment, or -1.
class CAdapterList;
int FindTestAdapter(CAdapterList& adapters);
// Row of the adapter whose label or device name holds iface, or -1.
int FindAdapterNamed(CAdapterList& adapters, const std::string& iface);

std::string MacText(const unsigned char* pMac);

// Discovery and access-point bursts the simulator (its log named by
// KESTROVA_TEST_SIMLOG) has finished so far: its log gets one line when the
// last frame of a burst has left. A burst logged after a request means the
// simulator has also handled every frame that reached it before.
int SimBurstsLogged();
