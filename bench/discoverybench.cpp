// Discovery at scale: the finder view with the real scanner and driver
// library asks the simulated cameras of its segment to answer one discovery,
// and measures how the burst goes through the receive path, the scanner and
// the camera list.
//
//   bench_discovery N [ROUNDS]
//
// Environment (set by scripts/bench-discovery.sh): KESTROVA_TEST_IFACE, the
// adapter on the segment; KESTROVA_TEST_CAMERAS, the simulated cameras as a
// camera file; KESTROVA_BENCH_SIMLOG, the simulator's log (Windows paths).
//
// After a warm-up discovery, each round prints one "round" line; a final
// "result" line gives the worst figure of all rounds for each column, and a
// "verify" line the same stall figures while "Apply" on one camera is
// verified (every camera answers each of its rounds).
//
// Beside each round, the same process fills a plain report list view of the
// camera list's size with the same N rows of six cells, the way a program
// that has all its rows at hand does it at best (redraw off, the count set
// up front, the rows inserted, then one paint). Its time is the reference
// the finder view is measured against, taken under the same load.
#include "benchclock.h"
#include "benchview.h"
#include "recordtexts.h"
#include "simlog.h"
#include "uistallmeter.h"
#include "wireharness.h"

#include <windows.h>
#include <commctrl.h>
#include <objbase.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// A round ends when the list is complete, or when no reply has come for
// this long (replies were lost).
const int64_t QUIET_END_US = 3000000;
const DWORD ROUND_BOUND_MS = 180000;
// After the list is complete, the pump keeps measuring a little longer so
// the last repaint is part of the round.
const DWORD SETTLE_MS = 200;
// The verification after "Apply", asked every VERIFY_ROUND_MS as the window
// does, is bounded well below the window's 60 s: the camera answers at once.
const DWORD BENCH_VERIFY_BOUND_MS = 20000;

struct RoundFigures {
    int nReplies = 0;
    int nLost = 0;
    int nListed = 0;
    int nRows = 0;
    int nRowsWrong = 0;
    double dSendMs = 0;
    double dRequestToLastReplyMs = 0;
    double dFirstToLastReplyMs = 0;
    double dListAfterLastReplyMs = -1;  // -1: the list never showed all cameras
    double dRequestToListMs = -1;
    double dMaxUiGapMs = 0;
    double dMaxPingMs = 0;
    double dUpdateMs = 0;
    double dMaxUpdateMs = 0;
    int nUpdates = 0;
    double dWireMs = 0;
    double dWireFramesPerSecond = 0;
    double dPlainFillMs = 0;     // the reference fill of this round
    double dRatioToPlain = -1;   // request to list over that fill; -1: none
};

void Print(const char* pszKind, int nCameras, int nRound, const RoundFigures& f)
{
    double dRatio = f.dWireMs > 0 ? f.dRequestToLastReplyMs / f.dWireMs : 0.0;
    double dUsPerCamera = nCameras > 0 ? f.dUpdateMs * 1000.0 / nCameras : 0.0;
    std::printf("%s n=%d round=%d received=%d lost=%d listed=%d rows=%d rows_wrong=%d send_ms=%.1f "
                "request_to_last_reply_ms=%.1f first_to_last_reply_ms=%.1f list_after_last_reply_ms=%.1f "
                "request_to_list_ms=%.1f max_ui_gap_ms=%.1f max_ping_latency_ms=%.1f ui_update_ms=%.1f "
                "ui_update_max_ms=%.1f ui_updates=%d ui_us_per_camera=%.1f wire_ms=%.2f wire_frames_per_s=%.0f "
                "ratio_to_wire=%.2f plain_fill_ms=%.1f ratio_to_plain=%.2f\n",
                pszKind, nCameras, nRound, f.nReplies, f.nLost, f.nListed, f.nRows, f.nRowsWrong, f.dSendMs,
                f.dRequestToLastReplyMs, f.dFirstToLastReplyMs, f.dListAfterLastReplyMs, f.dRequestToListMs,
                f.dMaxUiGapMs, f.dMaxPingMs, f.dUpdateMs, f.dMaxUpdateMs, f.nUpdates, dUsPerCamera, f.dWireMs,
                f.dWireFramesPerSecond, dRatio, f.dPlainFillMs, f.dRatioToPlain);
    std::fflush(stdout);
}

