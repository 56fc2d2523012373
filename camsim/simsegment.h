// The cameras one simulator plays: each camera's network settings, its
// wireless settings and the access points it reports, plus the pool of access
// points those lists refer to.
#pragma once

#include "macaddress.h"  // MacKey: a camera by its MAC
#include "records.h"
#include "statustable.h"  // statuses and their modes, as the cameras report them

#include <cstdint>
#include <vector>

// Upper bound of cameras in one segment: host numbers of the generated
// addresses run out beyond it, and a discovery burst of this size already
// takes a good while on a veth pair.
const int MAX_SIM_CAMERAS = 60000;
// An access-point list must fit one Ethernet frame: 19 + 43 * 34 = 1481 bytes.
const int MAX_LISTED_ACCESS_POINTS = 34;
const int MAX_ETHERNET_FRAME = 1514;

struct SimCamera {
    // Network settings as a discovery reply carries them; interfaceType and
    // addressMode stay 0.
    CameraRecord record;
    // Wireless settings last stored by a set-wireless request (or the start values).
    unsigned char wlanType;
    unsigned char wlanEncryption;
    char wlanSsid[SSID_FIELD_SIZE];
    char wlanKey[KEY_BUFFER_SIZE];
    // Indexes into SimSegment::accessPoints, in the order the camera lists them.
    std::vector<int> accessPoints;
    // A second discovery reply with this address is sent after the burst when
    // hasAltIp is set (a camera that changed its address).
    bool hasAltIp;
    unsigned char altIp[4];
};

// Another host on the segment, no camera: it answers address resolution
// requests for its address, as a printer or a laptop holding it would.
struct SimArpHost {
    uint32_t address = 0;  // first byte highest
    unsigned char mac[6] = {0, 0, 0, 0, 0, 0};
};

struct SimSegment {
    std::vector<SimCamera> cameras;
    std::vector<AccessPointRecord> accessPoints;
};

// A camera with every field zero and no access points.
SimCamera EmptySimCamera();

// Gives the first nCameras cameras that have none a changed address: their
// own with the last byte XOR 0x80, so it always differs. Returns how many got one.
int AssignChangedAddresses(SimSegment* pSegment, int nCameras);
