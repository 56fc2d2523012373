#include "ipscanview.h"

#include "cameraframes.h"
#include "codepagetext.h"
#include "controls.h"
#include "driverstate.h"
#include "formwords.h"
#include "hostaddress.h"
#include "rawio.h"
#include "recordtexts.h"
#include "settingsrules.h"
#include "statustable.h"
#include "trace.h"

#include <commctrl.h>
#include <exdisp.h>
#include <oleauto.h>
#include <shellapi.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

const int SETTINGS_SET[] = {IDC_EDIT_IP,     IDC_EDIT_NETMASK, IDC_EDIT_GATEWAY, IDC_APPLY,
                            IDC_SHOW_CAMERA, IDC_CAMERA_NAME,  IDC_USER_NAME,    IDC_PASSWORD,
                            IDC_ADDR_MANUAL, IDC_ADDR_DHCP,    IDC_ADDR_PPPOE,   IDC_IF_ETHERNET,
                            IDC_PORT1,       IDC_PORT2};
const int WIRELESS_SET[] = {IDC_AP_LIST,      IDC_IF_WIRELESS,    IDC_SCAN_AP,         IDC_SUBMIT,
                            IDC_WLAN_KEY,     IDC_NET_INFRA,      IDC_NET_ADHOC,       IDC_ENC_NONE,
                            IDC_ENC_WEP5_ASCII, IDC_ENC_WEP13_ASCII, IDC_ENC_WEP10_HEX, IDC_ENC_WEP26_HEX,
                            IDC_ENC_WPA_TKIP, IDC_ENC_WPA_AES,    IDC_SSID,            IDC_AP_COUNT};
const int ADDRESS_FIELDS[] = {IDC_EDIT_IP, IDC_EDIT_NETMASK, IDC_EDIT_GATEWAY};
const int PPPOE_FIELDS[] = {IDC_USER_NAME, IDC_PASSWORD};

// In the order of the codes: GROUP_ADDRESSING[ADDRESS_* - 1] and
// GROUP_INTERFACE[INTERFACE_* - 1] (statustable.h pairs them with statuses).
const int GROUP_ADDRESSING[] = {IDC_ADDR_MANUAL, IDC_ADDR_DHCP, IDC_ADDR_PPPOE};
const int GROUP_INTERFACE[] = {IDC_IF_ETHERNET, IDC_IF_WIRELESS};
const int GROUP_NETWORK_TYPE[] = {IDC_NET_INFRA, IDC_NET_ADHOC};
const int GROUP_ENCRYPTION[] = {IDC_ENC_NONE,      IDC_ENC_WEP5_ASCII, IDC_ENC_WEP13_ASCII, IDC_ENC_WEP10_HEX,
                                IDC_ENC_WEP26_HEX, IDC_ENC_WPA_TKIP,   IDC_ENC_WPA_AES};

struct RadioGroup {
    const int* pIds;
    int nCount;
};
const RadioGroup RADIO_GROUPS[] = {
    {GROUP_ADDRESSING, 3}, {GROUP_INTERFACE, 2}, {GROUP_NETWORK_TYPE, 2}, {GROUP_ENCRYPTION, 7}};

// Encryption radio buttons, in the order they are tested, and the code each sends.
struct EncryptionChoice {
    int nId;
    unsigned char code;
};
const EncryptionChoice ENCRYPTION_CHOICES[] = {
    {IDC_ENC_NONE, WLAN_ENC_NONE},         {IDC_ENC_WEP5_ASCII, WLAN_ENC_WEP_5_ASCII},
    {IDC_ENC_WEP13_ASCII, WLAN_ENC_WEP_13_ASCII}, {IDC_ENC_WEP10_HEX, WLAN_ENC_WEP_10_HEX},
    {IDC_ENC_WEP26_HEX, WLAN_ENC_WEP_26_HEX}, {IDC_ENC_WPA_TKIP, WLAN_ENC_WPA_TKIP},
    {IDC_ENC_WPA_AES, WLAN_ENC_WPA_AES}};

const char* const CAMERA_HEADERS[] = {"MAC", "IP", "Net Mask", "Gateway", "WIFI Capability", "Current Status"};
const int CAMERA_WIDTHS[] = {160, 120, 120, 120, 120, 120};
const char* const AP_HEADERS[] = {"SSID", "Channel", "Mode", "Encrypt", "MAC", "Signal"};
const int AP_WIDTHS[] = {80, 30, 60, 50, 135, 80};

const char NO_CAMERA_MESSAGE[] =
    "No camera is chosen, so nothing was sent.\n"
    "Press \"Find IP Cam\", then click the camera whose settings you want to change.";
// How long a request waits for the worker to receive on a freshly opened
// adapter; opening one takes well under a second even under load.
const DWORD RECEIVE_READY_TIMEOUT_MS = 5000;

const char APPLY_MESSAGE[] =
    " The setting already changed, please wait procedure completion and restart service.\n"
    " If the port is already changed, please wait for a while until the completion of the ipcam rebooting!";

const SendFailure FIND_NOT_SENT = {"The search for cameras", "no camera was asked to answer", "Find IP Cam"};
const SendFailure SCAN_NOT_SENT = {"The access point scan", "no camera was asked to scan", "Scan Access Point"};
const SendFailure APPLY_NOT_SENT = {"The settings", "the camera keeps its current settings", "Apply"};
const SendFailure SUBMIT_NOT_SENT = {"The wireless settings", "the camera keeps its current ones", "Submit"};