// The worst of each column over the rounds.
RoundFigures Worst(const std::vector<RoundFigures>& rounds)
{
    RoundFigures w = rounds.front();
    for (const RoundFigures& f : rounds) {
        w.nReplies = std::min(w.nReplies, f.nReplies);
        w.nLost = std::max(w.nLost, f.nLost);
        w.nListed = std::min(w.nListed, f.nListed);
        w.nRows = std::min(w.nRows, f.nRows);
        w.nRowsWrong = std::max(w.nRowsWrong, f.nRowsWrong);
        w.dSendMs = std::max(w.dSendMs, f.dSendMs);
        w.dRequestToLastReplyMs = std::max(w.dRequestToLastReplyMs, f.dRequestToLastReplyMs);
        w.dFirstToLastReplyMs = std::max(w.dFirstToLastReplyMs, f.dFirstToLastReplyMs);
        if (f.dListAfterLastReplyMs < 0 || w.dListAfterLastReplyMs < 0)
            w.dListAfterLastReplyMs = -1;
        else
            w.dListAfterLastReplyMs = std::max(w.dListAfterLastReplyMs, f.dListAfterLastReplyMs);
        if (f.dRequestToListMs < 0 || w.dRequestToListMs < 0)
            w.dRequestToListMs = -1;
        else
            w.dRequestToListMs = std::max(w.dRequestToListMs, f.dRequestToListMs);
        w.dMaxUiGapMs = std::max(w.dMaxUiGapMs, f.dMaxUiGapMs);
        w.dMaxPingMs = std::max(w.dMaxPingMs, f.dMaxPingMs);
        w.dUpdateMs = std::max(w.dUpdateMs, f.dUpdateMs);
        w.dMaxUpdateMs = std::max(w.dMaxUpdateMs, f.dMaxUpdateMs);
        w.nUpdates = std::max(w.nUpdates, f.nUpdates);
        w.dWireMs = std::min(w.dWireMs, f.dWireMs);
        w.dWireFramesPerSecond = std::max(w.dWireFramesPerSecond, f.dWireFramesPerSecond);
        // The ratio of each round's own times: worst ratio, fastest reference.
        w.dPlainFillMs = std::min(w.dPlainFillMs, f.dPlainFillMs);
        if (f.dRatioToPlain < 0 || w.dRatioToPlain < 0)
            w.dRatioToPlain = -1;
        else
            w.dRatioToPlain = std::max(w.dRatioToPlain, f.dRatioToPlain);
    }
    return w;
}

LRESULT CALLBACK PlainHostProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam)
{
    return ::DefWindowProcA(hWnd, uMsg, wParam, lParam);
}

