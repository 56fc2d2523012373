#include "wirelessform.h"

#include "codepagetext.h"
#include "controls.h"
#include "fieldtext.h"
#include "formtext.h"
#include "formwords.h"
#include "radiogroups.h"
#include "recordtexts.h"
#include "resource.h"
#include "settingsrules.h"

#include <cstdio>
#include <cstring>

namespace {

const int WIRELESS_SET[] = {IDC_AP_LIST,      IDC_IF_WIRELESS,    IDC_SCAN_AP,         IDC_SUBMIT,
                            IDC_WLAN_KEY,     IDC_NET_INFRA,      IDC_NET_ADHOC,       IDC_ENC_NONE,
                            IDC_ENC_WEP5_ASCII, IDC_ENC_WEP13_ASCII, IDC_ENC_WEP10_HEX, IDC_ENC_WEP26_HEX,
                            IDC_ENC_WPA_TKIP, IDC_ENC_WPA_AES,    IDC_SSID,            IDC_AP_COUNT};

const SendFailure SCAN_NOT_SENT = {"The access point scan", "no camera was asked to scan", "Scan Access Point"};
const SendFailure SUBMIT_NOT_SENT = {"The wireless settings", "the camera keeps its current ones", "Submit"};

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
    // the access point, that it marks.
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

CWirelessForm::CWirelessForm(IFormHost& host, IScanListener* pListener, CCameraScanner& scanner,
                             CSetVerifier& verifier, CSettingsForm& settings)
    : m_host(host),
      m_pListener(pListener),
      m_scanner(scanner),
      m_verifier(verifier),
      m_settings(settings),
      m_hDlg(nullptr),
      m_nRows(0),
      m_nApRow(-1),
      m_nApEncrypt(-1)
{
}

void CWirelessForm::Attach(HWND hDlg)
{
    m_hDlg = hDlg;
}

void CWirelessForm::Enable(BOOL bEnable)
{
    for (int nId : WIRELESS_SET)
        ::EnableWindow(::GetDlgItem(m_hDlg, nId), bEnable);
}

void CWirelessForm::Scan()
{
    m_host.BeginRequest();
    CListView(::GetDlgItem(m_hDlg, IDC_AP_LIST)).DeleteAllItems();
    m_nRows = 0;
    m_nApRow = -1;
    m_scanner.ClearAccessPoints();
    m_scanner.SetListener(m_pListener);
    DWORD dwError = 0;
    if (m_host.EnsureReceiving() && !m_scanner.ScanAccessPoints(&dwError))
        m_host.ShowSendFailure(SCAN_NOT_SENT, dwError);
}

PassOutcome CWirelessForm::UpdateList(LONGLONG nDeadline)
{
    ::SetDlgItemInt(m_hDlg, IDC_AP_COUNT, static_cast<UINT>(m_scanner.m_accessPoints.GetCount()), TRUE);
    m_nRows = AppendRows(::GetDlgItem(m_hDlg, IDC_AP_LIST), m_scanner.m_accessPoints, m_nRows, ACCESS_POINT_COLUMNS,
                         AccessPointCellText, nDeadline);
    return m_nRows >= m_scanner.m_accessPoints.GetCount() ? PassOutcome::DONE : PassOutcome::MORE;
}

void CWirelessForm::FillAccessPoint(int nRow)
{
    AccessPointRecord a;
    if (!m_scanner.m_accessPoints.GetAt(nRow, &a))
        return;
    CheckRadioInGroup(m_hDlg, a.mode != 0 ? IDC_NET_INFRA : IDC_NET_ADHOC);
    m_ssidBytes = FieldText(a.ssid);
    ShowRecordText(m_hDlg, IDC_SSID, a.ssid, sizeof(a.ssid));
    // The encryption follows the access point: "None" for an open one only.
    // For WEP or WPA the user picks which of those buttons, and for a code
    // no button stands for the user is told; either way nothing is checked,
    // so "Submit" cannot send "None" for a network that is not open.
    bool bNewChoice = nRow != m_nApRow;
    m_nApRow = nRow;
    m_nApEncrypt = a.encrypt;
    if (a.encrypt == WLAN_ENC_NONE) {
        CheckRadioInGroup(m_hDlg, IDC_ENC_NONE);
        return;
    }
    ClearRadioGroup(m_hDlg, IDC_ENC_NONE);
    if (bNewChoice && a.encrypt != AP_ENCRYPT_WEP && a.encrypt != AP_ENCRYPT_WPA)
        m_host.ShowMessage(("The access point \"" + SafeCameraText(m_ssidBytes) + "\" reports " +
                            ApEncryptionWords(a.encrypt) +
                            ", which no button here stands for.\nChoose the encryption it uses and type its key "
                            "before pressing \"Submit\".")
                               .c_str());
}

void CWirelessForm::Submit()
{
    if (WideControlText(m_hDlg, IDC_SSID).empty()) {
        m_host.ShowMessage("Please insert the ssid!!");
        return;
    }
    if (CListView(::GetDlgItem(m_hDlg, IDC_AP_LIST)).GetSelectedIndex() < 0) {
        m_host.ShowMessage("Please select one from access points list!!");
        return;
    }
    if (!m_settings.HasCamera()) {
        m_host.ShowMessage(NO_CAMERA_MESSAGE);
        return;
    }
    if (!m_settings.CameraOnChosenAdapter())
        return;

    unsigned char code = WLAN_ENC_NONE;
    bool bChosen = false;
    // The buttons in the table's order: GROUP_ENCRYPTION[i] sends entry i.
    for (int i = 0; i < WIRELESS_ENCRYPTION_COUNT; ++i) {
        if (::IsDlgButtonChecked(m_hDlg, GROUP_ENCRYPTION[i]) == BST_CHECKED) {
            code = WIRELESS_ENCRYPTIONS[i].code;
            bChosen = true;
            break;
        }
    }
    if (!bChosen && m_nApEncrypt > 0) {
        // The access point is not open: "None" is no default for it.
        m_host.ShowMessage(("No encryption is chosen for the access point \"" + SafeCameraText(m_ssidBytes) +
                            "\", which reports " + ApEncryptionWords(static_cast<unsigned char>(m_nApEncrypt)) +
                            ", so nothing was sent.\nChoose its encryption and type its key, then press \"Submit\" "
                            "again.")
                               .c_str());
        return;
    }
    unsigned char type = WLAN_TYPE_INFRASTRUCTURE;
    if (::IsDlgButtonChecked(m_hDlg, IDC_NET_INFRA) != BST_CHECKED &&
        ::IsDlgButtonChecked(m_hDlg, IDC_NET_ADHOC) == BST_CHECKED)
        type = WLAN_TYPE_ADHOC;

    // The SSID and the key as the request carries them: the access point's
    // own SSID bytes while the edit shows them, else exactly what was typed.
    std::string ssid, key;
    std::wstring typed;
    size_t nBadAt = 0;
    if (!FormText(m_hDlg, IDC_SSID, m_ssidBytes.c_str(), m_ssidBytes.size(), &ssid, &typed, &nBadAt)) {
        m_host.ShowWideMessage(UnsendableCharacterText(FIELD_SSID, typed, nBadAt, false).c_str());
        return;
    }
    typed = WideControlText(m_hDlg, IDC_WLAN_KEY);
    if (!ToCodePageExactly(typed, &key, &nBadAt)) {
        m_host.ShowWideMessage(UnsendableCharacterText(FIELD_KEY, typed, nBadAt, true).c_str());
        return;
    }
    std::string error = SettingRefusalText(CheckSsid(ssid.c_str()));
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
    // The form's camera is still record CameraRow(): records are only
    // appended until the next "Find IP Cam", which forgets the form's camera.
    const CameraRecord& formCamera = m_settings.Camera();
    int nFormRow = m_settings.CameraRow();
    CameraRecord camera;
    if (error.empty() && (!m_scanner.m_cameras.GetAt(nFormRow, &camera) ||
                          std::memcmp(camera.mac, formCamera.mac, sizeof(camera.mac)) != 0))
        error = NO_CAMERA_MESSAGE;
    if (!error.empty()) {
        m_host.ShowMessage(error.c_str());
        return;
    }

    char szSsid[SSID_FIELD_SIZE] = {};
    std::memcpy(szSsid, ssid.c_str(), ssid.size());
    char szKey[KEY_BUFFER_SIZE];
    std::memset(szKey, 0, sizeof(szKey));
    std::memcpy(szKey, key.c_str(), key.size());
    // The camera's acknowledgement is all its replies show of wireless
    // settings: armed before the request leaves, told after the confirmation.
    m_host.BeginRequest();
    m_verifier.ExpectWireless(formCamera.mac);
    DWORD dwError = 0;
    if (!m_scanner.SetWireless(nFormRow, type, szSsid, code, szKey, &dwError)) {
        m_verifier.End();
        m_host.ShowSendFailure(SUBMIT_NOT_SENT, dwError);
        return;
    }
    m_host.ShowMessage("Set ok,Please reboot the ipcam to enable the new settings.");
    m_verifier.Start();
}