std::string SystemReason(DWORD dwError)
{
    char szReason[256] = "";
    DWORD n = ::FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, dwError, 0,
                               szReason, sizeof(szReason), nullptr);
    while (n > 0 && (szReason[n - 1] == '\n' || szReason[n - 1] == '\r' || szReason[n - 1] == ' '))
        szReason[--n] = '\0';
    char szError[320];
    std::snprintf(szError, sizeof(szError), "Error %lu%s%s", static_cast<unsigned long>(dwError), n > 0 ? ": " : "",
                  szReason);
    return szError;
}

template <size_t N>
int CountOf(const int (&)[N])
{
    return static_cast<int>(N);
}

// Length of a record's text: up to its first zero byte, at most nSize bytes.
size_t BoundedTextLength(const char* pText, size_t nSize)
{
    size_t n = 0;
    while (n < nSize && pText[n] != '\0')
        ++n;
    return n;
}

// What an access point reports of its encryption, for a message:
// "WEP", "encryption code 3 (Unknown)", "encryption code 7".
std::string ApEncryptionWords(unsigned char encrypt)
{
    if (encrypt == AP_ENCRYPT_WEP || encrypt == AP_ENCRYPT_WPA)
        return AccessPointEncryptName(encrypt);
    std::string words = "encryption code " + std::to_string(encrypt);
    const char* pszName = AccessPointEncryptName(encrypt);
    if (pszName[0] != '\0')
        words += std::string(" (") + pszName + ")";
    return words;
}

bool RunningUnderWine()
{
    HMODULE hNtdll = GetModuleHandleA("ntdll.dll");
    return hNtdll != nullptr && GetProcAddress(hNtdll, "wine_get_version") != nullptr;
}

}  // namespace

CIPScanView::CIPScanView()
    : CDialogObject(IDD),
      m_crossing(FRAME_LOG_LIMIT),
      m_nCameraRows(0),
      m_nAccessPointRows(0),
      m_bFormFilled(false),
      m_nFormRow(-1),
      m_nApRow(-1),
      m_nApEncrypt(-1),
      m_hStatusBar(nullptr)
{
    std::memset(&m_formCamera, 0, sizeof(m_formCamera));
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
        UpdateRadioTabStop(LOWORD(wParam));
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
    m_crossing.SetList(LIST_ACCESS_POINTS, [this](LONGLONG nDeadline) { return UpdateAccessPointList(nDeadline); });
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

    m_editMac.SubclassWindow(GetDlgItem(IDC_EDIT_MAC));
    m_editMac.SetFormat("%02d : %02d : %02d : %02d : %02d : %02d");
    m_editMac.EnableWindow(FALSE);
    m_editMac.SetTextColor(CLR_FIELD_GREY);

    CScanfEdit* const addressEdits[] = {&m_editIp, &m_editNetMask, &m_editGateway};
    for (int i = 0; i < 3; ++i) {
        addressEdits[i]->SubclassWindow(GetDlgItem(ADDRESS_FIELDS[i]));
        addressEdits[i]->SetFormat("%3d . %3d . %3d . %3d");
    }

    EnableSettings(FALSE);
    SetAddressColour(CLR_FIELD_GREY);
    EnableWireless(FALSE);
    for (const RadioGroup& group : RADIO_GROUPS)
        UpdateRadioTabStop(group.pIds[0]);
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
    for (int i = 0; i < m_scanner.GetCount(); ++i) {
        char szItem[ADAPTER_STRING_SIZE + 16];
        std::snprintf(szItem, sizeof(szItem), "[%d] %s", i, m_scanner.GetItem(i)->pszDisplayName);
        combo.AddString(szItem);
    }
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

DriverProblem CIPScanView::NoAdapterProblem() const
{
    return DiagnoseDriver(m_scanner.GetCount(), m_scanner.GetListError(), NpcapAdminOnly());
}

void CIPScanView::BeginRequest()
{
    m_verifier.End();
    ShowStatus("Ready");
}

LRESULT CIPScanView::OnFindCamera(UINT, WPARAM, LPARAM, BOOL&)
{
    BeginRequest();
    EnableSettings(FALSE);
    SetAddressColour(CLR_FIELD_GREY);
    EnableWireless(FALSE);
    CListView(GetDlgItem(IDC_CAMERA_LIST)).DeleteAllItems();
    m_nCameraRows = 0;
    m_shownCameras.clear();
    m_scanner.ClearCameras();
    ForgetFormCamera();
    m_scanner.SetListener(this);
    DWORD dwError = 0;
    if (EnsureReceiving() && !m_scanner.Discover(&dwError))
        ShowSendFailure(FIND_NOT_SENT, dwError);
    return 0;
}

bool CIPScanView::EnsureReceiving()
{
    // A request sent while nothing receives would look answered by no
    // camera at all; the user is told instead, and nothing is sent.
    if (m_scanner.GetCount() == 0) {
        ShowMessage(DriverProblemMessage(NoAdapterProblem(), m_scanner.GetListError()).c_str());
        return false;
    }
    DWORD dwError = 0;
    int nState = m_scanner.EnsureReceiving(RECEIVE_READY_TIMEOUT_MS, &dwError);
    if (nState == RECEIVE_READY)
        return true;
    std::string text = "Kestrova cannot receive on the network adapter\n\"";
    AdapterEntry* pEntry = m_scanner.GetSelectedItem();
    char szItem[ADAPTER_STRING_SIZE + 16];
    std::snprintf(szItem, sizeof(szItem), "[%d] %s", m_scanner.GetSelection(),
                  pEntry != nullptr ? pEntry->pszDisplayName : "");
    text += szItem;
    text += "\",\nso nothing was sent.\n";
    if (nState == RECEIVE_OPEN_FAILED || dwError != 0) {
        char szReason[256] = "";
        DWORD n = ::FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, dwError, 0,
                                   szReason, sizeof(szReason), nullptr);
        while (n > 0 && (szReason[n - 1] == '\n' || szReason[n - 1] == '\r' || szReason[n - 1] == ' '))
            szReason[--n] = '\0';
        char szError[320];
        std::snprintf(szError, sizeof(szError), "Error %lu%s%s", static_cast<unsigned long>(dwError),
                      n > 0 ? ": " : "", szReason);
        text += szError;
    } else {
        text += "It did not start receiving in time.";
    }
    text += "\nCheck that the adapter is connected and enabled, or choose another one.";
    ShowMessage(text.c_str());
    return false;
}

