// A flood of unrelated frames mixed with the cameras' discovery replies, as
// received by our receive path (a receive loop handing every frame to the
// camera scanner) and, in the same run, by a plain pcap_next_ex loop over the
// same wpcap.dll: frames per second and the replies that arrived intact.
//
//   bench_flood [ROUNDS]
//
// Environment (set by scripts/bench-flood.sh): KESTROVA_TEST_IFACE,
// KESTROVA_TEST_CAMERAS, KESTROVA_BENCH_SIMLOG (as for bench_discovery) and
// KESTROVA_BENCH_FLOOD, the simulator's flood frames per burst.
//
// Each round runs the plain loop and then our path on one discovery burst
// each; a "run" line per burst, then a "trace" line with the cost of the
// trace routine, then one "result" line with the medians.
#include "benchclock.h"
#include "camerascanner.h"
#include "cameraframes.h"
#include "plaincapture.h"
#include "rawio.h"
#include "simlog.h"
#include "trace.h"
#include "wireharness.h"

#include <windows.h>
#include <objbase.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

const int64_t IDLE_END_US = 2000000;   // a burst is over after this long without a frame
const int64_t RUN_BOUND_US = 180000000;

bool SameCamera(const CameraRecord& a, const CameraRecord& b)
{
    return std::memcmp(a.mac, b.mac, 6) == 0 && std::memcmp(a.ip, b.ip, 4) == 0 &&
           std::memcmp(a.netMask, b.netMask, 4) == 0 && std::memcmp(a.gateway, b.gateway, 4) == 0 &&
           std::memcmp(a.dns1, b.dns1, 4) == 0 && std::memcmp(a.dns2, b.dns2, 4) == 0 &&
           std::memcmp(a.dns3, b.dns3, 4) == 0 && a.port1 == b.port1 && a.port2 == b.port2 &&
           a.wifiCapability == b.wifiCapability && a.currentStatus == b.currentStatus &&
           std::strcmp(a.cameraName, b.cameraName) == 0 && std::strcmp(a.userName, b.userName) == 0 &&
           std::strcmp(a.password, b.password) == 0;
}

// Which of the expected cameras arrived intact.
class CIntactReplies {
public:
    explicit CIntactReplies(const std::vector<CameraRecord>& expected) : m_expected(expected)
    {
        for (size_t i = 0; i < expected.size(); ++i)
            m_index[MacText(expected[i].mac) + "/" + std::to_string(expected[i].ip[3])] = i;
        Reset();
    }
    void Reset() { m_seen.assign(m_expected.size(), false); }
    void Add(const CameraRecord& r)
    {
        auto it = m_index.find(MacText(r.mac) + "/" + std::to_string(r.ip[3]));
        if (it != m_index.end() && SameCamera(r, m_expected[it->second]))
            m_seen[it->second] = true;
    }
    int Count() const { return static_cast<int>(std::count(m_seen.begin(), m_seen.end(), true)); }

private:
    std::vector<CameraRecord> m_expected;
    std::map<std::string, size_t> m_index;
    std::vector<bool> m_seen;
};

struct RunFigures {
    long long nFrames = 0;
    long long nFlood = 0;
    int nIntact = 0;
    double dSpanMs = 0;
    double dFramesPerSecond = 0;
    int nBurstFrames = 0;
    double dWireFramesPerSecond = 0;
};

// Counters of the frames the current run saw, shared with the receive thread.
struct FrameCounters {
    std::atomic<long long> nFrames{0};
    std::atomic<long long> nFlood{0};
    std::atomic<long long> nReplies{0};
    std::atomic<int64_t> nFirstUs{0};
    std::atomic<int64_t> nLastUs{0};

