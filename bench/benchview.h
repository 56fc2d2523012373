// The finder view with stopwatches: when "Find IP Cam" ran and how long its
// send took, when each discovery reply reached the scanner's listener, and
// how long the user-interface thread spent bringing the lists up to date.
#pragma once

#include "finderharness.h"

#include <atomic>
#include <cstdint>

class CBenchView : public CRecordingView {
public:
    void ResetCounters();

    void OnFrameReceived(int nLength, const unsigned char* pFrame) override;
    BOOL ProcessWindowMessage(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam, LRESULT& lResult) override;

    // Worker side: discovery replies handed to the scanner since the last reset.
    std::atomic<int> m_nReplies{0};
    std::atomic<int64_t> m_nFirstReplyUs{0};
    std::atomic<int64_t> m_nLastReplyUs{0};

    // User-interface side.
    int64_t m_nRequestUs = 0;     // "Find IP Cam" handler entered
    int64_t m_nSendUs = 0;        // length of that handler (clear and send)
    int64_t m_nUpdateUs = 0;      // time spent in list updates
    int64_t m_nMaxUpdateUs = 0;   // the longest single update
    int m_nUpdates = 0;
};

// The view in a visible top-level window of its own.
class CBenchHost {
public:
    CBenchHost();
    ~CBenchHost();
    CBenchView& View() { return *m_pView; }
    HWND Item(int nId) const { return ::GetDlgItem(m_pView->m_hWnd, nId); }
    int Rows(int nListId) const;
    std::string Cell(int nListId, int nRow, int nColumn) const;
    // Selects adapter row nRow as the user does; the worker restarts on it.
    void SelectAdapter(int nRow);

private:
    HWND m_hParent;
    CBenchView* m_pView;
};