// The reference: a report list view in a window of its own, as large as the
// finder's camera list, filled with the cameras' rows and painted once.
// Returns the milliseconds from the start of the fill to the end of that paint.
double PlainFillMs(const std::vector<CameraRecord>& cameras, int nRows, const RECT& listRect)
{
    static const char* const HEADERS[CAMERA_COLUMNS] = {"MAC", "IP", "Net Mask", "Gateway", "WIFI Capability",
                                                        "Current Status"};
    static const int WIDTHS[CAMERA_COLUMNS] = {160, 120, 120, 120, 120, 120};
    WNDCLASSA wc;
    std::memset(&wc, 0, sizeof(wc));
    wc.lpfnWndProc = PlainHostProc;
    wc.hInstance = ::GetModuleHandleA(nullptr);
    wc.lpszClassName = "KestrovaPlainFill";
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    ::RegisterClassA(&wc);
    HWND hHost = ::CreateWindowExA(0, wc.lpszClassName, "plain fill", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 900, 700,
                                   nullptr, nullptr, wc.hInstance, nullptr);
    int nWidth = listRect.right - listRect.left;
    int nHeight = listRect.bottom - listRect.top;
    HWND hList = ::CreateWindowExA(WS_EX_CLIENTEDGE, WC_LISTVIEWA, "",
                                   WS_CHILD | WS_VISIBLE | WS_BORDER | LVS_REPORT | LVS_SINGLESEL, 10, 40, nWidth,
                                   nHeight, hHost, nullptr, wc.hInstance, nullptr);
    for (int c = 0; c < CAMERA_COLUMNS; ++c) {
        LVCOLUMNA column;
        std::memset(&column, 0, sizeof(column));
        column.mask = LVCF_FMT | LVCF_WIDTH | LVCF_TEXT | LVCF_SUBITEM;
        column.fmt = LVCFMT_LEFT;
        column.cx = WIDTHS[c];
        column.pszText = const_cast<char*>(HEADERS[c]);
        column.iSubItem = c;
        ::SendMessageA(hList, LVM_INSERTCOLUMNA, static_cast<WPARAM>(c), reinterpret_cast<LPARAM>(&column));
    }
    ::UpdateWindow(hHost);
    MSG msg;
    while (::PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
        ::DispatchMessageA(&msg);

    int64_t nStart = BenchNowUs();
    ::SendMessageA(hList, WM_SETREDRAW, FALSE, 0);
    ::SendMessageA(hList, LVM_SETITEMCOUNT, static_cast<WPARAM>(nRows), 0);
    for (int i = 0; i < nRows; ++i) {
        const CameraRecord& r = cameras[static_cast<size_t>(i) % cameras.size()];
        std::string text = CameraCellText(r, 0);
        LVITEMA item;
        std::memset(&item, 0, sizeof(item));
        item.mask = LVIF_TEXT;
        item.iItem = i;
        item.pszText = const_cast<char*>(text.c_str());
        ::SendMessageA(hList, LVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&item));
        for (int c = 1; c < CAMERA_COLUMNS; ++c) {
            text = CameraCellText(r, c);
            item.iSubItem = c;
            item.pszText = const_cast<char*>(text.c_str());
            ::SendMessageA(hList, LVM_SETITEMTEXTA, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&item));
        }
    }
    ::SendMessageA(hList, WM_SETREDRAW, TRUE, 0);
    ::InvalidateRect(hList, nullptr, TRUE);
    ::UpdateWindow(hList);
    int64_t nEnd = BenchNowUs();
    int nFilled = static_cast<int>(::SendMessageA(hList, LVM_GETITEMCOUNT, 0, 0));
    ::DestroyWindow(hHost);
    while (::PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
        ::DispatchMessageA(&msg);
    if (nFilled != nRows) {
        std::fprintf(stderr, "bench: the plain list took %d of %d rows\n", nFilled, nRows);
        return 0;
    }
    return UsToMs(nEnd - nStart);
}

class CDiscoveryBench {
public:
    CDiscoveryBench(int nCameras, const std::vector<CameraRecord>& expected, const std::string& simLog)
        : m_nCameras(nCameras), m_expected(expected), m_simLog(simLog)
    {
    }

    bool Prepare()
    {
        m_meter.Start();
        int nRow = FindTestAdapter(m_host.View().m_scanner);
        if (nRow < 0) {
            std::fprintf(stderr, "bench: no adapter for %s\n", TestEnv("KESTROVA_TEST_IFACE").c_str());
            return false;
        }
        m_host.SelectAdapter(nRow);
        // The worker opens the adapter by itself: ask until the cameras answer.
        for (int nAttempt = 0; nAttempt < 20; ++nAttempt) {
            RoundFigures warmUp;
            if (RunRound(&warmUp, 3000) && warmUp.nReplies > 0)
                return WaitForBursts(m_nRequests);
        }
        std::fprintf(stderr, "bench: the cameras never answered\n");
        return false;
    }

