// Reads frames through W32N55.dll over Wine's own wpcap.dll, as the program
// does, and checks each one: its length and every byte. Run by
// capture_header.sh over a stand-in for the system's capture library
// (fakepcap.c), whose frames and their rule this file repeats. Prints one
// line per frame; exit code 0 only when every frame arrived whole.
#include "w32ndriver.h"

#include <cstdio>
#include <cstring>
#include <vector>

namespace {

// The index is the frame's number: the nth read in main is held against entry n, so a lost, extra
// or reordered frame also spoils the match for those after it.
const unsigned FRAME_LENGTHS[] = {60, 155, 1514, 61};
const DWORD FRAME_WAIT_MS = 60000;  // generous: 32-bit Wine under emulation

// The cast keeps the low eight bits: byte 100 of frame 2 is 62 + 700 + 1 = 763, which wraps to
// 251. The n term makes neighbouring frames differ in every byte past the first six.
unsigned char FrameByte(unsigned n, unsigned i)
{
    return i < 6 ? 0xFF : static_cast<unsigned char>(n * 31 + i * 7 + 1);
}

bool FirstDeviceName(std::vector<char>& name)
{
    HANDLE hList = W32N_OpenAdapterList();
    if (hList == nullptr || hList == INVALID_HANDLE_VALUE) {
        std::printf("capture-probe: no adapter list (error %lu)\n", W32N_GetLastError());
        return false;
    }
    HANDLE hInfo = W32N_GetFirstAdapter(hList);
    bool bFound = false;
    if (hInfo != nullptr && hInfo != INVALID_HANDLE_VALUE) {
        DWORD dwSize = 0;
        // With no buffer this call only asks for the size. The extra byte added below keeps the
        // vector from being empty, and the second call alone decides success.
        W32N_GetAdapterDeviceName(hInfo, nullptr, &dwSize);
        name.assign(dwSize + 1, '\0');
        dwSize = static_cast<DWORD>(name.size());
        bFound = W32N_GetAdapterDeviceName(hInfo, name.data(), &dwSize) == ERROR_SUCCESS;
        W32N_ReleaseAdapter(hInfo);
    }
    W32N_CloseAdapterList(hList);
    if (!bFound)
        std::printf("capture-probe: no adapter listed\n");
    return bFound;
}

}  // namespace

int main()
{
    std::vector<char> name;
    if (!FirstDeviceName(name))
        return 1;
    HANDLE hAdapter = W32N_OpenAdapter(name.data());
    if (hAdapter == INVALID_HANDLE_VALUE || hAdapter == nullptr) {
        std::printf("capture-probe: could not open %s (error %lu)\n", name.data(), W32N_GetLastError());
        return 1;
    }
    ULONG nFilter = NDIS_PACKET_TYPE_PROMISCUOUS;
    DRIVER_REQUEST request = {};
    request.RequestType = DRIVER_REQUEST_SET;
    request.Oid = OID_GEN_CURRENT_PACKET_FILTER;
    request.InformationBuffer = &nFilter;
    request.InformationBufferLength = sizeof(nFilter);
    if (W32N_MakeNdisRequest(hAdapter, &request, nullptr, TRUE) != NDIS_STATUS_SUCCESS) {
        std::printf("capture-probe: the packet filter was refused\n");
        W32N_CloseAdapter(hAdapter);
        return 1;
    }

    const DWORD CAPACITY = 2048;
    // One block holds the read's header and the frame bytes behind it; the capacity exceeds the
    // longest frame, 1514 bytes.
    std::vector<unsigned char> storage(sizeof(DRIVER_READ) + CAPACITY);
    HANDLE hEvent = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    int nFailures = 0;
    for (unsigned n = 0; n < sizeof(FRAME_LENGTHS) / sizeof(FRAME_LENGTHS[0]); n++) {
        // Clears the previous frame's bytes, status and count, so that leftovers cannot pass for
        // this frame.
        std::memset(storage.data(), 0, storage.size());
        auto* pRead = reinterpret_cast<DRIVER_READ*>(storage.data());
        pRead->Capacity = CAPACITY;
        OVERLAPPED overlapped = {};
        overlapped.hEvent = hEvent;
        DWORD dwBytes = 0;
        // A true result means the frame was already there and needs no wait; ERROR_IO_PENDING
        // means the event will tell.
        if (!W32N_PacketRead(hAdapter, pRead, &dwBytes, &overlapped, 0)) {
            DWORD dwError = W32N_GetLastError();
            if (dwError != ERROR_IO_PENDING) {
                std::printf("capture-probe: frame %u: the read failed (error %lu)\n", n, dwError);
                nFailures++;
                break;
            }
            if (WaitForSingleObject(hEvent, FRAME_WAIT_MS) != WAIT_OBJECT_0) {
                std::printf("capture-probe: frame %u (%u bytes) never arrived\n", n, FRAME_LENGTHS[n]);
                // The pending read still refers to storage and overlapped, so it is withdrawn
                // before the break ends their use.
                W32N_PacketReadCancel(hAdapter, pRead);
                nFailures++;
                break;
            }
        }
        const unsigned char* pFrame = DriverReadFrame(pRead);
        unsigned nWrong = 0;
        // The second bound keeps a wrong BytesReceived from running past the buffer.
        for (unsigned i = 0; i < pRead->BytesReceived && i < CAPACITY; i++)
            nWrong += pFrame[i] != FrameByte(n, i) ? 1 : 0;
        // The length needs its own test: frame 1 cut to 100 of its 155 bytes would show no
        // differing byte.
        bool bGood = pRead->Status == 0 && pRead->BytesReceived == FRAME_LENGTHS[n] && nWrong == 0;
        std::printf("capture-probe: frame %u: status 0x%lx, %lu bytes (sent %u), %u bytes differ: %s\n", n,
                    pRead->Status, pRead->BytesReceived, FRAME_LENGTHS[n], nWrong, bGood ? "ok" : "WRONG");
        nFailures += bGood ? 0 : 1;
    }
    // The breaks above land here too, so a failed read also closes both handles.
    CloseHandle(hEvent);
    W32N_CloseAdapter(hAdapter);
    std::printf("capture-probe: %s\n", nFailures == 0 ? "every frame arrived whole" : "FAIL");
    return nFailures == 0 ? 0 : 1;
}
