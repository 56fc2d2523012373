#include "ipscanview.h"

#include "cameraframes.h"
#include "controls.h"
#include "radiogroups.h"
#include "rawio.h"
#include "recordtexts.h"
#include "statustable.h"

#include <commctrl.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

const char* const CAMERA_HEADERS[] = {"MAC", "IP", "Net Mask", "Gateway", "WIFI Capability", "Current Status"};
const int CAMERA_WIDTHS[] = {160, 120, 120, 120, 120, 120};
const char* const AP_HEADERS[] = {"SSID", "Channel", "Mode", "Encrypt", "MAC", "Signal"};
const int AP_WIDTHS[] = {80, 30, 60, 50, 135, 80};

const SendFailure FIND_NOT_SENT = {"The search for cameras", "no camera was asked to answer", "Find IP Cam"};

}  // namespace

CIPScanView::CIPScanView()
    : CDialogObject(IDD),
      m_settingsForm(*this, m_scanner, m_verifier, m_editMac, m_editIp, m_editNetMask, m_editGateway),
      m_wirelessForm(*this, this, m_scanner, m_verifier, m_settingsForm),
      m_crossing(FRAME_LOG_LIMIT),
      m_nCameraRows(0),
      m_hStatusBar(nullptr)
{
}

CIPScanView::~CIPScanView()
{
    // The scanner is the first member and goes last: no worker may still
    // call back into the members that go before it.
    m_scanner.SetListener(nullptr);
    m_scanner.StopThread();
    m_scanner.WaitForAbandonedWorker();
}

BOOL CIPScanView::ProcessWindowMessage(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam, LRESULT& lResult)
{
    // A radio button the user checked (click, Space, arrow keys) carries its
    // group's tab stop from now on, before any handler runs.
    if (uMsg == WM_COMMAND && HIWORD(wParam) == BN_CLICKED)
        UpdateRadioTabStop(m_hWnd, LOWORD(wParam));
    // The verification's own news and timers.
    if (m_verifier.HandleMessage(uMsg, wParam, lParam)) {
        lResult = 0;
        return TRUE;
    }
    // The worker's news and the crossing's retry timer.
    if (m_crossing.HandleMessage(uMsg, wParam, lParam)) {
        lResult = 0;
        return TRUE;
    }

    typedef CMessageTable<CIPScanView> T;
    static const T::ENTRY s_entries[] = {
        T::Message(WM_INITDIALOG, &CIPScanView::OnInitDialog),
        T::Command(IDC_FIND_CAMERA, BN_CLICKED, &CIPScanView::OnFindCamera),
        T::Command(IDC_ADAPTER_COMBO, CBN_SELCHANGE, &CIPScanView::OnAdapterChanged),
        T::Command(IDC_ADDR_MANUAL, BN_CLICKED, &CIPScanView::OnManual),
        T::Command(IDC_ADDR_DHCP, BN_CLICKED, &CIPScanView::OnDhcp),
        T::Command(IDC_ADDR_PPPOE, BN_CLICKED, &CIPScanView::OnPppoe),
        T::Command(IDC_SCAN_AP, BN_CLICKED, &CIPScanView::OnScanAccessPoint),
        T::Command(IDC_SUBMIT, BN_CLICKED, &CIPScanView::OnSubmit),
        T::Message(WM_DESTROY, &CIPScanView::OnDestroy),
        T::Notify(IDC_CAMERA_LIST, NM_CLICK, &CIPScanView::OnCameraClick),
        T::Notify(IDC_CAMERA_LIST, LVN_ITEMCHANGED, &CIPScanView::OnCameraItemChanged),
        T::Notify(IDC_AP_LIST, NM_DBLCLK, &CIPScanView::OnAccessPointDblClick),
        T::Notify(IDC_AP_LIST, NM_CLICK, &CIPScanView::OnAccessPointClick),
        T::Notify(IDC_AP_LIST, LVN_ITEMCHANGED, &CIPScanView::OnAccessPointItemChanged),
        T::Command(IDC_SHOW_CAMERA, BN_CLICKED, &CIPScanView::OnShowCamera),
        T::Command(IDC_APPLY, BN_CLICKED, &CIPScanView::OnApply),
        T::Notify(IDC_CAMERA_LIST, LVN_DELETEALLITEMS, &CIPScanView::OnDeleteAllRows),
        T::Notify(IDC_CAMERA_LIST, LVN_GETDISPINFOA, &CIPScanView::OnCameraCellText),
        T::Notify(IDC_CAMERA_LIST, LVN_GETDISPINFOW, &CIPScanView::OnCameraCellText),
        T::Notify(IDC_CAMERA_LIST, LVN_ODFINDITEMA, &CIPScanView::OnFindCameraRow),
        T::Notify(IDC_CAMERA_LIST, LVN_ODFINDITEMW, &CIPScanView::OnFindCameraRow),
        T::Notify(IDC_AP_LIST, LVN_DELETEALLITEMS, &CIPScanView::OnDeleteAllRows),
        // Enter (with no push button focused) and Escape do nothing here.
        T::Command(IDOK, BN_CLICKED, &CIPScanView::OnIgnoredCommand),
        T::Command(IDCANCEL, BN_CLICKED, &CIPScanView::OnIgnoredCommand),
    };
    return T::Dispatch(this, s_entries, hWnd, uMsg, wParam, lParam, lResult);
}

