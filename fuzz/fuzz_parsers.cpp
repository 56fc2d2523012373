// Every received-frame parser, fed frames of any length and content. The frame
// is copied into a buffer of exactly its length so that any read past the
// received bytes is caught.
#include "cameraframes.h"
#include "recordtexts.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::vector<unsigned char> frame(data, data + size);
    int n = static_cast<int>(size);
    const unsigned char* p = frame.empty() ? nullptr : frame.data();
    if (p == nullptr)
        return 0;

    CameraRecord camera;
    ParseDiscoveryReply(n, p, &camera);
    if (camera.cameraName[32] != 0 || camera.userName[32] != 0 || camera.password[32] != 0)
        std::abort();
    if (camera.port1 < 0 || camera.port1 > 65535 || camera.port2 < 0 || camera.port2 > 65535)
        std::abort();
    for (int c = 0; c < CAMERA_COLUMNS; ++c)
        (void)CameraCellText(camera, c);

    int count = AccessPointEntryCount(n, p);
    if (count < 0 || (count > 0 && AP_ENTRIES_OFFSET + AP_ENTRY_SIZE * count > n))
        std::abort();
    for (int i = 0; i < count; ++i) {
        AccessPointRecord ap;
        ReadAccessPointEntry(p, i, &ap);
        for (int c = 0; c < ACCESS_POINT_COLUMNS; ++c)
            (void)AccessPointCellText(ap, c);
    }

    int traceable = TraceableLength(n, p);
    if (traceable < 0 || traceable > n)
        std::abort();
    if (n > 17 && ((p[17] & 0x0F) == 2 || (p[17] & 0x0F) == 3) && traceable > 90)
        std::abort();
    if (n > 17 && p[17] == OP_SET_WLAN && traceable > 53)
        std::abort();

    (void)FrameLogLine(n, p);
    if (IsProtocolFrame(n, p))
        (void)FrameOpcode(n, p);
    return 0;
}
