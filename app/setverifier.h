// After "Apply" and "Submit": asking the camera again in the background and
// telling in the status bar what it answered. The judgement of an answer is
// the protocol's (setverify.h), the one the command line's set uses; this
// object only times the rounds and words the outcome.
//
// The worker hands it every accepted frame and never waits: it notes the
// answer under a short lock and posts one WM_VERIFY_NEWS (never more than
// one in flight). Rounds and the deadline are timers of the window, so the
// window and its lists stay live the whole time.
#pragma once

#include "records.h"
#include "setnetwork.h"
#include "setverify.h"

#include <windows.h>

#include <atomic>
#include <functional>
#include <mutex>
#include <string>

// Posted by the worker when the camera being verified answered; wParam is
// the verification's number, so news of an ended one is dropped.
const UINT WM_VERIFY_NEWS = WM_APP + 2;
// The window's timers for asking again and for the end of the wait.
const UINT_PTR VERIFY_ROUND_TIMER = 2;
const UINT_PTR VERIFY_DEADLINE_TIMER = 3;
// How long a camera has to report the values sent (a camera restarting
// after a set takes a while), and how often it is asked.
const DWORD VERIFY_TIMEOUT_MS = 60000;
const DWORD VERIFY_ROUND_MS = 1000;

// A text any station can send (a camera's name, an SSID) as a message or
// the status bar may show it: control characters as \xNN, so it can
// neither break a line nor pass for another message.
std::string SafeCameraText(const std::string& text);

class CSetVerifier {
public:
    // Sends the discovery request of one round; false with the system's
    // reason when the link failed.
    typedef std::function<bool(DWORD* pdwError)> SendRound;
    // Puts a text into the status bar.
    typedef std::function<void(const std::string& text)> ShowStatus;

    CSetVerifier();
    ~CSetVerifier();

    // The window that gets the timers and the news, and what it offers.
    void Attach(HWND hWnd, SendRound sendRound, ShowStatus showStatus);
    void SetTimes(DWORD nTimeoutMs, DWORD nRoundMs);
    DWORD TimeoutMs() const { return m_nTimeoutMs; }

    // User-interface thread. Expect... arms a verification before its
    // request is sent (a quick acknowledgement is already counted); Start
    // begins telling and asking, after the confirmation; End stops it
    // without a word (a new request, an adapter change, the window going).
    void ExpectNetwork(const CameraRecord& sent, const NetworkChange& change);
    void ExpectWireless(const unsigned char* pMac);
    void Start();
    void End();
    bool IsActive() const { return m_kind.load() != KIND_NONE; }

    // The window's messages that are its own (news, its two timers): true
    // when taken.
    bool HandleMessage(UINT uMsg, WPARAM wParam, LPARAM lParam);

    // Worker thread: every frame the scanner accepted.
    void OnFrame(int nLength, const unsigned char* pFrame);

    // The status texts, for the window and its tests.
    static std::string FieldName(SetField field);
    std::string DifferencesText(const std::vector<FieldDifference>& differences) const;

private:
    enum Kind { KIND_NONE, KIND_NETWORK, KIND_WIRELESS };

    void Arm(Kind kind, const unsigned char* pMac);
    void OnNews(WPARAM nGeneration);
    void OnRound();
    void OnDeadline();
    // Says the outcome and ends the verification.
    void Conclude(const std::string& text);
    std::string Who() const;
    std::string WaitText() const;

    HWND m_hWnd;
    SendRound m_sendRound;
    ShowStatus m_showStatus;
    DWORD m_nTimeoutMs;
    DWORD m_nRoundMs;

    // Shared with the worker: what is expected and what came, under m_mutex.
    std::atomic<int> m_kind;
    std::atomic<LONG> m_nGeneration;
    std::atomic<bool> m_bNewsPosted;
    std::mutex m_mutex;
    CSetVerification m_check;
    unsigned char m_mac[6];
    bool m_bAcknowledged;

    // User-interface thread only.
    bool m_bStarted;
};