// ---------------------------------------------------------------------------
// Start, adapters, finding cameras

LRESULT CIPScanView::OnInitDialog(UINT, WPARAM, LPARAM, BOOL&)
{
    FillAdapterCombo();
    m_crossing.Attach(m_hWnd, [this](const std::deque<std::string>& lines) { AddLogLines(lines); });
    m_crossing.SetList(LIST_CAMERAS, [this](LONGLONG nDeadline) { return UpdateCameraList(nDeadline); });
    m_crossing.SetList(LIST_ACCESS_POINTS,
                       [this](LONGLONG nDeadline) { return m_wirelessForm.UpdateList(nDeadline); });
    m_scanner.StartThread();
    m_verifier.Attach(
        m_hWnd,
        [this](DWORD* pdwError) {
            // A round that cannot be heard is a failed link as much as one
            // that cannot be sent.
            if (m_scanner.EnsureReceiving(0, pdwError) == RECEIVE_OPEN_FAILED) {
                if (*pdwError == 0)
                    *pdwError = ERROR_OPEN_FAILED;
                return false;
            }
            return m_scanner.DiscoverToVerify(pdwError);
        },
        [this](const std::string& text) { ShowStatus(text.c_str()); });

    InsertColumns(IDC_CAMERA_LIST, CAMERA_HEADERS, CAMERA_WIDTHS, CAMERA_COLUMNS);
    InsertColumns(IDC_AP_LIST, AP_HEADERS, AP_WIDTHS, ACCESS_POINT_COLUMNS);

    m_settingsForm.Attach(m_hWnd);
    m_wirelessForm.Attach(m_hWnd);
    m_settingsForm.Enable(FALSE);
    m_wirelessForm.Enable(FALSE);
    for (int nFirst : {GROUP_ADDRESSING[0], GROUP_INTERFACE[0], GROUP_NETWORK_TYPE[0], GROUP_ENCRYPTION[0]})
        UpdateRadioTabStop(m_hWnd, nFirst);
    return 0;  // no initial focus
}

void CIPScanView::InsertColumns(int nListId, const char* const* pHeaders, const int* pWidths, int nCount)
{
    CListView list(GetDlgItem(nListId));
    // The widths are pixels at 96 DPI; the program is aware of the system's
    // DPI, so they grow with it as the dialog's font does.
    HDC hdc = ::GetDC(list);
    int nDpi = hdc != nullptr ? ::GetDeviceCaps(hdc, LOGPIXELSX) : 96;
    if (hdc != nullptr)
        ::ReleaseDC(list, hdc);
    for (int i = 0; i < nCount; ++i)
        list.InsertColumn(i, pHeaders[i], LVCFMT_LEFT, ::MulDiv(pWidths[i], nDpi, 96));
}

