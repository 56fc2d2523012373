/*
 * Runs the dialog that finds network cameras, shows them and the access points in two lists, and
 * sends network or wireless settings to the selected camera. Button handlers start work on
 * m_scanner; its worker-thread callbacks set atomic flags or queue log lines and post one
 * WM_SCAN_CHANGED, and OnScanChanged then updates the controls on the user-interface thread in
 * time-limited passes. A list row number doubles as the index of its record in the scanner, so
 * rows and records must be emptied together and appended in the same order. A click on a camera
 * fills and enables the form, which OnApply and OnSubmit read back.
 */
#include "ipscanview.h"

#include "cameraframes.h"
#include "controls.h"
#include "recordtexts.h"
#include "trace.h"

#include <commctrl.h>
#include <exdisp.h>
#include <oleauto.h>
#include <shellapi.h>

#include <cstdio>
#include <cstring>
#include <vector>

namespace {

// The Ethernet button belongs to this set and the wireless button to WIRELESS_SET, so a camera
// without wireless capability gets a usable form in which wireless cannot be chosen.
const int SETTINGS_SET[] = {IDC_EDIT_IP,     IDC_EDIT_NETMASK, IDC_EDIT_GATEWAY, IDC_APPLY,
                            IDC_SHOW_CAMERA, IDC_CAMERA_NAME,  IDC_USER_NAME,    IDC_PASSWORD,
                            IDC_ADDR_MANUAL, IDC_ADDR_DHCP,    IDC_ADDR_PPPOE,   IDC_IF_ETHERNET,
                            IDC_PORT1,       IDC_PORT2};
const int WIRELESS_SET[] = {IDC_AP_LIST,      IDC_IF_WIRELESS,    IDC_SCAN_AP,         IDC_SUBMIT,
                            IDC_WLAN_KEY,     IDC_NET_INFRA,      IDC_NET_ADHOC,       IDC_ENC_NONE,
                            IDC_ENC_WEP5_ASCII, IDC_ENC_WEP13_ASCII, IDC_ENC_WEP10_HEX, IDC_ENC_WEP26_HEX,
                            IDC_ENC_WPA_TKIP, IDC_ENC_WPA_AES,    IDC_SSID,            IDC_AP_COUNT};
// The order must match the addressEdits array in OnInitDialog, which pairs the two by index.
const int ADDRESS_FIELDS[] = {IDC_EDIT_IP, IDC_EDIT_NETMASK, IDC_EDIT_GATEWAY};
const int PPPOE_FIELDS[] = {IDC_USER_NAME, IDC_PASSWORD};

const int GROUP_ADDRESSING[] = {IDC_ADDR_MANUAL, IDC_ADDR_DHCP, IDC_ADDR_PPPOE};
const int GROUP_INTERFACE[] = {IDC_IF_ETHERNET, IDC_IF_WIRELESS};
const int GROUP_NETWORK_TYPE[] = {IDC_NET_INFRA, IDC_NET_ADHOC};
const int GROUP_ENCRYPTION[] = {IDC_ENC_NONE,      IDC_ENC_WEP5_ASCII, IDC_ENC_WEP13_ASCII, IDC_ENC_WEP10_HEX,
                                IDC_ENC_WEP26_HEX, IDC_ENC_WPA_TKIP,   IDC_ENC_WPA_AES};

// A set of radio buttons of which one at most should be checked. CheckRadio uses it to clear the
// others, because BM_SETCHECK changes only the button it is sent to.
struct RadioGroup {
    const int* pIds;
    int nCount;
};
// The counts are written by hand and must follow the arrays above: a count too small leaves a
// button out of the clearing, one too large reads past the array.
const RadioGroup RADIO_GROUPS[] = {
    {GROUP_ADDRESSING, 3}, {GROUP_INTERFACE, 2}, {GROUP_NETWORK_TYPE, 2}, {GROUP_ENCRYPTION, 7}};

// Encryption radio buttons, in the order they are tested, and the code each sends.
struct EncryptionChoice {
    int nId;
    unsigned char code;
};
// OnSubmit takes the first checked entry, so the order decides should more than one be checked.
const EncryptionChoice ENCRYPTION_CHOICES[] = {
    {IDC_ENC_NONE, WLAN_ENC_NONE},         {IDC_ENC_WEP5_ASCII, WLAN_ENC_WEP_5_ASCII},
    {IDC_ENC_WEP13_ASCII, WLAN_ENC_WEP_13_ASCII}, {IDC_ENC_WEP10_HEX, WLAN_ENC_WEP_10_HEX},
    {IDC_ENC_WEP26_HEX, WLAN_ENC_WEP_26_HEX}, {IDC_ENC_WPA_TKIP, WLAN_ENC_WPA_TKIP},
    {IDC_ENC_WPA_AES, WLAN_ENC_WPA_AES}};

// Headers and widths are parallel arrays read up to CAMERA_COLUMNS, and a column's position is
// also the number CameraCellText receives. A new column needs a change in all of these places.
const char* const CAMERA_HEADERS[] = {"MAC", "IP", "Net Mask", "Gateway", "WIFI Capability", "Current Status"};
const int CAMERA_WIDTHS[] = {160, 120, 120, 120, 120, 120};
const char* const AP_HEADERS[] = {"SSID", "Channel", "Mode", "Encrypt", "MAC", "Signal"};
const int AP_WIDTHS[] = {80, 30, 60, 50, 135, 80};

const char APPLY_MESSAGE[] =
    " The setting already changed, please wait procedure completion and restart service.\n"
    " If the port is already changed, please wait for a while until the completion of the ipcam rebooting!";

// Interface and addressing radio buttons by camera status 1-6.
struct StatusRadios {
    int nInterface;
    int nAddressing;
};
// Indexed by status minus one, so the order is part of the meaning. Status 4, for example, reads
// entry 3: wireless with DHCP.
const StatusRadios STATUS_RADIOS[] = {
    {IDC_IF_ETHERNET, IDC_ADDR_MANUAL}, {IDC_IF_ETHERNET, IDC_ADDR_DHCP},  {IDC_IF_WIRELESS, IDC_ADDR_MANUAL},
    {IDC_IF_WIRELESS, IDC_ADDR_DHCP},   {IDC_IF_ETHERNET, IDC_ADDR_PPPOE}, {IDC_IF_WIRELESS, IDC_ADDR_PPPOE}};

// Takes the array by reference so that the compiler deduces its length; a plain pointer does not
// compile. That is why EnableControls, which receives a pointer, needs the count as an argument.
template <size_t N>
int CountOf(const int (&)[N])
{
    return static_cast<int>(N);
}

// Takes the selection and the focus off a list view. Only the rows that hold
// them are touched: clearing the state of every row costs time in
// proportion to the rows, on every update of a list of thousands.
void ClearListSelection(HWND hList)
{
    LVITEMA state;
    std::memset(&state, 0, sizeof(state));
    // The mask names the bits to change and the zeroed state gives their new value, so both bits
    // are cleared and the item's other state bits stay as they are.
    state.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
    const UINT FLAGS[] = {LVNI_SELECTED, LVNI_FOCUSED};
    for (UINT nFlag : FLAGS) {
        // Asking for the count first avoids a search through the whole list when nothing is
        // selected, which would otherwise be repeated on each update.
        if (nFlag == LVNI_SELECTED && ::SendMessageA(hList, LVM_GETSELECTEDCOUNT, 0, 0) == 0)
            continue;
        // The search looks at items after the given index, so -1 begins at the first row. Each hit
        // becomes the next starting point, and the loop ends when the list answers -1.
        int i = -1;
        while ((i = static_cast<int>(::SendMessageA(hList, LVM_GETNEXTITEM, static_cast<WPARAM>(i),
                                                    MAKELPARAM(nFlag, 0)))) >= 0)
            ::SendMessageA(hList, LVM_SETITEMSTATE, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&state));
    }
}