    // One discovery; false when no reply came within dwFirstReplyMs.
    bool RunRound(RoundFigures* pFigures, DWORD dwFirstReplyMs = ROUND_BOUND_MS)
    {
        CBenchView& view = m_host.View();
        int64_t nRowsCompleteUs = 0;
        m_meter.Reset();
        int64_t nPostedUs = BenchNowUs();
        ::PostMessageA(view.m_hWnd, WM_COMMAND, MAKEWPARAM(IDC_FIND_CAMERA, BN_CLICKED),
                       reinterpret_cast<LPARAM>(m_host.Item(IDC_FIND_CAMERA)));
        ++m_nRequests;  // the simulator answers each request with one burst
        m_meter.Pump(
            [&] {
                int64_t nNow = BenchNowUs();
                // Nothing counts before the button's handler has run.
                if (view.m_nRequestUs < nPostedUs)
                    return false;
                if (m_host.Rows(IDC_CAMERA_LIST) >= m_nCameras && view.m_nReplies >= m_nCameras) {
                    // Listed means shown: a paint still due is part of it.
                    ::UpdateWindow(m_host.Item(IDC_CAMERA_LIST));
                    nRowsCompleteUs = BenchNowUs();
                    return true;
                }
                if (view.m_nReplies == 0)
                    return nNow - view.m_nRequestUs > static_cast<int64_t>(dwFirstReplyMs) * 1000;
                return nNow - view.m_nLastReplyUs > QUIET_END_US;
            },
            ROUND_BOUND_MS);
        if (nRowsCompleteUs != 0)
            m_meter.Pump([] { return false; }, SETTLE_MS);

        RoundFigures& f = *pFigures;
        f.nReplies = view.m_nReplies;
        f.nLost = std::max(0, m_nCameras - f.nReplies);
        f.nListed = view.m_scanner.m_cameras.GetCount();
        f.nRows = m_host.Rows(IDC_CAMERA_LIST);
        f.dSendMs = UsToMs(view.m_nSendUs);
        if (f.nReplies > 0) {
            f.dRequestToLastReplyMs = UsToMs(view.m_nLastReplyUs - view.m_nRequestUs);
            f.dFirstToLastReplyMs = UsToMs(view.m_nLastReplyUs - view.m_nFirstReplyUs);
        }
        if (nRowsCompleteUs != 0) {
            f.dListAfterLastReplyMs = UsToMs(nRowsCompleteUs - view.m_nLastReplyUs);
            f.dRequestToListMs = UsToMs(nRowsCompleteUs - view.m_nRequestUs);
        }
        f.dMaxUiGapMs = UsToMs(m_meter.MaxGapUs());
        f.dMaxPingMs = UsToMs(m_meter.MaxPingLatencyUs());
        f.dUpdateMs = UsToMs(view.m_nUpdateUs);
        f.dMaxUpdateMs = UsToMs(view.m_nMaxUpdateUs);
        f.nUpdates = view.m_nUpdates;
        return f.nReplies > 0;
    }

    // Row i must show camera i of the simulator, in the simulator's order.
    int CountWrongRows()
    {
        int nWrong = 0;
        int nRows = m_host.Rows(IDC_CAMERA_LIST);
        for (int i = 0; i < nRows; ++i) {
            if (static_cast<size_t>(i) >= m_expected.size()) {
                ++nWrong;
                continue;
            }
            for (int c = 0; c < CAMERA_COLUMNS; ++c) {
                if (m_host.Cell(IDC_CAMERA_LIST, i, c) != CameraCellText(m_expected[static_cast<size_t>(i)], c)) {
                    ++nWrong;
                    break;
                }
            }
        }
        return nWrong;
    }

    std::vector<SimBurst> DiscoveryBursts() const
    {
        std::vector<SimBurst> found;
        for (const SimBurst& b : ReadSimBursts(m_simLog))
            if (b.kind == "discovery")
                found.push_back(b);
        return found;
    }

    // Waits (bounded) until the simulator has logged at least nBursts
    // discovery bursts.
    bool WaitForBursts(int nBursts)
    {
        return m_meter.Pump([&] { return static_cast<int>(DiscoveryBursts().size()) >= nBursts; }, 30000);
    }