void CIPScanView::FillAdapterCombo()
{
    CComboBox combo(GetDlgItem(IDC_ADAPTER_COMBO));
    combo.ResetContent();
    for (int i = 0; i < m_scanner.GetCount(); ++i)
        combo.AddString(AdapterItemText(m_scanner, i).c_str());
    combo.SetCurSel(0);
    // Nothing to choose is said where the choice would be, not only in the
    // README: the box's edit field carries it, and no item is selected.
    if (m_scanner.GetCount() == 0)
        combo.SetWindowText(DriverProblemHint(NoAdapterProblem()));
}

LRESULT CIPScanView::OnAdapterChanged(UINT, WPARAM, LPARAM, BOOL&)
{
    int nIndex = CComboBox(GetDlgItem(IDC_ADAPTER_COMBO)).GetCurSel();
    m_scanner.SetSelection(nIndex);
    // A camera is verified on the adapter it was set on: that ends here.
    BeginRequest();
    m_scanner.StopThread();
    m_scanner.StartThread();
    return 0;
}

LRESULT CIPScanView::OnFindCamera(UINT, WPARAM, LPARAM, BOOL&)
{
    BeginRequest();
    m_settingsForm.Enable(FALSE);
    m_wirelessForm.Enable(FALSE);
    CListView(GetDlgItem(IDC_CAMERA_LIST)).DeleteAllItems();
    m_nCameraRows = 0;
    m_shownCameras.clear();
    m_scanner.ClearCameras();
    m_settingsForm.Forget();
    m_scanner.SetListener(this);
    DWORD dwError = 0;
    if (EnsureReceiving() && !m_scanner.Discover(&dwError))
        ShowSendFailure(FIND_NOT_SENT, dwError);
    return 0;
}

LRESULT CIPScanView::OnDestroy(UINT, WPARAM, LPARAM, BOOL& bHandled)
{
    // The worker never waits for this window, so stopping it cannot hang on
    // a callback; it is stopped while the controls still exist, and no
    // longer reports to a view that is going.
    m_verifier.End();
    m_scanner.SetListener(nullptr);
    m_scanner.StopThread();
    bHandled = FALSE;
    return 0;
}

LRESULT CIPScanView::OnIgnoredCommand(UINT, WPARAM, LPARAM, BOOL&)
{
    return 0;
}

LRESULT CIPScanView::OnDeleteAllRows(UINT, WPARAM, LPARAM, BOOL&)
{
    // No notification per row: emptying thousands of rows stays quick.
    return TRUE;
}

// ---------------------------------------------------------------------------
// Radio buttons, the camera list and a click on a camera

void CIPScanView::CheckRadio(int nId)
{
    CheckRadioInGroup(m_hWnd, nId);
}

int CIPScanView::SelectedRow(int nListId) const
{
    return CListView(GetDlgItem(nListId)).GetSelectedIndex();
}

LRESULT CIPScanView::OnCameraClick(UINT, WPARAM, LPARAM, BOOL&)
{
    int nSel = SelectedRow(IDC_CAMERA_LIST);
    if (nSel >= 0)
        FillForm(nSel);
    return 0;
}

LRESULT CIPScanView::OnCameraItemChanged(UINT, WPARAM, LPARAM lParam, BOOL&)
{
    // A row selected by the keyboard (arrows, Home, End, typing) fills the
    // form as a click does, so the form always shows the camera it will
    // send to.
    const NMLISTVIEW* pInfo = reinterpret_cast<const NMLISTVIEW*>(lParam);
    if (pInfo->iItem >= 0 && (pInfo->uChanged & LVIF_STATE) != 0 && (pInfo->uNewState & LVIS_SELECTED) != 0 &&
        (pInfo->uOldState & LVIS_SELECTED) == 0)
        FillForm(pInfo->iItem);
    return 0;
}