// Wine's ntdll exports wine_get_version and the one in Windows does not, so the presence of the
// export tells them apart.
bool RunningUnderWine()
{
    HMODULE hNtdll = GetModuleHandleA("ntdll.dll");
    return hNtdll != nullptr && GetProcAddress(hNtdll, "wine_get_version") != nullptr;
}

}  // namespace

CIPScanView::CIPScanView()
    : CDialogObject(IDD),
      m_bCamerasChanged(false),
      m_bAccessPointsChanged(false),
      m_bChangePosted(false),
      m_nCameraRows(0),
      m_nAccessPointRows(0),
      m_bConfirmSetReply(false)
{
}

CIPScanView::~CIPScanView() = default;

BOOL CIPScanView::ProcessWindowMessage(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam, LRESULT& lResult)
{
    typedef CMessageTable<CIPScanView> T;
    // Built once on the first message and shared by later calls; it holds member pointers, and
    // Dispatch gets the object separately. WM_SCAN_CHANGED is the entry through which the worker's
    // news reaches the user-interface thread.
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
        T::Notify(IDC_AP_LIST, NM_DBLCLK, &CIPScanView::OnAccessPointDblClick),
        T::Notify(IDC_AP_LIST, NM_CLICK, &CIPScanView::OnAccessPointClick),
        T::Command(IDC_SHOW_CAMERA, BN_CLICKED, &CIPScanView::OnShowCamera),
        T::Command(IDC_APPLY, BN_CLICKED, &CIPScanView::OnApply),
        T::Message(WM_SCAN_CHANGED, &CIPScanView::OnScanChanged),
        T::Notify(IDC_CAMERA_LIST, LVN_DELETEALLITEMS, &CIPScanView::OnDeleteAllRows),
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
    m_scanner.StartThread();

    // The columns must exist before AppendRows writes cell texts into them.
    InsertColumns(IDC_CAMERA_LIST, CAMERA_HEADERS, CAMERA_WIDTHS, CAMERA_COLUMNS);
    InsertColumns(IDC_AP_LIST, AP_HEADERS, AP_WIDTHS, ACCESS_POINT_COLUMNS);

    // The MAC field is disabled here and is in neither control set, so EnableSettings does not
    // open it for editing: the address identifies the camera and is not a setting.
    m_editMac.SubclassWindow(GetDlgItem(IDC_EDIT_MAC));
    m_editMac.SetFormat("%02d : %02d : %02d : %02d : %02d : %02d");
    m_editMac.EnableWindow(FALSE);
    m_editMac.SetTextColor(CLR_FIELD_GREY);

    CScanfEdit* const addressEdits[] = {&m_editIp, &m_editNetMask, &m_editGateway};
    for (int i = 0; i < 3; ++i) {
        addressEdits[i]->SubclassWindow(GetDlgItem(ADDRESS_FIELDS[i]));
        addressEdits[i]->SetFormat("%3d . %3d . %3d . %3d");
    }

    // No camera is selected yet, so the form stays closed until OnCameraClick has a record to fill
    // it with.
    EnableSettings(FALSE);
    SetAddressColour(CLR_FIELD_GREY);
    EnableWireless(FALSE);
    return 0;  // no initial focus
}

