/*
 * Follows up a set request until the camera confirms it, the link fails or time runs out, and
 * tells the user one outcome. ExpectNetwork or ExpectWireless arms it before the request is sent,
 * and Start begins the timers and the telling afterwards. OnFrame records replies under m_mutex
 * and posts WM_VERIFY_NEWS, so status texts are shown from the window's messages or from Start. A
 * generation number, raised by End, separates the news of one verification from that of the next.
 */
#include "setverifier.h"

#include "cameraframes.h"
#include "formwords.h"
#include "recordtexts.h"
#include "systemerror.h"

#include <cstdio>
#include <cstring>

// Makes control bytes visible: a line feed becomes the four characters \x0A. Bytes from 0x80 up
// pass unchanged; the loop variable is unsigned because as a negative char they would fall under
// the < 0x20 test.
std::string SafeCameraText(const std::string& text)
{
    std::string shown;
    for (unsigned char c : text) {
        if (c < 0x20 || c == 0x7F) {
            char sz[8];
            std::snprintf(sz, sizeof(sz), "\\x%02X", c);
            shown += sz;
        } else {
            shown += static_cast<char>(c);
        }
    }
    return shown;
}

CSetVerifier::CSetVerifier()
    : m_hWnd(nullptr),
      m_nTimeoutMs(VERIFY_TIMEOUT_MS),
      m_nRoundMs(VERIFY_ROUND_MS),
      m_kind(KIND_NONE),
      m_nGeneration(0),
      m_bNewsPosted(false),
      m_bAcknowledged(false),
      m_bStarted(false)
{
    std::memset(m_mac, 0, sizeof(m_mac));
}

CSetVerifier::~CSetVerifier()
{
    End();
}

void CSetVerifier::Attach(HWND hWnd, SendRound sendRound, ShowStatus showStatus)
{
    m_hWnd = hWnd;
    m_sendRound = std::move(sendRound);
    m_showStatus = std::move(showStatus);
}

// Zero is raised to 1 ms. The timers take these values at the next Start: with 10000 and 3000,
// rounds fall at about 3, 6 and 9 s and the deadline at 10 s.
void CSetVerifier::SetTimes(DWORD nTimeoutMs, DWORD nRoundMs)
{
    m_nTimeoutMs = nTimeoutMs > 0 ? nTimeoutMs : 1;
    m_nRoundMs = nRoundMs > 0 ? nRoundMs : 1;
}

void CSetVerifier::Arm(Kind kind, const unsigned char* pMac)
{
    // Before the lock, as End takes m_mutex itself and a std::mutex cannot be locked twice by one
    // thread. It also stops the timers of a verification still running.
    End();
    std::lock_guard<std::mutex> lock(m_mutex);
    std::memcpy(m_mac, pMac, sizeof(m_mac));
    m_bAcknowledged = false;
    m_kind = kind;
}

void CSetVerifier::ExpectNetwork(const CameraRecord& sent, const NetworkChange& change)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_check = CSetVerification(sent, change);
    }
    // Outside the block above, because Arm needs the mutex that the block held.
    Arm(KIND_NETWORK, sent.mac);
}

void CSetVerifier::ExpectWireless(const unsigned char* pMac)
{
    Arm(KIND_WIRELESS, pMac);
}

void CSetVerifier::Start()
{
    if (!IsActive() || m_hWnd == nullptr)
        return;
    // Must precede the OnNews call below, which returns at once while this is false.
    m_bStarted = true;
    if (m_kind.load() == KIND_NETWORK)
        m_showStatus("Verifying " + Who() + ": asking it again for up to " + WaitText() + "...");
    else
        m_showStatus("Waiting for " + Who() + " to acknowledge the wireless settings, for up to " + WaitText() +
                     "...");
    ::SetTimer(m_hWnd, VERIFY_DEADLINE_TIMER, m_nTimeoutMs, nullptr);
    // The first round after one round's time: the camera is still taking
    // the request in, and may be restarting.
    if (m_kind.load() == KIND_NETWORK)
        ::SetTimer(m_hWnd, VERIFY_ROUND_TIMER, m_nRoundMs, nullptr);
    // What came while the confirmation was open is told now.
    OnNews(static_cast<WPARAM>(m_nGeneration.load()));
}

