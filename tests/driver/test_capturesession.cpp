// The driver library's capture session against a capture library of the
// test's own: what the session does with the headers that library hands it.
#include "capturesession.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <memory>
#include <vector>

namespace {

// The capture library: one frame after another from a script, then
// nothing (each later call waits a millisecond and times out).
struct ScriptedFrame {
    unsigned caplen;
    unsigned len;
    std::vector<unsigned char> bytes;
};
std::vector<ScriptedFrame> g_script;
std::atomic<int> g_nextCalls{0};
pcap_pkthdr g_header;
pcap_t* const FAKE_HANDLE = reinterpret_cast<pcap_t*>(0x1000);

pcap_t* __cdecl FakeOpenLive(const char*, int, int, int, char* pszErrors)
{
    pszErrors[0] = '\0';
    return FAKE_HANDLE;
}
int __cdecl FakeNextEx(pcap_t*, pcap_pkthdr** ppHeader, const unsigned char** ppData)
{
    int n = g_nextCalls.fetch_add(1);
    if (n >= static_cast<int>(g_script.size())) {
        Sleep(1);
        return PCAP_TIMED_OUT;
    }
    const ScriptedFrame& frame = g_script[n];
    g_header = pcap_pkthdr{0, 0, frame.caplen, frame.len};
    *ppHeader = &g_header;
    *ppData = frame.bytes.data();
    return PCAP_FRAME_READ;
}
int __cdecl FakeSend(pcap_t*, const unsigned char*, int) { return 0; }
void __cdecl FakeBreak(pcap_t*) {}
void __cdecl FakeClose(pcap_t*) {}
char* __cdecl FakeError(pcap_t*)
{
    static char none[] = "";
    return none;
}

CPcapApi FakeApi()
{
    CPcapApi api = {};
    api.open_live = FakeOpenLive;
    api.next_ex = FakeNextEx;
    api.sendpacket = FakeSend;
    api.breakloop = FakeBreak;
    api.close = FakeClose;
    api.geterr = FakeError;
    return api;
}

std::vector<unsigned char> Frame(unsigned char mark)
{
    std::vector<unsigned char> frame(155, mark);
    std::memset(frame.data(), 0xFF, 6);  // broadcast
    frame[12] = 0x23;
    frame[13] = 0x2A;
    return frame;
}

bool WaitFor(const std::atomic<int>& counter, int wanted, DWORD ms)
{
    DWORD start = GetTickCount();
    while (counter.load() < wanted) {
        if (GetTickCount() - start > ms)
            return false;
        Sleep(5);
    }
    return true;
}

// A header whose lengths are not a frame's (more than the snap length; a
// capture library has been seen to hand such lengths back, pointer values
// in place of caplen and len) is dropped: it can never fit a read nor the
// frame ring, and waiting for room for it stopped the capture for good.
TEST(CaptureSession, AHeaderLongerThanTheSnapLengthIsDroppedAndCaptureGoesOn)
{
    const unsigned char good = 0x5A;
    g_script = {
        {0x7FF8C390u, 0x7FF89ED0u, Frame(0x11)},  // lengths no frame has
        {2000, 2000, Frame(0x22)},                 // longer than the snap length
        {155, 155, Frame(good)},
    };
    g_nextCalls = 0;
    static const CPcapApi api = FakeApi();
    auto session = std::make_shared<CCaptureSession>(&api, FAKE_HANDLE, "fake", 1518, nullptr);
    ASSERT_TRUE(session->SetPacketFilter(NDIS_PACKET_TYPE_PROMISCUOUS));
    // No read is posted yet: frames go to the ring, or are dropped. The
    // capture keeps asking for frames after the script's end.
    EXPECT_TRUE(WaitFor(g_nextCalls, static_cast<int>(g_script.size()) + 3, 10000))
        << "the capture stopped after " << g_nextCalls.load() << " frames";

    std::vector<unsigned char> buffer(sizeof(DRIVER_READ) + 1518);
    auto* pRead = reinterpret_cast<DRIVER_READ*>(buffer.data());
    pRead->Capacity = 1518;
    OVERLAPPED overlapped = {};
    overlapped.hEvent = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    DWORD dwBytes = 0;
    BOOL bAtOnce = session->PostRead(pRead, &dwBytes, &overlapped);
    EXPECT_TRUE(bAtOnce) << "the good frame waits in the ring";
    EXPECT_EQ(dwBytes, 155u);
    EXPECT_EQ(pRead->BytesReceived, 155u);
    EXPECT_EQ(DriverReadFrame(pRead)[20], good);
    if (!bAtOnce)
        session->WithdrawRead(pRead);
    session->Shutdown();
    CloseHandle(overlapped.hEvent);
}

}  // namespace