    void Reset()
    {
        nFrames = 0;
        nFlood = 0;
        nReplies = 0;
        nFirstUs = 0;
        nLastUs = 0;
    }
    void Count(int nLength, const unsigned char* pFrame)
    {
        int64_t nNow = BenchNowUs();
        if (nFrames.fetch_add(1) == 0)
            nFirstUs = nNow;
        nLastUs = nNow;
        if (nLength >= 14 && pFrame[12] == 0x88 && pFrame[13] == 0xB5)
            ++nFlood;
        else if (IsProtocolFrame(nLength, pFrame) && IsDiscoverReplyOpcode(FrameOpcode(nLength, pFrame)))
            ++nReplies;
    }
};

FrameCounters g_counters;

// Our receive path: every frame goes to the scanner's receive filter, as the
// scanner's own callback does, and is counted on the way.
bool CountingFrameCallback(void* pContext, int nLength, unsigned char* pFrame)
{
    g_counters.Count(nLength, pFrame);
    static_cast<CCameraScanner*>(pContext)->OnFrame(nLength, pFrame);
    return true;
}

struct ReceiveThreadArgs {
    CReceiveLoop* pLoop;
    const char* pszDevice;
    CCameraScanner* pScanner;
};

DWORD WINAPI ReceiveThread(LPVOID pParam)
{
    ReceiveThreadArgs* pArgs = static_cast<ReceiveThreadArgs*>(pParam);
    pArgs->pLoop->Run(pArgs->pszDevice, CountingFrameCallback, pArgs->pScanner);
    return 0;
}

class CListener : public IScanListener {
public:
    std::atomic<int> m_nScanReplies{0};
    void OnScanReply() override { ++m_nScanReplies; }
};

class CFloodBench {
public:
    CFloodBench(const std::vector<CameraRecord>& expected, long long nFlood, const std::string& simLog)
        : m_expected(expected), m_intact(expected), m_nFloodPerBurst(nFlood), m_simLog(simLog)
    {
    }

    bool Prepare()
    {
        m_nAdapter = FindTestAdapter(m_scanner);
        if (m_nAdapter < 0) {
            std::fprintf(stderr, "bench: no adapter for %s\n", TestEnv("KESTROVA_TEST_IFACE").c_str());
            return false;
        }
        m_scanner.SetSelection(m_nAdapter);
        return true;
    }

    bool RunPlain(RunFigures* pFigures)
    {
        CPlainCapture capture;
        std::string error;
        if (!capture.Open(TestEnv("KESTROVA_TEST_IFACE").c_str(), &error)) {
            std::fprintf(stderr, "bench: plain capture: %s\n", error.c_str());
            return false;
        }
        g_counters.Reset();
        m_intact.Reset();
        SendDiscovery();
        int64_t nStart = BenchNowUs();
        for (;;) {
            const unsigned char* pFrame = nullptr;
            int nLength = 0;
            int nGot = capture.Next(&pFrame, &nLength);
            if (nGot < 0)
                break;
            if (nGot > 0) {
                g_counters.Count(nLength, pFrame);
                if (IsProtocolFrame(nLength, pFrame) && IsDiscoverReplyOpcode(FrameOpcode(nLength, pFrame))) {
                    CameraRecord r;
                    ParseDiscoveryReply(nLength, pFrame, &r);
                    m_intact.Add(r);
                }
            }
            if (BurstOver(nStart))
                break;
        }
        capture.Close();
        return Finish(pFigures);
    }

    bool RunPath(RunFigures* pFigures)
    {
        g_counters.Reset();
        m_scanner.ClearCameras();
        m_scanner.SetListener(&m_listener);
        CReceiveLoop loop;
        ReceiveThreadArgs args = {&loop, m_scanner.GetItem(m_nAdapter)->pszDeviceName, &m_scanner};
        HANDLE hThread = ::CreateThread(nullptr, 0, ReceiveThread, &args, 0, nullptr);
        bool bReady = WaitUntilReceiving();
        g_counters.Reset();
        m_scanner.Discover();
        int64_t nStart = BenchNowUs();
        while (!BurstOver(nStart))
            ::Sleep(5);
        loop.Stop();
        ::WaitForSingleObject(hThread, INFINITE);
        ::CloseHandle(hThread);
        m_intact.Reset();
        std::vector<CameraRecord> listed;
        m_scanner.m_cameras.Snapshot(&listed);
        for (const CameraRecord& r : listed)
            m_intact.Add(r);
        if (!bReady)
            std::fprintf(stderr, "bench: the receive loop never showed a frame of its own before the burst\n");
        return Finish(pFigures);
    }