void CIPScanView::FillForm(int nRow)
{
    // The record the row shows: a click never waits for the worker.
    if (nRow < 0 || static_cast<size_t>(nRow) >= m_shownCameras.size())
        return;
    CameraRecord r = m_shownCameras[static_cast<size_t>(nRow)];
    m_settingsForm.Enable(TRUE);
    m_wirelessForm.Enable(r.wifiCapability != 0);
    m_settingsForm.Fill(nRow, r);
}

// ---------------------------------------------------------------------------
// Worker-thread callbacks: never wait for the window

void CIPScanView::OnFrameReceived(int nLength, const unsigned char* pFrame)
{
    if (!IsProtocolFrame(nLength, pFrame))
        return;
    m_verifier.OnFrame(nLength, pFrame);
    m_crossing.QueueLine(FrameLogLine(nLength, pFrame));
}

void CIPScanView::OnScanReply()
{
    m_crossing.NoteChanged(m_scanner.IsAccessPointList() ? LIST_ACCESS_POINTS : LIST_CAMERAS);
}

void CIPScanView::OnSetReply()
{
    // Nothing to show: the verification judges the camera's answers.
}

void CIPScanView::AddLogLines(const std::deque<std::string>& lines)
{
    for (const std::string& line : lines) {
        m_logLines.push_back(line);
        if (m_logLines.size() > static_cast<size_t>(FRAME_LOG_LIMIT))
            m_logLines.pop_front();
    }
    CListBox log(GetDlgItem(IDC_FRAME_LOG));
    // The box is hidden: without redrawing it also skips its scroll bar on
    // every line, which is most of what a line costs.
    log.SendMessage(WM_SETREDRAW, FALSE);
    struct CRedrawAgain {
        CListBox& box;
        ~CRedrawAgain() { box.SendMessage(WM_SETREDRAW, TRUE); }
    } redrawAgain{log};
    int nExcess = log.GetCount() + static_cast<int>(lines.size()) - FRAME_LOG_LIMIT;
    if (nExcess > FRAME_LOG_REFILL_THRESHOLD) {
        // Taking the oldest line out costs several times what adding one
        // does: past this many, filling the box afresh is cheaper.
        log.ResetContent();
        for (const std::string& line : m_logLines)
            log.AddString(line.c_str());
        return;
    }
    for (const std::string& line : lines)
        log.AddString(line.c_str());
    for (int i = 0; i < nExcess; ++i)
        log.DeleteString(0);
}

PassOutcome CIPScanView::UpdateCameraList(LONGLONG)
{
    // The camera list holds no texts of its own: it asks for the cells it
    // shows (OnCameraCellText), so new cameras only raise its row count, and
    // thousands of them cost one message instead of thousands of inserts.
    // Only new rows below are drawn; the selection and the scroll position
    // stay where they were. The rows' records are copied once, when they
    // come; the window never waits for the worker, which may be appending
    // (then a later pass takes them).
    int nRecords = m_scanner.m_cameras.TryCopyFrom(m_shownCameras.size(), &m_shownCameras);
    if (nRecords < 0)
        return PassOutcome::BUSY;
    HWND hList = GetDlgItem(IDC_CAMERA_LIST);
    if (nRecords < static_cast<int>(m_shownCameras.size())) {
        // Emptied behind the list's back: start over.
        m_shownCameras.clear();
        ::SendMessageA(hList, LVM_DELETEALLITEMS, 0, 0);
        m_nCameraRows = 0;
        return PassOutcome::BUSY;
    }
    int nRows = static_cast<int>(m_shownCameras.size());
    if (nRows > m_nCameraRows) {
        m_nCameraRows = nRows;
        ::SendMessageA(hList, LVM_SETITEMCOUNT, static_cast<WPARAM>(nRows), LVSICF_NOINVALIDATEALL | LVSICF_NOSCROLL);
    }
    return PassOutcome::DONE;
}

namespace {

// The text of camera row nRow, column nColumn: the cell that the row's
// record gives; empty beyond the rows shown.
std::string CameraRowText(const std::vector<CameraRecord>& cameras, int nRows, int nRow, int nColumn)
{
    if (nRow < 0 || nRow >= nRows || static_cast<size_t>(nRow) >= cameras.size() || nColumn < 0 ||
        nColumn >= CAMERA_COLUMNS)
        return std::string();
    return CameraCellText(cameras[static_cast<size_t>(nRow)], nColumn);
}

}  // namespace