void CIPScanView::InsertColumns(int nListId, const char* const* pHeaders, const int* pWidths, int nCount)
{
    HWND hList = GetDlgItem(nListId);
    for (int i = 0; i < nCount; ++i) {
        LVCOLUMNA column;
        std::memset(&column, 0, sizeof(column));
        // The width is not in the mask, so it is set by the separate message below. The sub-item
        // number ties the column to the index that SetItemText uses in AppendRows.
        column.mask = LVCF_FMT | LVCF_TEXT | LVCF_SUBITEM;
        column.fmt = LVCFMT_LEFT;
        column.pszText = const_cast<char*>(pHeaders[i]);
        column.iSubItem = i;
        ::SendMessageA(hList, LVM_INSERTCOLUMNA, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&column));
        ::SendMessageA(hList, LVM_SETCOLUMNWIDTH, static_cast<WPARAM>(i), MAKELPARAM(pWidths[i], 0));
    }
}

// Adapters are added in index order, and OnAdapterChanged uses the position in the combo box as
// the adapter index. The box must therefore keep insertion order; sorting it would select the
// wrong adapter.
void CIPScanView::FillAdapterCombo()
{
    HWND hCombo = GetDlgItem(IDC_ADAPTER_COMBO);
    ::SendMessageA(hCombo, CB_RESETCONTENT, 0, 0);
    for (int i = 0; i < m_scanner.GetCount(); ++i) {
        // The 16 extra bytes hold the prefix: two brackets, a space, at most 10 digits and the
        // terminator make 14. snprintf cuts anything longer.
        char szItem[ADAPTER_STRING_SIZE + 16];
        std::snprintf(szItem, sizeof(szItem), "[%d] %s", i, m_scanner.GetItem(i)->pszDisplayName);
        ::SendMessageA(hCombo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(szItem));
    }
    ::SendMessageA(hCombo, CB_SETCURSEL, 0, 0);
}

LRESULT CIPScanView::OnAdapterChanged(UINT, WPARAM, LPARAM, BOOL&)
{
    int nIndex = static_cast<int>(::SendMessageA(GetDlgItem(IDC_ADAPTER_COMBO), CB_GETCURSEL, 0, 0));
    m_scanner.SetSelection(nIndex);
    m_scanner.StopThread();
    m_scanner.StartThread();
    return 0;
}

// Emptying the list also removes the selection, so the form is closed first: its contents would no
// longer belong to a selected camera.
LRESULT CIPScanView::OnFindCamera(UINT, WPARAM, LPARAM, BOOL&)
{
    EnableSettings(FALSE);
    SetAddressColour(CLR_FIELD_GREY);
    EnableWireless(FALSE);
    CListView(GetDlgItem(IDC_CAMERA_LIST)).DeleteAllItems();
    // The row count must go to zero with the rows and the records. If it stayed at 5, say, and 8
    // new cameras came in, AppendRows would start at record 5 and leave out the first five.
    m_nCameraRows = 0;
    m_scanner.ClearCameras();
    // The listener is set before the request goes out, so that even an immediate reply reaches
    // this window.
    m_scanner.SetListener(this);
    m_scanner.Discover();
    return 0;
}

