// The scanner's phase filter and merge over a sequence of frames. Input: a
// phase byte, then frames, each as a 2-byte little-endian length and its
// bytes. Checks that the lists never hold duplicates and only grow.
#include "cameraframes.h"
#include "scanmerge.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    int phase = data[0] % 4;
    size_t pos = 1;
    CRecordList<CameraRecord> cameras;
    CRecordList<AccessPointRecord> accessPoints;
    int lastCameras = 0, lastAps = 0;

    while (pos + 2 <= size) {
        size_t len = data[pos] | (static_cast<size_t>(data[pos + 1]) << 8);
        pos += 2;
        if (len > size - pos)
            len = size - pos;
        std::vector<unsigned char> frame(data + pos, data + pos + len);
        pos += len;
        int n = static_cast<int>(len);
        if (n == 0)
            continue;
        const unsigned char* p = frame.data();
        if (!IsProtocolFrame(n, p))
            continue;
        unsigned char op = FrameOpcode(n, p);
        if (!IsAcceptedInPhase(phase, op))
            continue;
        if (phase == PHASE_IDLE)
            std::abort();  // nothing is accepted while idle
        if (phase == PHASE_CONFIG)
            continue;  // configuration replies change no list
        if (op == OP_AP_LIST) {
            int added = MergeAccessPointList(accessPoints, n, p);
            if (added < 0 || added > AccessPointEntryCount(n, p))
                std::abort();
        } else {
            MergeDiscoveryReply(cameras, n, p);
        }
        if (cameras.GetCount() < lastCameras || accessPoints.GetCount() < lastAps)
            std::abort();
        lastCameras = cameras.GetCount();
        lastAps = accessPoints.GetCount();
    }

    std::vector<CameraRecord> cams;
    cameras.Snapshot(&cams);
    for (size_t i = 0; i < cams.size(); ++i)
        for (size_t j = i + 1; j < cams.size(); ++j)
            if (std::memcmp(cams[i].mac, cams[j].mac, 6) == 0 && std::memcmp(cams[i].ip, cams[j].ip, 4) == 0)
                std::abort();
    std::vector<AccessPointRecord> aps;
    accessPoints.Snapshot(&aps);
    for (size_t i = 0; i < aps.size(); ++i)
        for (size_t j = i + 1; j < aps.size(); ++j)
            if (std::memcmp(aps[i].mac, aps[j].mac, 6) == 0)
                std::abort();
    return 0;
}