LRESULT CIPScanView::OnCameraCellText(UINT, WPARAM, LPARAM lParam, BOOL&)
{
    // The list asks in the character set it was told by the dialog, and on
    // behalf of any program that reads a cell (LVM_GETITEMTEXT): each gets
    // the cell's text, cut to its buffer as the list cuts its own texts.
    const NMHDR* pHeader = reinterpret_cast<const NMHDR*>(lParam);
    if (pHeader->code == LVN_GETDISPINFOW) {
        LVITEMW& item = reinterpret_cast<NMLVDISPINFOW*>(lParam)->item;
        if ((item.mask & LVIF_TEXT) == 0 || item.pszText == nullptr || item.cchTextMax <= 0)
            return 0;
        std::string text = CameraRowText(m_shownCameras, m_nCameraRows, item.iItem, item.iSubItem);
        std::vector<wchar_t> wide(text.size() + 1, L'\0');
        int nWide = ::MultiByteToWideChar(CP_ACP, 0, text.c_str(), static_cast<int>(text.size()), wide.data(),
                                          static_cast<int>(wide.size()));
        size_t n = std::min(static_cast<size_t>(nWide > 0 ? nWide : 0), static_cast<size_t>(item.cchTextMax - 1));
        std::memcpy(item.pszText, wide.data(), n * sizeof(wchar_t));
        item.pszText[n] = L'\0';
        return 0;
    }
    LVITEMA& item = reinterpret_cast<NMLVDISPINFOA*>(lParam)->item;
    if ((item.mask & LVIF_TEXT) == 0 || item.pszText == nullptr || item.cchTextMax <= 0)
        return 0;
    std::string text = CameraRowText(m_shownCameras, m_nCameraRows, item.iItem, item.iSubItem);
    size_t n = std::min(text.size(), static_cast<size_t>(item.cchTextMax - 1));
    std::memcpy(item.pszText, text.c_str(), n);
    item.pszText[n] = '\0';
    return 0;
}

LRESULT CIPScanView::OnFindCameraRow(UINT, WPARAM, LPARAM lParam, BOOL&)
{
    // Typing in the list goes to the next row whose first cell (the MAC
    // address) begins with what was typed, as in a list that holds its texts.
    std::string wanted;
    int nStart = 0;
    UINT uFlags = 0;
    const NMHDR* pHeader = reinterpret_cast<const NMHDR*>(lParam);
    if (pHeader->code == LVN_ODFINDITEMW) {
        const NMLVFINDITEMW* pFind = reinterpret_cast<const NMLVFINDITEMW*>(lParam);
        nStart = pFind->iStart;
        uFlags = pFind->lvfi.flags;
        if ((uFlags & (LVFI_STRING | LVFI_PARTIAL)) != 0 && pFind->lvfi.psz != nullptr) {
            int n = ::WideCharToMultiByte(CP_ACP, 0, pFind->lvfi.psz, -1, nullptr, 0, nullptr, nullptr);
            if (n > 1) {
                std::vector<char> text(static_cast<size_t>(n), '\0');
                ::WideCharToMultiByte(CP_ACP, 0, pFind->lvfi.psz, -1, text.data(), n, nullptr, nullptr);
                wanted = text.data();
            }
        }
    } else {
        const NMLVFINDITEMA* pFind = reinterpret_cast<const NMLVFINDITEMA*>(lParam);
        nStart = pFind->iStart;
        uFlags = pFind->lvfi.flags;
        if ((uFlags & (LVFI_STRING | LVFI_PARTIAL)) != 0 && pFind->lvfi.psz != nullptr)
            wanted = pFind->lvfi.psz;
    }
    if (wanted.empty() || m_nCameraRows <= 0)
        return -1;
    bool bPartial = (uFlags & LVFI_PARTIAL) != 0;
    bool bWrap = (uFlags & LVFI_WRAP) != 0;
    if (nStart < 0 || nStart >= m_nCameraRows)
        nStart = 0;
    int nSteps = bWrap ? m_nCameraRows : m_nCameraRows - nStart;
    for (int k = 0; k < nSteps; ++k) {
        int nRow = (nStart + k) % m_nCameraRows;
        std::string cell = CameraRowText(m_shownCameras, m_nCameraRows, nRow, 0);
        if (cell.size() < wanted.size() || (!bPartial && cell.size() != wanted.size()))
            continue;
        if (::CompareStringA(LOCALE_USER_DEFAULT, NORM_IGNORECASE, cell.c_str(), static_cast<int>(wanted.size()),
                             wanted.c_str(), static_cast<int>(wanted.size())) == CSTR_EQUAL)
            return nRow;
    }
    return -1;
}