    // "Apply" on the first camera of the list, unchanged, and the
    // verification after it, which asks every camera again each round: how
    // long the user-interface thread stayed away meanwhile, until the status
    // bar tells the outcome.
    bool RunVerification()
    {
        CBenchView& view = m_host.View();
        HWND hList = m_host.Item(IDC_CAMERA_LIST);
        if (m_host.Rows(IDC_CAMERA_LIST) < 1)
            return false;
        // Selecting the row fills the form, as the arrow keys do.
        LVITEMA state;
        std::memset(&state, 0, sizeof(state));
        state.stateMask = state.state = LVIS_SELECTED | LVIS_FOCUSED;
        ::SendMessageA(hList, LVM_SETITEMSTATE, 0, reinterpret_cast<LPARAM>(&state));
        m_meter.Pump([] { return false; }, 100);
        view.m_verifier.SetTimes(BENCH_VERIFY_BOUND_MS, VERIFY_ROUND_MS);
        size_t nStatuses = view.m_statuses.size();
        auto verifying = [&] { return view.Status().find("Verifying") != std::string::npos; };
        m_meter.Reset();
        int64_t nPostedUs = BenchNowUs();
        ::PostMessageA(view.m_hWnd, WM_COMMAND, MAKEWPARAM(IDC_APPLY, BN_CLICKED),
                       reinterpret_cast<LPARAM>(m_host.Item(IDC_APPLY)));
        bool bTold = m_meter.Pump(
            [&] { return view.m_statuses.size() > nStatuses && !verifying() && view.Status() != "Ready"; },
            BENCH_VERIFY_BOUND_MS + 10000);
        double dMs = UsToMs(BenchNowUs() - nPostedUs);
        std::printf("verify n=%d told=%d verify_ms=%.1f max_ui_gap_ms=%.1f max_ping_latency_ms=%.1f "
                    "outcome=\"%s\"\n",
                    m_nCameras, bTold ? 1 : 0, dMs, UsToMs(m_meter.MaxGapUs()), UsToMs(m_meter.MaxPingLatencyUs()),
                    view.Status().c_str());
        std::fflush(stdout);
        return bTold;
    }

    int Run(int nRounds)
    {
        std::vector<RoundFigures> rounds;
        int nBurstsBefore = m_nRequests;
        for (int k = 1; k <= nRounds; ++k) {
            RoundFigures f;
            RunRound(&f);
            f.nRowsWrong = CountWrongRows();
            // The simulator logs its burst once the last frame has left.
            if (WaitForBursts(nBurstsBefore + k)) {
                std::vector<SimBurst> bursts = DiscoveryBursts();
                const SimBurst& b = bursts[static_cast<size_t>(nBurstsBefore + k - 1)];
                f.dWireMs = b.dWireUs / 1000.0;
                f.dWireFramesPerSecond = b.dFramesPerSecond;
            }
            RECT listRect;
            ::GetWindowRect(m_host.Item(IDC_CAMERA_LIST), &listRect);
            if (!m_expected.empty())
                f.dPlainFillMs = PlainFillMs(m_expected, m_nCameras, listRect);
            if (f.dPlainFillMs > 0 && f.dRequestToListMs >= 0)
                f.dRatioToPlain = f.dRequestToListMs / f.dPlainFillMs;
            Print("round", m_nCameras, k, f);
            rounds.push_back(f);
            // A quiet moment between rounds, as between two presses of the button.
            m_meter.Pump([] { return false; }, 300);
        }
        Print("result", m_nCameras, nRounds, Worst(rounds));
        RunVerification();
        return 0;
    }

private:
    int m_nCameras;
    int m_nRequests = 0;
    std::vector<CameraRecord> m_expected;
    std::string m_simLog;
    CUiStallMeter m_meter;
    CBenchHost m_host;
};

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: bench_discovery N [ROUNDS]\n");
        return 2;
    }
    int nCameras = std::atoi(argv[1]);
    int nRounds = argc > 2 ? std::atoi(argv[2]) : 3;

    SimSegment segment;
    if (!ReadSimSegment(TestEnv("KESTROVA_TEST_CAMERAS"), &segment)) {
        std::fprintf(stderr, "bench: cannot read the camera file\n");
        return 2;
    }
    std::vector<CameraRecord> expected = ExpectedDiscovery(segment);

    ::CoInitialize(nullptr);
    INITCOMMONCONTROLSEX iccx = {sizeof(iccx), ICC_COOL_CLASSES | ICC_BAR_CLASSES | ICC_LISTVIEW_CLASSES};
    ::InitCommonControlsEx(&iccx);
    int nResult = 1;
    {
        CDiscoveryBench bench(nCameras, expected, TestEnv("KESTROVA_BENCH_SIMLOG"));
        if (bench.Prepare())
            nResult = bench.Run(nRounds);
    }
    ::CoUninitialize();
    return nResult;
}
