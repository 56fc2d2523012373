/*
 * Supplies the zeroed camera that others are built from, and marks cameras as having changed their
 * address.
 */
#include "simsegment.h"

#include <cstring>

SimCamera EmptySimCamera()
{
    SimCamera camera;
    std::memset(&camera.record, 0, sizeof(camera.record));
    camera.wlanType = 0;
    camera.wlanEncryption = 0;
    std::memset(camera.wlanSsid, 0, sizeof(camera.wlanSsid));
    std::memset(camera.wlanKey, 0, sizeof(camera.wlanKey));
    camera.hasAltIp = false;
    std::memset(camera.altIp, 0, sizeof(camera.altIp));
    return camera;
}

int AssignChangedAddresses(SimSegment* pSegment, int nCameras)
{
    int nAssigned = 0;
    for (SimCamera& camera : pSegment->cameras) {
        if (nAssigned >= nCameras)
            break;
        // Cameras already marked are passed over uncounted, so a second call moves on to further
        // cameras.
        if (camera.hasAltIp)
            continue;
        std::memcpy(camera.altIp, camera.record.ip, 4);
        camera.altIp[3] ^= 0x80;
        camera.hasAltIp = true;
        ++nAssigned;
    }
    return nAssigned;
}