// ---------------------------------------------------------------------------
// Keyboard navigation

BOOL CIPScanView::PreTranslateMessage(MSG* pMsg)
{
    bool bKeyboard = pMsg->message >= 0x0100 && pMsg->message <= 0x0108;
    bool bMouse = pMsg->message >= 0x0200 && pMsg->message <= 0x0209;
    if (!bKeyboard && !bMouse)
        return FALSE;
    if (m_hWnd == nullptr)
        return FALSE;

    // No child of this dialog takes a key before the dialog manager (it hosts
    // no controls that would), so the dialog's navigation is all there is.
    return ::IsDialogMessageA(m_hWnd, pMsg);
}

// ---------------------------------------------------------------------------
// The forms' actions

LRESULT CIPScanView::OnApply(UINT, WPARAM, LPARAM, BOOL&)
{
    m_settingsForm.Apply();
    return 0;
}

LRESULT CIPScanView::OnManual(UINT, WPARAM, LPARAM, BOOL&)
{
    m_settingsForm.ShowAddressing(ADDRESS_MANUAL);
    return 0;
}

LRESULT CIPScanView::OnDhcp(UINT, WPARAM, LPARAM, BOOL&)
{
    m_settingsForm.ShowAddressing(ADDRESS_DHCP);
    return 0;
}

LRESULT CIPScanView::OnPppoe(UINT, WPARAM, LPARAM, BOOL&)
{
    m_settingsForm.ShowAddressing(ADDRESS_PPPOE);
    return 0;
}

LRESULT CIPScanView::OnShowCamera(UINT, WPARAM, LPARAM, BOOL&)
{
    m_settingsForm.ShowCamera();
    return 0;
}

LRESULT CIPScanView::OnScanAccessPoint(UINT, WPARAM, LPARAM, BOOL&)
{
    m_wirelessForm.Scan();
    return 0;
}

LRESULT CIPScanView::OnAccessPointClick(UINT, WPARAM, LPARAM, BOOL&)
{
    int nSel = SelectedRow(IDC_AP_LIST);
    if (nSel >= 0)
        m_wirelessForm.FillAccessPoint(nSel);
    return 0;
}

LRESULT CIPScanView::OnAccessPointItemChanged(UINT, WPARAM, LPARAM lParam, BOOL&)
{
    // A row selected by the keyboard fills the wireless form as a click
    // does, so "Submit" never sends the network of a row left behind.
    const NMLISTVIEW* pInfo = reinterpret_cast<const NMLISTVIEW*>(lParam);
    if (pInfo->iItem >= 0 && (pInfo->uChanged & LVIF_STATE) != 0 && (pInfo->uNewState & LVIS_SELECTED) != 0 &&
        (pInfo->uOldState & LVIS_SELECTED) == 0)
        m_wirelessForm.FillAccessPoint(pInfo->iItem);
    return 0;
}

LRESULT CIPScanView::OnAccessPointDblClick(UINT, WPARAM, LPARAM, BOOL&)
{
    return 0;  // the click that came first did the work
}

LRESULT CIPScanView::OnSubmit(UINT, WPARAM, LPARAM, BOOL&)
{
    m_wirelessForm.Submit();
    return 0;
}