LRESULT CIPScanView::OnDestroy(UINT, WPARAM, LPARAM, BOOL& bHandled)
{
    // The worker never waits for this window, so stopping it cannot hang on
    // a callback; it is stopped while the controls still exist.
    m_scanner.StopThread();
    // Marked as not handled so that the default processing of WM_DESTROY still takes place.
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

// Checks one button and clears the rest of its group. BM_SETCHECK sends no BN_CLICKED, so
// OnManual, OnDhcp and OnPppoe do not run as a result. An id that is in no group is simply
// checked.
void CIPScanView::CheckRadio(int nId)
{
    for (const RadioGroup& group : RADIO_GROUPS) {
        for (int i = 0; i < group.nCount; ++i) {
            if (group.pIds[i] != nId)
                continue;
            for (int k = 0; k < group.nCount; ++k)
                ::SendMessageA(GetDlgItem(group.pIds[k]), BM_SETCHECK,
                               group.pIds[k] == nId ? BST_CHECKED : BST_UNCHECKED, 0);
            return;
        }
    }
    ::SendMessageA(GetDlgItem(nId), BM_SETCHECK, BST_CHECKED, 0);
}

// Gives a negative number when no row is selected; callers test for that before using the result
// as a record index.
int CIPScanView::SelectedRow(int nListId) const
{
    return CListView(GetDlgItem(nListId)).GetSelectedIndex();
}

// ---------------------------------------------------------------------------
// A click on a camera

LRESULT CIPScanView::OnCameraClick(UINT, WPARAM, LPARAM, BOOL&)
{
    int nSel = SelectedRow(IDC_CAMERA_LIST);
    if (nSel < 0)
        return 0;
    CameraRecord r;
    // The record is looked up before any control changes, so a failed lookup leaves the form as it
    // was.
    if (!m_scanner.m_cameras.GetAt(nSel, &r))
        return 0;

    EnableSettings(TRUE);
    SetAddressColour(CLR_FIELD_BLACK);
    EnableWireless(r.wifiCapability != 0);

    // The string is kept in a local variable because SetValues receives only a pointer to its
    // characters. The format changes to text since the address is already formatted here.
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
    ::SetDlgItemTextA(m_hWnd, IDC_CAMERA_NAME, r.cameraName);

    // The test keeps the index inside STATUS_RADIOS. For any other status the radio buttons keep
    // their earlier state.
    if (r.currentStatus >= 1 && r.currentStatus <= 6) {
        CheckRadio(STATUS_RADIOS[r.currentStatus - 1].nInterface);
        CheckRadio(STATUS_RADIOS[r.currentStatus - 1].nAddressing);
    }
    return 0;
}

// ---------------------------------------------------------------------------
// Worker-thread callbacks: never wait for the window

void CIPScanView::OnFrameReceived(int nLength, const unsigned char* pFrame)
{
    if (!IsProtocolFrame(nLength, pFrame))
        return;
    // Formatted before the lock is taken, so that the user-interface thread waits for the mutex no
    // longer than the queue operations need.
    std::string line = FrameLogLine(nLength, pFrame);
    {
        std::lock_guard<std::mutex> lock(m_logMutex);
        m_pendingLog.push_back(std::move(line));
        // Lines beyond what the log keeps would only be added to be removed.
        while (m_pendingLog.size() > static_cast<size_t>(FRAME_LOG_LIMIT))
            m_pendingLog.pop_front();
    }
    PostChange();
}

void CIPScanView::OnScanReply()
{
    // The flag must be set before PostChange: if a pass is already running, no message is posted,
    // and the check at the end of OnScanChanged has to find the flag.
    if (m_scanner.IsAccessPointList())
        m_bAccessPointsChanged = true;
    else
        m_bCamerasChanged = true;
    PostChange();
}

void CIPScanView::OnSetReply()
{
    // The confirmation is shown on the user-interface thread, never here.
    if (m_bConfirmSetReply.load())
        PostChange();
}

// Allows one outstanding WM_SCAN_CHANGED at a time, so a burst of frames cannot fill the message
// queue. The exchange tests and sets in one step, so of two simultaneous callers only one posts.
void CIPScanView::PostChange()
{
    if (m_bChangePosted.exchange(true))
        return;  // a notification is on its way, or a pass is running
    // When posting fails, no pass will come to clear the flag. It is reset here, or later changes
    // would be held back for good.
    if (!::PostMessageA(m_hWnd, WM_SCAN_CHANGED, 0, 0))
        m_bChangePosted = false;
}

LRESULT CIPScanView::OnScanChanged(UINT, WPARAM, LPARAM, BOOL&)
{
    // The posted flag stays set while the pass runs, so the worker's news
    // waits for the next pass, posted behind whatever came in meanwhile
    // (the user's input among it).
    LARGE_INTEGER now, frequency;
    ::QueryPerformanceCounter(&now);
    ::QueryPerformanceFrequency(&frequency);
    // Converts the budget to counter ticks: at 10,000,000 ticks a second, 20 ms would be 200,000.
    // Multiplying before dividing keeps the fraction. Both lists share this one deadline.
    LONGLONG nDeadline = now.QuadPart + frequency.QuadPart * LIST_PASS_BUDGET_MS / 1000;

    FlushFrameLog();
    // The flag is cleared before the update, so a reply arriving during it sets the flag again and
    // is not lost. An update stopped by the deadline sets it back itself, and the rest follows in
    // the next pass.
    if (m_bCamerasChanged.exchange(false) && !UpdateCameraList(nDeadline))
        m_bCamerasChanged = true;
    if (m_bAccessPointsChanged.exchange(false) && !UpdateAccessPointList(nDeadline))
        m_bAccessPointsChanged = true;
    if (m_bConfirmSetReply.exchange(false))
        ShowMessage("Set Access Point OK!!");

    // The flag is cleared before the check for remaining work. In the opposite order, news
    // arriving between the two would find the flag still set, post nothing and wait until some
    // later event.
    m_bChangePosted = false;
    bool bLogPending;
    {
        std::lock_guard<std::mutex> lock(m_logMutex);
        bLogPending = !m_pendingLog.empty();
    }
    if (m_bCamerasChanged || m_bAccessPointsChanged || bLogPending)
        PostChange();
    return 0;
}

void CIPScanView::FlushFrameLog()
{
    // Swapping takes the whole queue in one short step under the lock. The slow list box messages
    // then run without it, so the worker can go on queuing lines.
    std::deque<std::string> lines;
    {
        std::lock_guard<std::mutex> lock(m_logMutex);
        lines.swap(m_pendingLog);
    }
    if (lines.empty())
        return;
    for (const std::string& line : lines) {
        // m_logLines mirrors the text of the list box, under the same limit, so that the box can
        // be refilled without reading its lines back.
        m_logLines.push_back(line);
        if (m_logLines.size() > static_cast<size_t>(FRAME_LOG_LIMIT))
            m_logLines.pop_front();
    }
    HWND hLog = GetDlgItem(IDC_FRAME_LOG);
    // The number of lines over the limit once the new ones are in. With a limit of 200, 190 lines
    // shown and 30 new, it is 20; a negative result means there is still room, and the removal
    // loop does nothing.
    int nExcess = static_cast<int>(::SendMessageA(hLog, LB_GETCOUNT, 0, 0)) + static_cast<int>(lines.size()) -
                  FRAME_LOG_LIMIT;
    if (nExcess > FRAME_LOG_REFILL_THRESHOLD) {
        // Taking the oldest line out costs several times what adding one
        // does: past this many, filling the box afresh is cheaper.
        ::SendMessageA(hLog, LB_RESETCONTENT, 0, 0);
        for (const std::string& line : m_logLines)
            ::SendMessageA(hLog, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(line.c_str()));
        return;
    }
    for (const std::string& line : lines)
        ::SendMessageA(hLog, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(line.c_str()));
    // The new lines go in at the end, so the oldest line is at index 0 each time round.
    for (int i = 0; i < nExcess; ++i)
        ::SendMessageA(hLog, LB_DELETESTRING, 0, 0);
}

namespace {

// Brings a list view up to date with its records and returns the rows it
// then shows. Records are only ever appended or emptied as a whole (and
// emptied only on the user-interface thread, together with the rows), so
// the rows show a prefix of the records: the update appends the rows of the
// new records, in record order, until the deadline (a performance-counter
// value) has passed. As with a rebuild, the selection goes.
template <typename Record, typename CellText>
int AppendRows(HWND hList, const CRecordList<Record>& records, int nRows, int nColumns, CellText cellText,
               LONGLONG nDeadline)
{
    CListView list(hList);
    int nRecords = records.GetCount();
    // Fewer records than rows means the records were emptied since the last update, so the rows no
    // longer match and are built again from record 0.
    if (nRecords < nRows) {
        list.DeleteAllItems();
        nRows = 0;
    }
    // Done even when no rows are to be added, so each update ends with no camera or access point
    // selected in that list.
    ClearListSelection(hList);
    if (nRows >= nRecords)
        return nRows;
    // Redrawn after every cell, a row costs many times more; the list is
    // redrawn once per pass instead.
    ::SendMessageA(hList, WM_SETREDRAW, FALSE, 0);
    Record record;
    // With 500 rows and 800 records this adds records 500 to 799. A failed lookup ends the loop,
    // and the count returned covers just the rows inserted.
    while (nRows < nRecords && records.GetAt(nRows, &record)) {
        list.InsertItem(nRows, cellText(record, 0).c_str());
        for (int c = 1; c < nColumns; ++c)
            list.SetItemText(nRows, c, cellText(record, c).c_str());
        ++nRows;
        LARGE_INTEGER now;
        ::QueryPerformanceCounter(&now);
        // The clock is read after a row is in, so each pass adds at least one row even when the
        // deadline has already passed. This lets the access point list advance after the camera
        // list has used up the budget.
        if (now.QuadPart >= nDeadline)
            break;
    }
    ::SendMessageA(hList, WM_SETREDRAW, TRUE, 0);
    ::InvalidateRect(hList, nullptr, FALSE);
    return nRows;
}

}  // namespace

bool CIPScanView::UpdateCameraList(LONGLONG nDeadline)
{
    m_nCameraRows = AppendRows(GetDlgItem(IDC_CAMERA_LIST), m_scanner.m_cameras, m_nCameraRows, CAMERA_COLUMNS,
                               CameraCellText, nDeadline);
    // True when the rows have caught up. The count is read again here, so records that arrived
    // during the update also lead to another pass.
    return m_nCameraRows >= m_scanner.m_cameras.GetCount();
}

bool CIPScanView::UpdateAccessPointList(LONGLONG nDeadline)
{
    ::SetDlgItemInt(m_hWnd, IDC_AP_COUNT, static_cast<UINT>(m_scanner.m_accessPoints.GetCount()), TRUE);
    m_nAccessPointRows = AppendRows(GetDlgItem(IDC_AP_LIST), m_scanner.m_accessPoints, m_nAccessPointRows,
                                    ACCESS_POINT_COLUMNS, AccessPointCellText, nDeadline);
    return m_nAccessPointRows >= m_scanner.m_accessPoints.GetCount();
}

// ---------------------------------------------------------------------------
// Keyboard navigation

BOOL CIPScanView::PreTranslateMessage(MSG* pMsg)
{
    // Both ranges include their end values. Messages outside them go back untouched, without the
    // focus search or the dialog handling below.
    bool bKeyboard = pMsg->message >= 0x0100 && pMsg->message <= 0x0108;
    bool bMouse = pMsg->message >= 0x0200 && pMsg->message <= 0x0209;
    if (!bKeyboard && !bMouse)
        return FALSE;
    if (m_hWnd == nullptr)
        return FALSE;

    HWND hFocus = ::GetFocus();
    // The focus may be in a window nested inside a control, so the loop climbs to the dialog's
    // direct child. IsChild has confirmed that m_hWnd is an ancestor, which is what lets the climb
    // end there.
    if (hFocus != nullptr && ::IsChild(m_hWnd, hFocus)) {
        HWND hChild = hFocus;
        while (::GetParent(hChild) != m_hWnd)
            hChild = ::GetParent(hChild);
        // The control gets the first chance at the message; a nonzero answer means it has used it,
        // and the dialog must not process it again.
        if (::SendMessageA(hChild, WM_FORWARDMSG, 0, reinterpret_cast<LPARAM>(pMsg)) != 0)
            return TRUE;
    }
    // Handles Tab and the arrow keys. It also turns Enter and Escape into IDOK and IDCANCEL, which
    // the message table sends to OnIgnoredCommand.
    return ::IsDialogMessageA(m_hWnd, pMsg);
}

// ---------------------------------------------------------------------------
// Settings form

void CIPScanView::ReadAddress(CScanfEdit& edit, unsigned char* pBytes)
{
    // Starting from zero gives a defined address byte for any field that GetValues leaves unset.
    // The mask below keeps the low eight bits, so 300 would become 44.
    int n[4] = {0, 0, 0, 0};
    edit.GetValues(1, &n[0], &n[1], &n[2], &n[3]);
    for (int i = 0; i < 4; ++i)
        pBytes[i] = static_cast<unsigned char>(n[i] & 0xFF);
}

LRESULT CIPScanView::OnApply(UINT, WPARAM, LPARAM, BOOL&)
{
    int nSel = SelectedRow(IDC_CAMERA_LIST);
    if (nSel < 0)
        return 0;
    CameraRecord camera;
    if (!m_scanner.m_cameras.GetAt(nSel, &camera))
        return 0;

    CameraRecord r;
    // Clears the whole record, so that fields not filled in below go out as zero and not as
    // leftover stack contents.
    std::memset(&r, 0, sizeof(r));
    // Taken from the scanner's record, not from the form, where the address exists only as display
    // text.
    std::memcpy(r.mac, camera.mac, sizeof(r.mac));
    // The camera's own wireless capability goes back unchanged.
    r.wifiCapability = camera.wifiCapability;
    ReadAddress(m_editIp, r.ip);
    ReadAddress(m_editNetMask, r.netMask);
    ReadAddress(m_editGateway, r.gateway);
    // The three DNS fields get the same built-in address; none of them is read from the form.
    const unsigned char dns[4] = {KESTROVA_DNS_1, KESTROVA_DNS_2, KESTROVA_DNS_3, KESTROVA_DNS_4};
    std::memcpy(r.dns1, dns, 4);
    std::memcpy(r.dns2, dns, 4);
    std::memcpy(r.dns3, dns, 4);
    // With no success pointer passed, an empty or unreadable port field gives 0.
    r.port1 = static_cast<int32_t>(::GetDlgItemInt(m_hWnd, IDC_PORT1, nullptr, TRUE));
    r.port2 = static_cast<int32_t>(::GetDlgItemInt(m_hWnd, IDC_PORT2, nullptr, TRUE));
    ::GetDlgItemTextA(m_hWnd, IDC_CAMERA_NAME, r.cameraName, TEXT_FIELD_SIZE);
    ::GetDlgItemTextA(m_hWnd, IDC_USER_NAME, r.userName, TEXT_FIELD_SIZE);
    ::GetDlgItemTextA(m_hWnd, IDC_PASSWORD, r.password, TEXT_FIELD_SIZE);
    // Whatever is not checked as Ethernet counts as wireless, including the case where neither
    // button is checked.
    r.interfaceType = ::IsDlgButtonChecked(m_hWnd, IDC_IF_ETHERNET) == BST_CHECKED ? INTERFACE_ETHERNET
                                                                                 : INTERFACE_WIRELESS;
    if (::IsDlgButtonChecked(m_hWnd, IDC_ADDR_MANUAL) == BST_CHECKED)
        r.addressMode = ADDRESS_MANUAL;
    else if (::IsDlgButtonChecked(m_hWnd, IDC_ADDR_DHCP) == BST_CHECKED)
        r.addressMode = ADDRESS_DHCP;
    else if (::IsDlgButtonChecked(m_hWnd, IDC_ADDR_PPPOE) == BST_CHECKED)
        r.addressMode = ADDRESS_PPPOE;
    else
        r.addressMode = 0;  // no addressing chosen: the request goes out with opcode 0x00

    m_scanner.SetNetwork(r);
    ShowMessage(APPLY_MESSAGE);
    return 0;
}

// This handler and the next two keep the fields in step with the addressing mode: the address
// fields can be edited only for a manual address, and user name and password only for PPPoE.
LRESULT CIPScanView::OnManual(UINT, WPARAM, LPARAM, BOOL&)
{
    SetAddressFieldsEnabled(TRUE);
    SetAddressColour(CLR_FIELD_BLACK);
    EnableControls(PPPOE_FIELDS, CountOf(PPPOE_FIELDS), FALSE);
    return 0;
}

LRESULT CIPScanView::OnDhcp(UINT, WPARAM, LPARAM, BOOL&)
{
    SetAddressFieldsEnabled(FALSE);
    SetAddressColour(CLR_FIELD_GREY);
    EnableControls(PPPOE_FIELDS, CountOf(PPPOE_FIELDS), FALSE);
    return 0;
}

LRESULT CIPScanView::OnPppoe(UINT, WPARAM, LPARAM, BOOL&)
{
    SetAddressFieldsEnabled(FALSE);
    SetAddressColour(CLR_FIELD_GREY);
    EnableControls(PPPOE_FIELDS, CountOf(PPPOE_FIELDS), TRUE);
    return 0;
}

// ---------------------------------------------------------------------------
// Wireless form

LRESULT CIPScanView::OnScanAccessPoint(UINT, WPARAM, LPARAM, BOOL&)
{
    CListView(GetDlgItem(IDC_AP_LIST)).DeleteAllItems();
    // Reset together with the rows and the records, for the same reason as the camera row count in
    // OnFindCamera.
    m_nAccessPointRows = 0;
    m_scanner.ClearAccessPoints();
    m_scanner.SetListener(this);
    m_scanner.ScanAccessPoints();
    return 0;
}

LRESULT CIPScanView::OnAccessPointClick(UINT, WPARAM, LPARAM, BOOL&)
{
    int nSel = SelectedRow(IDC_AP_LIST);
    if (nSel < 0)
        return 0;
    AccessPointRecord a;
    if (!m_scanner.m_accessPoints.GetAt(nSel, &a))
        return 0;
    // Any nonzero mode counts as infrastructure, and zero as ad hoc.
    CheckRadio(a.mode != 0 ? IDC_NET_INFRA : IDC_NET_ADHOC);
    std::string ssid = AccessPointCellText(a, 0);
    ::SetDlgItemTextA(m_hWnd, IDC_SSID, ssid.c_str());
    // Each click puts the encryption choice back to none, so the user has to pick it after
    // selecting the access point.
    CheckRadio(IDC_ENC_NONE);
    return 0;
}

LRESULT CIPScanView::OnAccessPointDblClick(UINT, WPARAM, LPARAM, BOOL&)
{
    return 0;  // the click that came first did the work
}

LRESULT CIPScanView::OnSubmit(UINT, WPARAM, LPARAM, BOOL&)
{
    // The size passed includes the terminator, so at most SSID_FIELD_SIZE - 1 characters are taken
    // and longer input is cut.
    char szSsid[SSID_FIELD_SIZE] = {};
    ::GetDlgItemTextA(m_hWnd, IDC_SSID, szSsid, sizeof(szSsid));
    if (szSsid[0] == '\0') {
        ShowMessage("Please insert the ssid!!");
        return 0;
    }
    char szKey[KEY_BUFFER_SIZE];
    // Zeroing the buffer means the bytes after a short key are zero too.
    std::memset(szKey, 0, sizeof(szKey));
    ::GetDlgItemTextA(m_hWnd, IDC_WLAN_KEY, szKey, sizeof(szKey));

    // Only the presence of a selection is checked. The name sent comes from the SSID field, which
    // the user may have edited since the click.
    if (SelectedRow(IDC_AP_LIST) < 0) {
        ShowMessage("Please select one from access points list!!");
        return 0;
    }
    int nCamera = SelectedRow(IDC_CAMERA_LIST);
    if (nCamera < 0)
        return 0;

    // The defaults apply when no button is checked: no encryption here, and infrastructure for the
    // network type below.
    unsigned char code = WLAN_ENC_NONE;
    for (const EncryptionChoice& choice : ENCRYPTION_CHOICES) {
        if (::IsDlgButtonChecked(m_hWnd, choice.nId) == BST_CHECKED) {
            code = choice.code;
            break;
        }
    }
    unsigned char type = WLAN_TYPE_INFRASTRUCTURE;
    if (::IsDlgButtonChecked(m_hWnd, IDC_NET_INFRA) != BST_CHECKED &&
        ::IsDlgButtonChecked(m_hWnd, IDC_NET_ADHOC) == BST_CHECKED)
        type = WLAN_TYPE_ADHOC;

    // Passes the row number as the camera's record index, which holds because the rows follow the
    // order of the records.
    m_scanner.SetWireless(nCamera, type, szSsid, code, szKey);
    ShowMessage("Set ok,Please reboot the ipcam to enable the new settings.");
    return 0;
}

// ---------------------------------------------------------------------------
// The camera's web page

LRESULT CIPScanView::OnShowCamera(UINT, WPARAM, LPARAM, BOOL&)
{
    unsigned char ip[4];
    // Uses the address and port as they stand in the form, so unsaved edits take effect here.
    ReadAddress(m_editIp, ip);
    int nPort = static_cast<int>(::GetDlgItemInt(m_hWnd, IDC_PORT1, nullptr, TRUE));
    // The longest result is 7 + 15 + 1 + 11 = 34 characters, for four three-digit numbers and a
    // negative ten-digit port, so it fits.
    char szAddress[64];
    std::snprintf(szAddress, sizeof(szAddress), "http://%d.%d.%d.%d:%d", ip[0], ip[1], ip[2], ip[3], nPort);
    OpenWebPage(szAddress);
    return 0;
}

void CIPScanView::ShowMessage(const char* pszText)
{
    ::MessageBoxA(m_hWnd, pszText, "", MB_OK);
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
        // A failure, including COM not being initialised on this thread, falls through to the
        // default browser below.
        if (SUCCEEDED(hr) && pBrowser != nullptr) {
            // The first call only measures, and its count includes the terminator because the
            // length is given as -1. The buffer gets at least one zero element, so a failed
            // conversion yields an empty string.
            int cch = ::MultiByteToWideChar(CP_ACP, 0, pszAddress, -1, nullptr, 0);
            std::vector<wchar_t> wide(static_cast<size_t>(cch > 0 ? cch : 1), L'\0');
            ::MultiByteToWideChar(CP_ACP, 0, pszAddress, -1, wide.data(), cch);
            BSTR bstrAddress = ::SysAllocString(wide.data());
            VARIANT empty;
            ::VariantInit(&empty);
            pBrowser->Navigate(bstrAddress, &empty, &empty, &empty, &empty);
            pBrowser->put_Visible(VARIANT_TRUE);
            ::SysFreeString(bstrAddress);
            // Gives up only this program's reference; the browser window, now visible, stays open
            // for the user.
            pBrowser->Release();
            return;
        }
    }
    HINSTANCE hResult = ::ShellExecuteA(m_hWnd, "open", pszAddress, nullptr, nullptr, SW_SHOWNORMAL);
    // ShellExecuteA reports success with a value above 32 and uses smaller ones as error codes. A
    // failure goes to the trace output, and the user sees no message.
    if (reinterpret_cast<INT_PTR>(hResult) <= 32)
        KTrace("Could not open %s; Error %d\n", pszAddress, static_cast<int>(reinterpret_cast<INT_PTR>(hResult)));
}