// May be called when nothing is armed, as Arm and the destructor do; it then just raises the
// generation. The kind and the generation change under one lock, so OnFrame never pairs the old
// kind with the new generation.
void CSetVerifier::End()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_kind = KIND_NONE;
        ++m_nGeneration;  // news already posted is dropped
    }
    m_bStarted = false;
    if (m_hWnd != nullptr) {
        ::KillTimer(m_hWnd, VERIFY_ROUND_TIMER);
        ::KillTimer(m_hWnd, VERIFY_DEADLINE_TIMER);
    }
}

bool CSetVerifier::HandleMessage(UINT uMsg, WPARAM wParam, LPARAM)
{
    if (uMsg == WM_VERIFY_NEWS) {
        // Cleared before the news is read: a frame arriving meanwhile can then post again. Cleared
        // afterwards, its news could go unnoticed until the deadline.
        m_bNewsPosted = false;
        OnNews(wParam);
        return true;
    }
    if (uMsg == WM_TIMER && wParam == VERIFY_ROUND_TIMER) {
        OnRound();
        return true;
    }
    if (uMsg == WM_TIMER && wParam == VERIFY_DEADLINE_TIMER) {
        OnDeadline();
        return true;
    }
    return false;
}

void CSetVerifier::OnFrame(int nLength, const unsigned char* pFrame)
{
    // A cheap test without the lock, for frames that come while nothing is armed. The kind is read
    // again under the lock, since End or Arm may have run in between.
    int kind = m_kind.load();
    if (kind == KIND_NONE || !IsProtocolFrame(nLength, pFrame))
        return;
    bool bNews = false;
    LONG nGeneration = 0;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        nGeneration = m_nGeneration.load();
        if (m_kind.load() == KIND_NETWORK && IsDiscoverReplyOpcode(FrameOpcode(nLength, pFrame))) {
            CameraRecord reply;
            ParseDiscoveryReply(nLength, pFrame, &reply);
            bNews = m_check.Take(reply);
        } else if (m_kind.load() == KIND_WIRELESS && !m_bAcknowledged &&
                   IsSetAcknowledgement(nLength, pFrame, m_mac)) {
            m_bAcknowledged = true;
            bNews = true;
        }
    }
    // The flag keeps a burst of replies to one queued message; the handler reads the current
    // state, so one is enough. If posting fails the flag is taken back, or no later news could be
    // posted.
    if (bNews && !m_bNewsPosted.exchange(true)) {
        if (!::PostMessageA(m_hWnd, WM_VERIFY_NEWS, static_cast<WPARAM>(nGeneration), 0))
            m_bNewsPosted = false;
    }
}

void CSetVerifier::OnNews(WPARAM nGeneration)
{
    // Example: news posted under generation 4 arrives after End made it 5, and is dropped.
    if (!m_bStarted || static_cast<LONG>(nGeneration) != m_nGeneration.load())
        return;  // told at Start, or the news of an ended verification
    bool bApplied = false, bAcknowledged = false;
    {
        // The results are copied out so that the lock is released before Conclude, whose End takes
        // it again.
        std::lock_guard<std::mutex> lock(m_mutex);
        bApplied = m_kind.load() == KIND_NETWORK && m_check.IsApplied();
        bAcknowledged = m_kind.load() == KIND_WIRELESS && m_bAcknowledged;
    }
    if (bApplied)
        Conclude(Who() + " now reports every value sent.");
    else if (bAcknowledged)
        Conclude(Who() + " acknowledged the wireless settings.");
    // Other values so far: it may be restarting; the deadline decides.
}