void CIPScanView::ShowSendFailure(const SendFailure& failure, DWORD dwError)
{
    // Said instead of the confirmation: the form keeps what was typed, and
    // a list left empty is not taken for a segment without cameras.
    AdapterEntry* pEntry = m_scanner.GetSelectedItem();
    char szItem[ADAPTER_STRING_SIZE + 16];
    std::snprintf(szItem, sizeof(szItem), "[%d] %s", m_scanner.GetSelection(),
                  pEntry != nullptr ? pEntry->pszDisplayName : "");
    std::string text = failure.pszWhat;
    text += " could not be sent on the network adapter\n\"";
    text += szItem;
    text += "\",\nso nothing was sent and ";
    text += failure.pszOutcome;
    text += ".\n";
    text += SystemReason(dwError);
    text += "\nCheck that the adapter is connected and enabled, then press \"";
    text += failure.pszButton;
    text += "\" again.";
    ShowMessage(text.c_str());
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
// Enabling and colours

void CIPScanView::EnableControls(const int* pIds, int nCount, BOOL bEnable)
{
    for (int i = 0; i < nCount; ++i)
        ::EnableWindow(GetDlgItem(pIds[i]), bEnable);
}

void CIPScanView::EnableSettings(BOOL bEnable)
{
    EnableControls(SETTINGS_SET, CountOf(SETTINGS_SET), bEnable);
}

void CIPScanView::EnableWireless(BOOL bEnable)
{
    EnableControls(WIRELESS_SET, CountOf(WIRELESS_SET), bEnable);
}

void CIPScanView::SetAddressFieldsEnabled(BOOL bEnable)
{
    EnableControls(ADDRESS_FIELDS, CountOf(ADDRESS_FIELDS), bEnable);
}

void CIPScanView::SetAddressColour(COLORREF clr)
{
    m_editIp.SetTextColor(clr);
    m_editNetMask.SetTextColor(clr);
    m_editGateway.SetTextColor(clr);
}

void CIPScanView::CheckRadio(int nId)
{
    for (const RadioGroup& group : RADIO_GROUPS) {
        for (int i = 0; i < group.nCount; ++i) {
            if (group.pIds[i] != nId)
                continue;
            for (int k = 0; k < group.nCount; ++k)
                CButton(GetDlgItem(group.pIds[k])).SetCheck(group.pIds[k] == nId ? BST_CHECKED : BST_UNCHECKED);
            UpdateRadioTabStop(nId);
            return;
        }
    }
    CButton(GetDlgItem(nId)).SetCheck(BST_CHECKED);
}

void CIPScanView::UpdateRadioTabStop(int nId)
{
    // As in any Windows dialog, Tab reaches a radio group at its checked
    // button (at its first while none is checked), and the arrow keys move
    // the check within the group: exactly one button of a group is a tab
    // stop, whichever way its check changed.
    for (const RadioGroup& group : RADIO_GROUPS) {
        bool bMember = false;
        int nStop = group.pIds[0];
        for (int i = 0; i < group.nCount; ++i) {
            bMember = bMember || group.pIds[i] == nId;
            if (::IsDlgButtonChecked(m_hWnd, group.pIds[i]) == BST_CHECKED)
                nStop = group.pIds[i];
        }
        if (!bMember)
            continue;
        for (int i = 0; i < group.nCount; ++i) {
            HWND hButton = GetDlgItem(group.pIds[i]);
            LONG_PTR nStyle = ::GetWindowLongPtrA(hButton, GWL_STYLE);
            LONG_PTR nWanted = group.pIds[i] == nStop ? (nStyle | WS_TABSTOP) : (nStyle & ~LONG_PTR(WS_TABSTOP));
            if (nWanted != nStyle)
                ::SetWindowLongPtrA(hButton, GWL_STYLE, nWanted);
        }
        return;
    }
}

int CIPScanView::SelectedRow(int nListId) const
{
    return CListView(GetDlgItem(nListId)).GetSelectedIndex();
}

// ---------------------------------------------------------------------------
// A click on a camera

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

std::string CIPScanView::AdapterItemText(int nIndex)
{
    AdapterEntry* pEntry = m_scanner.GetItem(nIndex);
    char szItem[ADAPTER_STRING_SIZE + 16];
    std::snprintf(szItem, sizeof(szItem), "[%d] %s", nIndex, pEntry != nullptr ? pEntry->pszDisplayName : "");
    return szItem;
}

bool CIPScanView::FormCameraOnChosenAdapter()
{
    // A camera is reached on the segment it answered on. After the adapter
    // box changed, the request would go out where that camera is not (or
    // reach another camera of the same address there), so nothing is sent.
    int nHeard = m_formCamera.adapter;
    int nChosen = m_scanner.GetSelection();
    if (nHeard < 0 || nHeard == nChosen)
        return true;
    std::string heard = AdapterItemText(nHeard);
    std::string chosen = AdapterItemText(nChosen);
    std::string text = "This camera answered on the network adapter\n\"" + heard + "\",\nbut \"" + chosen +
                       "\" is chosen now, so nothing was sent.\nChoose \"" + heard +
                       "\" again to change this camera, or press \"Find IP Cam\" to find the cameras on \"" +
                       chosen + "\".";
    ShowMessage(text.c_str());
    return false;
}

void CIPScanView::ForgetFormCamera()
{
    m_bFormFilled = false;
    m_nFormRow = -1;
    std::memset(&m_formCamera, 0, sizeof(m_formCamera));
}

void CIPScanView::FillForm(int nRow)
{
    // The record the row shows: a click never waits for the worker.
    if (nRow < 0 || static_cast<size_t>(nRow) >= m_shownCameras.size())
        return;
    CameraRecord r = m_shownCameras[static_cast<size_t>(nRow)];
    // The form now belongs to this camera: "Apply" and "Submit" go to it and
    // to no other, whatever the list's selection does meanwhile.
    m_formCamera = r;
    m_nFormRow = nRow;
    m_bFormFilled = true;

    EnableSettings(TRUE);
    SetAddressColour(CLR_FIELD_BLACK);
    EnableWireless(r.wifiCapability != 0);

    std::string mac = FormatMacSpaced(r.mac);
    m_editMac.SetFormat("%s");
    m_editMac.SetValues(1, mac.c_str());
    m_editIp.SetFormat("%3d . %3d . %3d . %3d");
    m_editIp.SetValues(1, int(r.ip[0]), int(r.ip[1]), int(r.ip[2]), int(r.ip[3]));
    m_editNetMask.SetFormat("%d . %d . %d . %d");
    m_editNetMask.SetValues(1, int(r.netMask[0]), int(r.netMask[1]), int(r.netMask[2]), int(r.netMask[3]));
    m_editGateway.SetFormat("%d . %d . %d . %d");
    m_editGateway.SetValues(1, int(r.gateway[0]), int(r.gateway[1]), int(r.gateway[2]), int(r.gateway[3]));

    ::SetDlgItemInt(m_hWnd, IDC_PORT1, static_cast<UINT>(r.port1), TRUE);
    ::SetDlgItemInt(m_hWnd, IDC_PORT2, static_cast<UINT>(r.port2), TRUE);
    ShowRecordText(IDC_CAMERA_NAME, r.cameraName, sizeof(r.cameraName));
    // The PPPoE account is the camera's own, as its reply carries it: "Apply"
    // sends it back unchanged, and what was typed for another camera never
    // goes to this one. The password edit masks what it holds.
    ShowRecordText(IDC_USER_NAME, r.userName, sizeof(r.userName));
    ShowRecordText(IDC_PASSWORD, r.password, sizeof(r.password));

    if (const StatusMode* pMode = FindStatusMode(r.currentStatus)) {
        CheckRadio(GROUP_INTERFACE[pMode->interfaceType - 1]);
        CheckRadio(GROUP_ADDRESSING[pMode->addressMode - 1]);
    }
    // The fields follow the addressing the form now shows, as a click on
    // its button does: a DHCP camera's address is not offered for typing,
    // nor an account to a camera without PPPoE.
    for (int i = 0; i < CountOf(GROUP_ADDRESSING); ++i) {
        if (::IsDlgButtonChecked(m_hWnd, GROUP_ADDRESSING[i]) == BST_CHECKED)
            ShowAddressing(ADDRESS_MANUAL + i);
    }
}

void CIPScanView::ShowAddressing(int nAddressMode)
{
    bool bAddress = nAddressMode == ADDRESS_MANUAL;
    SetAddressFieldsEnabled(bAddress ? TRUE : FALSE);
    SetAddressColour(bAddress ? CLR_FIELD_BLACK : CLR_FIELD_GREY);
    EnableControls(PPPOE_FIELDS, CountOf(PPPOE_FIELDS), nAddressMode == ADDRESS_PPPOE ? TRUE : FALSE);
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

namespace {

// Brings a list view up to date with its records and returns the rows it
// then shows. Records are only ever appended or emptied as a whole (and
// emptied only on the user-interface thread, together with the rows), so
// the rows show a prefix of the records: the update appends the rows of the
// new records, in record order, until the deadline (a performance-counter
// value) has passed.
template <typename Record, typename CellText>
int AppendRows(HWND hList, const CRecordList<Record>& records, int nRows, int nColumns, CellText cellText,
               LONGLONG nDeadline)
{
    CListView list(hList);
    int nRecords = records.GetCount();
    if (nRecords < nRows) {
        list.DeleteAllItems();
        nRows = 0;
    }
    // Rows are only appended: the selection stays on the row, and so on
    // the camera, that it marks.
    if (nRows >= nRecords)
        return nRows;
    // Redrawn after every cell, a row costs many times more; the list is
    // redrawn once per pass instead.
    list.SetRedraw(FALSE);
    Record record;
    while (nRows < nRecords && records.GetAt(nRows, &record)) {
        list.InsertItem(nRows, cellText(record, 0).c_str());
        for (int c = 1; c < nColumns; ++c)
            list.SetItemText(nRows, c, cellText(record, c).c_str());
        ++nRows;
        LARGE_INTEGER now;
        ::QueryPerformanceCounter(&now);
        if (now.QuadPart >= nDeadline)
            break;
    }
    list.SetRedraw(TRUE);
    list.Invalidate(FALSE);
    return nRows;
}

}  // namespace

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

PassOutcome CIPScanView::UpdateAccessPointList(LONGLONG nDeadline)
{
    ::SetDlgItemInt(m_hWnd, IDC_AP_COUNT, static_cast<UINT>(m_scanner.m_accessPoints.GetCount()), TRUE);
    m_nAccessPointRows = AppendRows(GetDlgItem(IDC_AP_LIST), m_scanner.m_accessPoints, m_nAccessPointRows,
                                    ACCESS_POINT_COLUMNS, AccessPointCellText, nDeadline);
    return m_nAccessPointRows >= m_scanner.m_accessPoints.GetCount() ? PassOutcome::DONE : PassOutcome::MORE;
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
// Settings form

std::string CIPScanView::ControlText(int nId) const
{
    // The whole text, however long: a value is judged as typed, never after
    // being cut to what a buffer holds.
    HWND hControl = ::GetDlgItem(m_hWnd, nId);
    int nLength = ::GetWindowTextLengthA(hControl);
    if (nLength <= 0)
        return std::string();
    std::vector<char> text(static_cast<size_t>(nLength) + 1, '\0');
    ::GetWindowTextA(hControl, text.data(), nLength + 1);
    return std::string(text.data());
}

// A record's text as the system code page shows it, converted with its
// exact length: a lead byte at its end must not take the terminator (or
// what follows the text) as its trail byte.
std::wstring CIPScanView::ShownText(const char* pRecord, size_t nSize)
{
    return FromCodePage(std::string(pRecord, BoundedTextLength(pRecord, nSize)));
}

void CIPScanView::ShowRecordText(int nId, const char* pRecord, size_t nSize)
{
    ::SetDlgItemTextW(m_hWnd, nId, ShownText(pRecord, nSize).c_str());
}

std::wstring CIPScanView::WideControlText(int nId) const
{
    HWND hControl = ::GetDlgItem(m_hWnd, nId);
    int nLength = ::GetWindowTextLengthW(hControl);
    if (nLength <= 0)
        return std::wstring();
    std::vector<wchar_t> text(static_cast<size_t>(nLength) + 1, L'\0');
    ::GetWindowTextW(hControl, text.data(), nLength + 1);
    return std::wstring(text.data());
}

bool CIPScanView::FormText(int nId, const char* pRecord, size_t nSize, std::string* pOut, std::wstring* pTyped,
                           size_t* pBadAt) const
{
    // The edit holds what it shows in the system code page, which may have
    // no character for some of the record's bytes (a name in another
    // language's encoding, a lead byte cut off at the end). While the edit
    // still shows exactly what the record's bytes show, the user changed
    // nothing and the camera gets its own bytes back. A text the user typed
    // goes out as the code page spells it, exactly: a character it has no
    // equivalent for is refused, never sent as "?" or as a look-alike.
    std::wstring shown = WideControlText(nId);
    if (shown == ShownText(pRecord, nSize)) {
        pOut->assign(pRecord, BoundedTextLength(pRecord, nSize));
        return true;
    }
    *pTyped = shown;
    return ToCodePageExactly(shown, pOut, pBadAt);
}

std::string CIPScanView::CheckTextBytes(const char* pszField, int nId, const std::string& value) const
{
    std::string error = CheckTextLength(pszField, value.c_str(), MAX_TEXT_CHARS);
    int nCharacters = ::GetWindowTextLengthW(::GetDlgItem(m_hWnd, nId));
    if (!error.empty() && nCharacters != static_cast<int>(value.size())) {
        // Counted in characters the limit would be wrong: the camera stores
        // bytes, and here a character takes more than one.
        char szWhat[160];
        std::snprintf(szWhat, sizeof(szWhat),
                      "%s: at most %d bytes, as the camera stores it (these %d characters take %d bytes).",
                      pszField, MAX_TEXT_CHARS, nCharacters, static_cast<int>(value.size()));
        error = szWhat;
    }
    return error;
}

std::string CIPScanView::ReadAddress(CScanfEdit& edit, const char* pszField, unsigned char* pBytes)
{
    int n[4] = {0, 0, 0, 0};
    edit.GetValues(1, &n[0], &n[1], &n[2], &n[3]);
    const long long numbers[4] = {n[0], n[1], n[2], n[3]};
    return CheckAddressNumbers(pszField, numbers, pBytes);
}

std::string CIPScanView::ExplainField(const std::string& error, int nControlId)
{
    // A greyed field cannot be corrected where it is: say how to reach it.
    if (!error.empty() && !::IsWindowEnabled(::GetDlgItem(m_hWnd, nControlId)))
        return error + "\nChoose \"Manual\" to change it.";
    return error;
}

std::wstring CIPScanView::ReadSettings(NetworkChange* pChange, std::string* pNote)
{
    NetworkChange& c = *pChange;
    c.hasIp = c.hasMask = c.hasGateway = c.hasPort = c.hasPort2 = true;
    c.hasName = c.hasUser = c.hasPassword = true;
    c.interfaceType = ::IsDlgButtonChecked(m_hWnd, IDC_IF_ETHERNET) == BST_CHECKED ? INTERFACE_ETHERNET
                                                                                 : INTERFACE_WIRELESS;
    // None checked only while the form's camera reports a status outside the
    // table (the form checks the pair of every status in it); its current
    // addressing is then none as well, and the request goes out with opcode 0x00.
    for (int i = 0; i < CountOf(GROUP_ADDRESSING); ++i) {
        if (::IsDlgButtonChecked(m_hWnd, GROUP_ADDRESSING[i]) == BST_CHECKED)
            c.addressMode = ADDRESS_MANUAL + i;
    }

    std::string error = ExplainField(ReadAddress(m_editIp, FIELD_IP_ADDRESS, c.ip), IDC_EDIT_IP);
    if (error.empty())
        error = ExplainField(ReadAddress(m_editNetMask, FIELD_NET_MASK, c.mask), IDC_EDIT_NETMASK);
    if (error.empty())
        error = ExplainField(CheckNetMask(FIELD_NET_MASK, c.mask), IDC_EDIT_NETMASK);
    if (error.empty())
        error = ExplainField(ReadAddress(m_editGateway, FIELD_GATEWAY, c.gateway), IDC_EDIT_GATEWAY);
    if (error.empty() && c.addressMode == ADDRESS_MANUAL) {
        // The addresses the camera will hold: the same rule as the command
        // line's. Under DHCP and PPPoE the network hands them out, and the
        // fields only carry the camera's values back.
        AddressVerdict verdict = CheckHostSettings(AddressValue(c.ip), AddressValue(c.mask), AddressValue(c.gateway));
        if (verdict.Refused())
            error = AddressRefusalText(verdict);
        else if (verdict.reason == AddressReason::GATEWAY_OUTSIDE_SUBNET)
            *pNote = GatewayOutsideSubnetText(verdict);
    }
    if (error.empty())
        error = ParsePortText(FIELD_PORT1, ControlText(IDC_PORT1).c_str(), 1, &c.port);
    if (error.empty()) {
        // The hidden second port only ever holds the camera's own value.
        error = ParsePortText(FIELD_PORT2, ControlText(IDC_PORT2).c_str(), 0, &c.port2);
    }
    if (!error.empty())
        return FromCodePage(error);
    struct {
        int nId;
        const char* pszField;
        std::string* pValue;
        const char* pRecord;  // the form camera's own text
    } texts[] = {{IDC_CAMERA_NAME, FIELD_CAMERA_NAME, &c.name, m_formCamera.cameraName},
                 {IDC_USER_NAME, FIELD_USER_NAME, &c.user, m_formCamera.userName},
                 {IDC_PASSWORD, FIELD_PASSWORD, &c.password, m_formCamera.password}};
    for (const auto& text : texts) {
        const char* pszHowToReach = text.nId != IDC_CAMERA_NAME && !::IsWindowEnabled(::GetDlgItem(m_hWnd, text.nId))
                                        ? "\nChoose \"PPPoE\" to change it."
                                        : "";
        std::string value;
        std::wstring typed;
        size_t nBadAt = 0;
        if (!FormText(text.nId, text.pRecord, TEXT_FIELD_SIZE, &value, &typed, &nBadAt))
            return UnsendableCharacterText(text.pszField, typed, nBadAt, text.nId == IDC_PASSWORD) +
                   FromCodePage(pszHowToReach);
        error = CheckTextBytes(text.pszField, text.nId, value);
        if (!error.empty())
            return FromCodePage(error + pszHowToReach);
        *text.pValue = value;
    }
    // PPPoE logs in with its account: an empty one only fails later, on the
    // camera, where the user cannot see why.
    if (c.addressMode == ADDRESS_PPPOE && c.user.empty())
        return FromCodePage(PPPOE_NO_USER_TEXT);
    if (c.addressMode == ADDRESS_PPPOE && c.password.empty())
        return FromCodePage(PPPOE_NO_PASSWORD_TEXT);
    // The camera keeps its own name servers, which the form does not show;
    // the build's default only for a camera that reports none at all.
    const unsigned char dns[4] = {KESTROVA_DNS_1, KESTROVA_DNS_2, KESTROVA_DNS_3, KESTROVA_DNS_4};
    UseNameServerWhereNone(m_formCamera, dns, &c);
    return std::wstring();
}

LRESULT CIPScanView::OnApply(UINT, WPARAM, LPARAM, BOOL&)
{
    if (!m_bFormFilled) {
        ShowMessage(NO_CAMERA_MESSAGE);
        return 0;
    }
    if (!FormCameraOnChosenAdapter())
        return 0;
    NetworkChange change;
    std::string note;
    std::wstring error = ReadSettings(&change, &note);
    if (!error.empty()) {
        // Nothing is sent, and the form keeps what was typed.
        ShowWideMessage(error.c_str());
        return 0;
    }
    if (!note.empty())
        ShowMessage(note.c_str());
    // The settings go to the camera the form was filled from, with its own
    // wireless capability.
    CameraRecord r = BuildSetRecord(m_formCamera, change);

    // Armed before the request leaves, told after the confirmation.
    BeginRequest();
    // Under DHCP or PPPoE the network hands out the addresses and name
    // servers: the greyed fields go back as they were, but the camera is not
    // held to them.
    NetworkChange judged = change;
    if (change.addressMode != ADDRESS_MANUAL) {
        judged.hasIp = judged.hasMask = judged.hasGateway = false;
        judged.hasDns[0] = judged.hasDns[1] = judged.hasDns[2] = false;
    }
    m_verifier.ExpectNetwork(r, judged);
    DWORD dwError = 0;
    if (!m_scanner.SetNetwork(r, &dwError)) {
        m_verifier.End();
        ShowSendFailure(APPLY_NOT_SENT, dwError);
        return 0;
    }
    ShowMessage(APPLY_MESSAGE);
    m_verifier.Start();
    return 0;
}

LRESULT CIPScanView::OnManual(UINT, WPARAM, LPARAM, BOOL&)
{
    ShowAddressing(ADDRESS_MANUAL);
    return 0;
}

LRESULT CIPScanView::OnDhcp(UINT, WPARAM, LPARAM, BOOL&)
{
    ShowAddressing(ADDRESS_DHCP);
    return 0;
}

LRESULT CIPScanView::OnPppoe(UINT, WPARAM, LPARAM, BOOL&)
{
    ShowAddressing(ADDRESS_PPPOE);
    return 0;
}

// ---------------------------------------------------------------------------
// Wireless form

LRESULT CIPScanView::OnScanAccessPoint(UINT, WPARAM, LPARAM, BOOL&)
{
    BeginRequest();
    CListView(GetDlgItem(IDC_AP_LIST)).DeleteAllItems();
    m_nAccessPointRows = 0;
    m_nApRow = -1;
    m_scanner.ClearAccessPoints();
    m_scanner.SetListener(this);
    DWORD dwError = 0;
    if (EnsureReceiving() && !m_scanner.ScanAccessPoints(&dwError))
        ShowSendFailure(SCAN_NOT_SENT, dwError);
    return 0;
}

LRESULT CIPScanView::OnAccessPointClick(UINT, WPARAM, LPARAM, BOOL&)
{
    int nSel = SelectedRow(IDC_AP_LIST);
    if (nSel >= 0)
        FillAccessPoint(nSel);
    return 0;
}

void CIPScanView::FillAccessPoint(int nRow)
{
    AccessPointRecord a;
    if (!m_scanner.m_accessPoints.GetAt(nRow, &a))
        return;
    CheckRadio(a.mode != 0 ? IDC_NET_INFRA : IDC_NET_ADHOC);
    m_ssidBytes.assign(a.ssid, BoundedTextLength(a.ssid, sizeof(a.ssid)));
    ShowRecordText(IDC_SSID, a.ssid, sizeof(a.ssid));
    // The encryption follows the access point: "None" for an open one only.
    // For WEP or WPA the user picks which of those buttons, and for a code
    // no button stands for the user is told; either way nothing is checked,
    // so "Submit" cannot send "None" for a network that is not open.
    bool bNewChoice = nRow != m_nApRow;
    m_nApRow = nRow;
    m_nApEncrypt = a.encrypt;
    if (a.encrypt == WLAN_ENC_NONE) {
        CheckRadio(IDC_ENC_NONE);
        return;
    }
    for (int nId : GROUP_ENCRYPTION)
        CButton(GetDlgItem(nId)).SetCheck(BST_UNCHECKED);
    UpdateRadioTabStop(IDC_ENC_NONE);
    if (bNewChoice && a.encrypt != AP_ENCRYPT_WEP && a.encrypt != AP_ENCRYPT_WPA)
        ShowMessage(("The access point \"" + SafeCameraText(m_ssidBytes) + "\" reports " +
                     ApEncryptionWords(a.encrypt) +
                     ", which no button here stands for.\nChoose the encryption it uses and type its key before "
                     "pressing \"Submit\".")
                        .c_str());
}

LRESULT CIPScanView::OnAccessPointItemChanged(UINT, WPARAM, LPARAM lParam, BOOL&)
{
    // A row selected by the keyboard fills the wireless form as a click
    // does, so "Submit" never sends the network of a row left behind.
    const NMLISTVIEW* pInfo = reinterpret_cast<const NMLISTVIEW*>(lParam);
    if (pInfo->iItem >= 0 && (pInfo->uChanged & LVIF_STATE) != 0 && (pInfo->uNewState & LVIS_SELECTED) != 0 &&
        (pInfo->uOldState & LVIS_SELECTED) == 0)
        FillAccessPoint(pInfo->iItem);
    return 0;
}

LRESULT CIPScanView::OnAccessPointDblClick(UINT, WPARAM, LPARAM, BOOL&)
{
    return 0;  // the click that came first did the work
}

LRESULT CIPScanView::OnSubmit(UINT, WPARAM, LPARAM, BOOL&)
{
    if (WideControlText(IDC_SSID).empty()) {
        ShowMessage("Please insert the ssid!!");
        return 0;
    }
    if (SelectedRow(IDC_AP_LIST) < 0) {
        ShowMessage("Please select one from access points list!!");
        return 0;
    }
    if (!m_bFormFilled) {
        ShowMessage(NO_CAMERA_MESSAGE);
        return 0;
    }
    if (!FormCameraOnChosenAdapter())
        return 0;

    unsigned char code = WLAN_ENC_NONE;
    bool bChosen = false;
    for (const EncryptionChoice& choice : ENCRYPTION_CHOICES) {
        if (::IsDlgButtonChecked(m_hWnd, choice.nId) == BST_CHECKED) {
            code = choice.code;
            bChosen = true;
            break;
        }
    }
    if (!bChosen && m_nApEncrypt > 0) {
        // The access point is not open: "None" is no default for it.
        ShowMessage(("No encryption is chosen for the access point \"" + SafeCameraText(m_ssidBytes) +
                     "\", which reports " + ApEncryptionWords(static_cast<unsigned char>(m_nApEncrypt)) +
                     ", so nothing was sent.\nChoose its encryption and type its key, then press \"Submit\" again.")
                        .c_str());
        return 0;
    }
    unsigned char type = WLAN_TYPE_INFRASTRUCTURE;
    if (::IsDlgButtonChecked(m_hWnd, IDC_NET_INFRA) != BST_CHECKED &&
        ::IsDlgButtonChecked(m_hWnd, IDC_NET_ADHOC) == BST_CHECKED)
        type = WLAN_TYPE_ADHOC;

    // The SSID and the key as the request carries them: the access point's
    // own SSID bytes while the edit shows them, else exactly what was typed.
    std::string ssid, key;
    std::wstring typed;
    size_t nBadAt = 0;
    if (!FormText(IDC_SSID, m_ssidBytes.c_str(), m_ssidBytes.size(), &ssid, &typed, &nBadAt)) {
        ShowWideMessage(UnsendableCharacterText(FIELD_SSID, typed, nBadAt, false).c_str());
        return 0;
    }
    typed = WideControlText(IDC_WLAN_KEY);
    if (!ToCodePageExactly(typed, &key, &nBadAt)) {
        ShowWideMessage(UnsendableCharacterText(FIELD_KEY, typed, nBadAt, true).c_str());
        return 0;
    }
    std::string error = CheckSsid(ssid.c_str());
    if (!error.empty() && !m_ssidBytes.empty() && ssid == m_ssidBytes) {
        // Not typed: the access point reports a name longer than a camera takes.
        char szLength[64];
        std::snprintf(szLength, sizeof(szLength), "is %d bytes long, more than the %d", static_cast<int>(ssid.size()),
                      MAX_SSID_CHARS);
        error = "The SSID of the access point \"" + SafeCameraText(ssid) + "\" " + szLength +
                " a camera can take, so nothing was sent: this camera cannot be set to join it from here.";
    }
    if (error.empty())
        error = KeyRefusalText(code, JudgeWirelessKey(code, key.c_str()));
    // The form's camera is still record m_nFormRow: records are only
    // appended until the next "Find IP Cam", which forgets the form's camera.
    CameraRecord camera;
    if (error.empty() && (!m_scanner.m_cameras.GetAt(m_nFormRow, &camera) ||
                          std::memcmp(camera.mac, m_formCamera.mac, sizeof(camera.mac)) != 0))
        error = NO_CAMERA_MESSAGE;
    if (!error.empty()) {
        ShowMessage(error.c_str());
        return 0;
    }

    char szSsid[SSID_FIELD_SIZE] = {};
    std::memcpy(szSsid, ssid.c_str(), ssid.size());
    char szKey[KEY_BUFFER_SIZE];
    std::memset(szKey, 0, sizeof(szKey));
    std::memcpy(szKey, key.c_str(), key.size());
    // The camera's acknowledgement is all its replies show of wireless
    // settings: armed before the request leaves, told after the confirmation.
    BeginRequest();
    m_verifier.ExpectWireless(m_formCamera.mac);
    DWORD dwError = 0;
    if (!m_scanner.SetWireless(m_nFormRow, type, szSsid, code, szKey, &dwError)) {
        m_verifier.End();
        ShowSendFailure(SUBMIT_NOT_SENT, dwError);
        return 0;
    }
    ShowMessage("Set ok,Please reboot the ipcam to enable the new settings.");
    m_verifier.Start();
    return 0;
}

// ---------------------------------------------------------------------------
// The camera's web page

LRESULT CIPScanView::OnShowCamera(UINT, WPARAM, LPARAM, BOOL&)
{
    // The page of the address and port shown, exactly: a number that is no
    // address byte or port is refused rather than opened as another one.
    unsigned char ip[4];
    int32_t nPort = 0;
    std::string error = ReadAddress(m_editIp, FIELD_IP_ADDRESS, ip);
    if (error.empty())
        error = ParsePortText(FIELD_PORT1, ControlText(IDC_PORT1).c_str(), 0, &nPort);
    if (!error.empty()) {
        ShowMessage(error.c_str());
        return 0;
    }
    char szAddress[64];
    std::snprintf(szAddress, sizeof(szAddress), "http://%d.%d.%d.%d:%d", ip[0], ip[1], ip[2], ip[3],
                  static_cast<int>(nPort));
    OpenWebPage(szAddress);
    return 0;
}

void CIPScanView::ShowMessage(const char* pszText)
{
    ::MessageBoxA(m_hWnd, pszText, "", MB_OK);
}

void CIPScanView::ShowWideMessage(const wchar_t* pszText)
{
    ::MessageBoxW(m_hWnd, pszText, L"", MB_OK);
}

void CIPScanView::ShowStatus(const char* pszText)
{
    if (m_hStatusBar != nullptr)
        ::SendMessageA(m_hStatusBar, SB_SETTEXTA, 0, reinterpret_cast<LPARAM>(pszText));
}

void CIPScanView::OpenWebPage(const char* pszAddress)
{
    // Internet Explorer's automation object where it still works; elsewhere
    // (current Windows, where it is gone, and Wine, where it cannot show a
    // page) the user's default browser gets the same address.
    if (!RunningUnderWine()) {
        IWebBrowserApp* pBrowser = nullptr;
        HRESULT hr = ::CoCreateInstance(CLSID_InternetExplorer, nullptr,
                                        CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER | CLSCTX_LOCAL_SERVER,
                                        IID_IWebBrowserApp, reinterpret_cast<void**>(&pBrowser));
        if (SUCCEEDED(hr) && pBrowser != nullptr) {
            int cch = ::MultiByteToWideChar(CP_ACP, 0, pszAddress, -1, nullptr, 0);
            std::vector<wchar_t> wide(static_cast<size_t>(cch > 0 ? cch : 1), L'\0');
            ::MultiByteToWideChar(CP_ACP, 0, pszAddress, -1, wide.data(), cch);
            BSTR bstrAddress = ::SysAllocString(wide.data());
            VARIANT empty;
            ::VariantInit(&empty);
            pBrowser->Navigate(bstrAddress, &empty, &empty, &empty, &empty);
            pBrowser->put_Visible(VARIANT_TRUE);
            ::SysFreeString(bstrAddress);
            pBrowser->Release();
            return;
        }
    }
    HINSTANCE hResult = ::ShellExecuteA(m_hWnd, "open", pszAddress, nullptr, nullptr, SW_SHOWNORMAL);
    if (reinterpret_cast<INT_PTR>(hResult) <= 32)
        KTrace("Could not open %s; Error %d\n", pszAddress, static_cast<int>(reinterpret_cast<INT_PTR>(hResult)));
}