    // The receive loop posts its reads on its own thread: send frames of no
    // protocol of ours until the loop hands one back (outgoing frames are
    // captured too), so that the burst cannot start before it listens.
    bool WaitUntilReceiving()
    {
        unsigned char probe[60] = {};
        std::memset(probe, 0xFF, 6);
        probe[12] = 0x88;
        probe[13] = 0xB6;
        for (int i = 0; i < 100; ++i) {
            SendFrame(m_scanner.GetItem(m_nAdapter)->pszDeviceName, probe, sizeof(probe));
            int64_t nUntil = BenchNowUs() + 100000;
            while (BenchNowUs() < nUntil) {
                if (g_counters.nFrames > 0)
                    return true;
                ::Sleep(2);
            }
        }
        return false;
    }

    // The trace routine's cost per call: as the receive path calls it, and
    // OutputDebugStringA itself.
    void MeasureTrace()
    {
        const int CALLS = 20000;
        int64_t nStart = BenchNowUs();
        for (int i = 0; i < CALLS; ++i)
            KTrace("HandleReadComplete: Entry...\n");
        double dTraceUs = static_cast<double>(BenchNowUs() - nStart) / CALLS;
        nStart = BenchNowUs();
        for (int i = 0; i < CALLS; ++i)
            ::OutputDebugStringA("HandleReadComplete: Entry...\n");
        double dRawUs = static_cast<double>(BenchNowUs() - nStart) / CALLS;
        std::printf("trace ktrace_us_per_call=%.3f outputdebugstring_us_per_call=%.3f debugger=%d\n", dTraceUs,
                    dRawUs, ::IsDebuggerPresent() ? 1 : 0);
        std::fflush(stdout);
    }

    int Requests() const { return m_nRequests; }

    // Waits (bounded) for the simulator to log the burst of request k (1-based).
    bool BurstOf(int k, SimBurst* pBurst)
    {
        int64_t nUntil = BenchNowUs() + 30000000;
        for (;;) {
            std::vector<SimBurst> found;
            for (const SimBurst& b : ReadSimBursts(m_simLog))
                if (b.kind == "discovery")
                    found.push_back(b);
            if (static_cast<int>(found.size()) >= k) {
                *pBurst = found[static_cast<size_t>(k - 1)];
                return true;
            }
            if (BenchNowUs() > nUntil)
                return false;
            ::Sleep(50);
        }
    }

private:
    void SendDiscovery()
    {
        CDiscoveryPacket packet;
        BuildDiscoveryRequest(packet);
        SendFrame(m_scanner.GetItem(m_nAdapter)->pszDeviceName, packet.GetData(), packet.m_nLength);
        ++m_nRequests;
    }

    bool BurstOver(int64_t nStart)
    {
        int64_t nNow = BenchNowUs();
        // The burst is all there once its flood and its replies are; frames
        // of this side's own (the request, heard back) do not count.
        long long nWanted = m_nFloodPerBurst + static_cast<long long>(m_expected.size());
        if (g_counters.nFlood + g_counters.nReplies >= nWanted)
            return true;
        if (nNow - nStart > RUN_BOUND_US)
            return true;
        int64_t nLast = g_counters.nFrames > 0 ? g_counters.nLastUs.load() : nStart;
        return nNow - nLast > IDLE_END_US;
    }