void CSetVerifier::OnRound()
{
    // KillTimer does not remove a WM_TIMER already queued, so a late tick can arrive after the
    // end.
    if (m_kind.load() != KIND_NETWORK || !m_bStarted)
        return;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Before the request leaves, so that even a quick reply is counted in the new round.
        m_check.NewRound();
    }
    DWORD dwError = 0;
    // A failed send ends the verification at once instead of waiting for the deadline.
    if (!m_sendRound(&dwError))
        Conclude("The outcome for " + Who() + " is not known: the link failed (" + SystemErrorText(dwError, true) + ").");
}

void CSetVerifier::OnDeadline()
{
    if (!IsActive() || !m_bStarted) {
        if (m_hWnd != nullptr)
            ::KillTimer(m_hWnd, VERIFY_DEADLINE_TIMER);
        return;
    }
    if (m_kind.load() == KIND_WIRELESS) {
        Conclude(Who() + " has not acknowledged the wireless settings within " + WaitText() + ".");
        return;
    }
    VerifyOutcome outcome;
    std::vector<FieldDifference> differences;
    {
        // One lock for both calls, so the differences belong to the outcome they are shown with.
        std::lock_guard<std::mutex> lock(m_mutex);
        outcome = m_check.OutcomeAtDeadline();
        differences = m_check.Differences();
    }
    switch (outcome) {
    // Still possible here: the matching reply may be recorded while its news message waits to be
    // handled.
    case VERIFY_APPLIED:
        Conclude(Who() + " now reports every value sent.");
        break;
    case VERIFY_NOT_APPLIED:
        Conclude(Who() + " still reports other values: " + DifferencesText(differences) + ".");
        break;
    default:
        Conclude(Who() + " has not answered within " + WaitText() +
                 " (a camera restarting after a set is normal); press \"Find IP Cam\" to look for it again.");
        break;
    }
}

void CSetVerifier::Conclude(const std::string& text)
{
    // Ends first, so the timers are stopped when the callback runs, and a verification armed from
    // within it is not undone.
    End();
    m_showStatus(text);
}

std::string CSetVerifier::Who() const
{
    return FormatMacColons(m_mac);
}

// 10000 ms gives "10 s", 2500 ms gives "2.5 s".
std::string CSetVerifier::WaitText() const
{
    char sz[32];
    if (m_nTimeoutMs % 1000 == 0)
        std::snprintf(sz, sizeof(sz), "%lu s", static_cast<unsigned long>(m_nTimeoutMs / 1000));
    else
        std::snprintf(sz, sizeof(sz), "%.1f s", m_nTimeoutMs / 1000.0);
    return sz;
}

std::string CSetVerifier::FieldName(SetField field)
{
    switch (field) {
    case SET_FIELD_IP: return FIELD_IP_ADDRESS;
    case SET_FIELD_NET_MASK: return FIELD_NET_MASK;
    case SET_FIELD_GATEWAY: return FIELD_GATEWAY;
    case SET_FIELD_DNS1: return "Name Server 1";
    case SET_FIELD_DNS2: return "Name Server 2";
    case SET_FIELD_DNS3: return "Name Server 3";
    case SET_FIELD_CAMERA_NAME: return FIELD_CAMERA_NAME;
    case SET_FIELD_PORT1: return FIELD_PORT1;
    case SET_FIELD_PORT2: return FIELD_PORT2;
    case SET_FIELD_PPPOE_USER: return FIELD_USER_NAME;
    case SET_FIELD_STATUS: return "Current Status";
    }
    return "";
}

std::string CSetVerifier::DifferencesText(const std::vector<FieldDifference>& differences) const
{
    std::string text;
    for (const FieldDifference& d : differences) {
        if (!text.empty())
            text += ", ";
        text += FieldName(d.field);
        // For the PPPoE user the text says that it differs but shows neither value.
        if (d.field == SET_FIELD_PPPOE_USER)
            text += " not the one sent";
        else if (d.field == SET_FIELD_CAMERA_NAME || d.field == SET_FIELD_STATUS)
            text += " \"" + SafeCameraText(d.reported) + "\" (sent \"" + SafeCameraText(d.wanted) + "\")";
        else
            text += " " + d.reported + " (sent " + d.wanted + ")";
    }
    return text;
}
