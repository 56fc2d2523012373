// A finder view in a window of its own, with the user's message boxes and
// web pages recorded instead of shown, and helpers that act like the user
// and like the scanner's worker.
#pragma once

#include "ipscanview.h"

#include <functional>
#include <string>
#include <vector>

// UTF-16 text as UTF-8.
inline std::string Utf8(const std::wstring& text)
{
    if (text.empty())
        return std::string();
    int n = ::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<size_t>(n > 0 ? n : 0), '\0');
    if (n > 0)
        ::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), &out[0], n, nullptr, nullptr);
    return out;
}

class CRecordingView : public CIPScanView {
public:
    std::vector<std::string> m_messages;
    std::vector<std::string> m_pages;
    // Every text put into the status bar, in order.
    std::vector<std::string> m_statuses;
    std::string Status() const { return m_statuses.empty() ? std::string() : m_statuses.back(); }
    // The window tests run where no adapter exists: unless a test asks for
    // the real link, requests go out as if a worker were receiving. Wire
    // tests use the real one.
    bool m_bAssumeReceiving = true;

protected:
    void ShowMessage(const char* pszText) override { m_messages.push_back(pszText); }
    // Recorded as UTF-8, which is the same bytes as the other messages for
    // every text in ASCII.
    void ShowWideMessage(const wchar_t* pszText) override { m_messages.push_back(Utf8(pszText)); }
    void OpenWebPage(const char* pszAddress) override { m_pages.push_back(pszAddress); }
    void ShowStatus(const char* pszText) override { m_statuses.push_back(pszText); }
    bool EnsureReceiving() override { return m_bAssumeReceiving || CIPScanView::EnsureReceiving(); }

public:
    using CIPScanView::ShowRecordText;
};

class CFinderHarness {
public:
    CFinderHarness();
    ~CFinderHarness();

    CRecordingView& View() { return *m_pView; }
    HWND Item(int nId) const;

    // Pumps messages until pred holds or the bound passes; false on time-out.
    static bool PumpUntil(const std::function<bool()>& pred, DWORD dwTimeoutMs = 10000);
    static void PumpPending();

    void Click(int nId);                   // a push button or radio button, as the user does
    void ClickCamera(int nRow);            // select row nRow (or none for -1) and notify the click
    void ClickAccessPoint(int nRow);
    // The button's command as its click would send it, also while the button
    // is disabled (a press the window must refuse by itself).
    void Command(int nId);
    // A key pressed in a list, as the list view takes it from the keyboard.
    void KeyInList(int nListId, WPARAM vk);
    // Row selected in a list, or -1.
    int Selected(int nListId) const;
    int Rows(int nListId) const;
    std::string Cell(int nListId, int nRow, int nColumn) const;
    bool Enabled(int nId) const { return ::IsWindowEnabled(Item(nId)) != FALSE; }
    bool Checked(int nId) const { return ::SendMessageA(Item(nId), BM_GETCHECK, 0, 0) == BST_CHECKED; }
    std::string Text(int nId) const;
    void SetText(int nId, const char* pszText) { ::SetDlgItemTextA(m_pView->m_hWnd, nId, pszText); }

    // What the scanner's worker does for a received frame.
    void Deliver(const std::vector<unsigned char>& frame);
    // Delivers and waits until the camera list shows nRows rows.
    void DeliverCameras(const std::vector<std::vector<unsigned char>>& frames, int nRows);

    HWND m_hParent;

private:
    void NotifyListClick(int nListId, int nRow);
    CRecordingView* m_pView;
};

// Frames as cameras send them.
std::vector<unsigned char> DiscoveryReplyFrame(unsigned char status, unsigned char macLast, unsigned char ipLast,
                                               unsigned char wifi, int port1 = 80, const char* pszName = "cam");
std::vector<unsigned char> AccessPointListFrame(const std::vector<unsigned char>& macLasts, unsigned char mode = 1,
                                                unsigned char encrypt = 2, unsigned char signal = 255);
std::vector<unsigned char> SetReplyFrame();