    bool Finish(RunFigures* pFigures)
    {
        RunFigures& f = *pFigures;
        f.nFrames = g_counters.nFrames;
        f.nFlood = g_counters.nFlood;
        f.nIntact = m_intact.Count();
        int64_t nSpan = g_counters.nLastUs - g_counters.nFirstUs;
        f.dSpanMs = UsToMs(nSpan);
        f.dFramesPerSecond = nSpan > 0 ? static_cast<double>(f.nFrames - 1) * 1e6 / static_cast<double>(nSpan) : 0;
        SimBurst burst;
        if (BurstOf(m_nRequests, &burst)) {
            f.nBurstFrames = burst.nFrames;
            f.dWireFramesPerSecond = burst.dFramesPerSecond;
        }
        return f.nFrames > 0;
    }

public:
    // Discover() of the scanner sends one request as well.
    void CountScannerRequest() { ++m_nRequests; }

private:
    std::vector<CameraRecord> m_expected;
    CIntactReplies m_intact;
    long long m_nFloodPerBurst;
    std::string m_simLog;
    CCameraScanner m_scanner;
    CListener m_listener;
    int m_nAdapter = -1;
    int m_nRequests = 0;
};

void PrintRun(const char* pszMode, int nRound, const RunFigures& f, int nExpected)
{
    std::printf("run mode=%s round=%d frames=%lld flood=%lld replies_intact=%d replies_expected=%d span_ms=%.1f "
                "frames_per_s=%.0f burst_frames=%d wire_frames_per_s=%.0f\n",
                pszMode, nRound, f.nFrames, f.nFlood, f.nIntact, nExpected, f.dSpanMs, f.dFramesPerSecond,
                f.nBurstFrames, f.dWireFramesPerSecond);
    std::fflush(stdout);
}

double Median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

}  // namespace

int main(int argc, char** argv)
{
    int nRounds = argc > 1 ? std::atoi(argv[1]) : 2;
    SimSegment segment;
    if (!ReadSimSegment(TestEnv("KESTROVA_TEST_CAMERAS"), &segment)) {
        std::fprintf(stderr, "bench: cannot read the camera file\n");
        return 2;
    }
    std::vector<CameraRecord> expected = ExpectedDiscovery(segment);
    long long nFlood = std::atoll(TestEnv("KESTROVA_BENCH_FLOOD").c_str());
    int nExpected = static_cast<int>(expected.size());

    ::CoInitialize(nullptr);
    int nResult = 1;
    {
        CFloodBench bench(expected, nFlood, TestEnv("KESTROVA_BENCH_SIMLOG"));
        if (bench.Prepare()) {
            nResult = 0;
            std::vector<double> plainRates, pathRates;
            long long nPlainFramesMin = -1, nPathFramesMin = -1;
            int nPlainIntactMin = nExpected, nPathIntactMin = nExpected;
            for (int k = 1; k <= nRounds && nResult == 0; ++k) {
                RunFigures plain, path;
                if (!bench.RunPlain(&plain))
                    nResult = 1;
                PrintRun("plain", k, plain, nExpected);
                bench.CountScannerRequest();
                if (!bench.RunPath(&path))
                    nResult = 1;
                PrintRun("path", k, path, nExpected);
                plainRates.push_back(plain.dFramesPerSecond);
                pathRates.push_back(path.dFramesPerSecond);
                nPlainFramesMin = nPlainFramesMin < 0 ? plain.nFrames : std::min(nPlainFramesMin, plain.nFrames);
                nPathFramesMin = nPathFramesMin < 0 ? path.nFrames : std::min(nPathFramesMin, path.nFrames);
                nPlainIntactMin = std::min(nPlainIntactMin, plain.nIntact);
                nPathIntactMin = std::min(nPathIntactMin, path.nIntact);
            }
            bench.MeasureTrace();
            double dPlain = Median(plainRates), dPath = Median(pathRates);
            std::printf("result plain_frames_per_s=%.0f path_frames_per_s=%.0f ratio=%.2f plain_frames_min=%lld "
                        "path_frames_min=%lld plain_replies_intact_min=%d path_replies_intact_min=%d "
                        "replies_expected=%d\n",
                        dPlain, dPath, dPlain > 0 ? dPath / dPlain : 0.0, nPlainFramesMin, nPathFramesMin,
                        nPlainIntactMin, nPathIntactMin, nExpected);
        }
    }
    ::CoUninitialize();
    return nResult;
}
