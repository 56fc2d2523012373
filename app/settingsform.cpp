#include "settingsform.h"

#include "formtext.h"
#include "formwords.h"
#include "hostaddress.h"
#include "codepagetext.h"
#include "radiogroups.h"
#include "recordtexts.h"
#include "resource.h"
#include "settingsrules.h"
#include "statustable.h"

#include <cstdio>
#include <cstring>

const char NO_CAMERA_MESSAGE[] =
    "No camera is chosen, so nothing was sent.\n"
    "Press \"Find IP Cam\", then click the camera whose settings you want to change.";

namespace {

const int SETTINGS_SET[] = {IDC_EDIT_IP,     IDC_EDIT_NETMASK, IDC_EDIT_GATEWAY, IDC_APPLY,
                            IDC_SHOW_CAMERA, IDC_CAMERA_NAME,  IDC_USER_NAME,    IDC_PASSWORD,
                            IDC_ADDR_MANUAL, IDC_ADDR_DHCP,    IDC_ADDR_PPPOE,   IDC_IF_ETHERNET,
                            IDC_PORT1,       IDC_PORT2};
const int ADDRESS_FIELDS[] = {IDC_EDIT_IP, IDC_EDIT_NETMASK, IDC_EDIT_GATEWAY};
const int PPPOE_FIELDS[] = {IDC_USER_NAME, IDC_PASSWORD};

const char APPLY_MESSAGE[] =
    " The setting already changed, please wait procedure completion and restart service.\n"
    " If the port is already changed, please wait for a while until the completion of the ipcam rebooting!";

const SendFailure APPLY_NOT_SENT = {"The settings", "the camera keeps its current settings", "Apply"};

template <size_t N>
void EnableControls(HWND hDlg, const int (&ids)[N], BOOL bEnable)
{
    for (int nId : ids)
        ::EnableWindow(::GetDlgItem(hDlg, nId), bEnable);
}

}  // namespace

CSettingsForm::CSettingsForm(IFormHost& host, CCameraScanner& scanner, CSetVerifier& verifier, CScanfEdit& editMac,
                             CScanfEdit& editIp, CScanfEdit& editNetMask, CScanfEdit& editGateway)
    : m_host(host),
      m_scanner(scanner),
      m_verifier(verifier),
      m_editMac(editMac),
      m_editIp(editIp),
      m_editNetMask(editNetMask),
      m_editGateway(editGateway),
      m_hDlg(nullptr),
      m_bFilled(false),
      m_nRow(-1)
{
    std::memset(&m_camera, 0, sizeof(m_camera));
}

void CSettingsForm::Attach(HWND hDlg)
{
    m_hDlg = hDlg;
    m_editMac.SubclassWindow(::GetDlgItem(hDlg, IDC_EDIT_MAC));
    m_editMac.SetFormat("%02d : %02d : %02d : %02d : %02d : %02d");
    m_editMac.EnableWindow(FALSE);
    m_editMac.SetTextColor(CLR_FIELD_GREY);

    CScanfEdit* const addressEdits[] = {&m_editIp, &m_editNetMask, &m_editGateway};
    for (int i = 0; i < 3; ++i) {
        addressEdits[i]->SubclassWindow(::GetDlgItem(hDlg, ADDRESS_FIELDS[i]));
        addressEdits[i]->SetFormat("%3d . %3d . %3d . %3d");
    }
}

void CSettingsForm::Enable(BOOL bEnable)
{
    EnableControls(m_hDlg, SETTINGS_SET, bEnable);
    SetAddressColour(bEnable ? CLR_FIELD_BLACK : CLR_FIELD_GREY);
}

void CSettingsForm::SetAddressColour(COLORREF clr)
{
    m_editIp.SetTextColor(clr);
    m_editNetMask.SetTextColor(clr);
    m_editGateway.SetTextColor(clr);
}

void CSettingsForm::Forget()
{
    m_bFilled = false;
    m_nRow = -1;
    std::memset(&m_camera, 0, sizeof(m_camera));
}

void CSettingsForm::Fill(int nRow, const CameraRecord& r)
{
    // The form now belongs to this camera: "Apply" and "Submit" go to it and
    // to no other, whatever the list's selection does meanwhile.
    m_camera = r;
    m_nRow = nRow;
    m_bFilled = true;

    std::string mac = FormatMacSpaced(r.mac);
    m_editMac.SetFormat("%s");
    m_editMac.SetValues(1, mac.c_str());
    m_editIp.SetFormat("%3d . %3d . %3d . %3d");
    m_editIp.SetValues(1, int(r.ip[0]), int(r.ip[1]), int(r.ip[2]), int(r.ip[3]));
    m_editNetMask.SetFormat("%d . %d . %d . %d");
    m_editNetMask.SetValues(1, int(r.netMask[0]), int(r.netMask[1]), int(r.netMask[2]), int(r.netMask[3]));
    m_editGateway.SetFormat("%d . %d . %d . %d");
    m_editGateway.SetValues(1, int(r.gateway[0]), int(r.gateway[1]), int(r.gateway[2]), int(r.gateway[3]));

    ::SetDlgItemInt(m_hDlg, IDC_PORT1, static_cast<UINT>(r.port1), TRUE);
    ::SetDlgItemInt(m_hDlg, IDC_PORT2, static_cast<UINT>(r.port2), TRUE);
    ShowRecordText(m_hDlg, IDC_CAMERA_NAME, r.cameraName, sizeof(r.cameraName));
    // The PPPoE account is the camera's own, as its reply carries it: "Apply"
    // sends it back unchanged, and what was typed for another camera never
    // goes to this one. The password edit masks what it holds.
    ShowRecordText(m_hDlg, IDC_USER_NAME, r.userName, sizeof(r.userName));
    ShowRecordText(m_hDlg, IDC_PASSWORD, r.password, sizeof(r.password));

    if (const StatusMode* pMode = FindStatusMode(r.currentStatus)) {
        CheckRadioInGroup(m_hDlg, GROUP_INTERFACE[pMode->interfaceType - 1]);
        CheckRadioInGroup(m_hDlg, GROUP_ADDRESSING[pMode->addressMode - 1]);
    }
    // The fields follow the addressing the form now shows, as a click on
    // its button does: a DHCP camera's address is not offered for typing,
    // nor an account to a camera without PPPoE.
    for (int i = 0; i < 3; ++i) {
        if (::IsDlgButtonChecked(m_hDlg, GROUP_ADDRESSING[i]) == BST_CHECKED)
            ShowAddressing(ADDRESS_MANUAL + i);
    }
}

void CSettingsForm::ShowAddressing(int nAddressMode)
{
    bool bAddress = nAddressMode == ADDRESS_MANUAL;
    EnableControls(m_hDlg, ADDRESS_FIELDS, bAddress ? TRUE : FALSE);
    SetAddressColour(bAddress ? CLR_FIELD_BLACK : CLR_FIELD_GREY);
    EnableControls(m_hDlg, PPPOE_FIELDS, nAddressMode == ADDRESS_PPPOE ? TRUE : FALSE);
}

bool CSettingsForm::CameraOnChosenAdapter()
{
    // A camera is reached on the segment it answered on. After the adapter
    // box changed, the request would go out where that camera is not (or
    // reach another camera of the same address there), so nothing is sent.
    int nHeard = m_camera.adapter;
    int nChosen = m_scanner.GetSelection();
    if (nHeard < 0 || nHeard == nChosen)
        return true;
    std::string heard = AdapterItemText(m_scanner, nHeard);
    std::string chosen = AdapterItemText(m_scanner, nChosen);
    std::string text = "This camera answered on the network adapter\n\"" + heard + "\",\nbut \"" + chosen +
                       "\" is chosen now, so nothing was sent.\nChoose \"" + heard +
                       "\" again to change this camera, or press \"Find IP Cam\" to find the cameras on \"" +
                       chosen + "\".";
    m_host.ShowMessage(text.c_str());
    return false;
}

std::string CSettingsForm::CheckTextBytes(SettingField field, int nId, const std::string& value) const
{
    std::string error = SettingRefusalText(CheckTextLength(field, value.c_str(), MAX_TEXT_CHARS));
    int nCharacters = ::GetWindowTextLengthW(::GetDlgItem(m_hDlg, nId));
    if (!error.empty() && nCharacters != static_cast<int>(value.size())) {
        // Counted in characters the limit would be wrong: the camera stores
        // bytes, and here a character takes more than one.
        char szWhat[160];
        std::snprintf(szWhat, sizeof(szWhat),
                      "%s: at most %d bytes, as the camera stores it (these %d characters take %d bytes).",
                      FieldLabel(field), MAX_TEXT_CHARS, nCharacters, static_cast<int>(value.size()));
        error = szWhat;
    }
    return error;
}

std::string CSettingsForm::ReadAddress(CScanfEdit& edit, SettingField field, unsigned char* pBytes)
{
    int n[4] = {0, 0, 0, 0};
    edit.GetValues(1, &n[0], &n[1], &n[2], &n[3]);
    const long long numbers[4] = {n[0], n[1], n[2], n[3]};
    return SettingRefusalText(CheckAddressNumbers(field, numbers, pBytes));
}

std::string CSettingsForm::ExplainField(const std::string& error, int nControlId)
{
    // A greyed field cannot be corrected where it is: say how to reach it.
    if (!error.empty() && !::IsWindowEnabled(::GetDlgItem(m_hDlg, nControlId)))
        return error + "\nChoose \"Manual\" to change it.";
    return error;
}

std::wstring CSettingsForm::ReadSettings(NetworkChange* pChange, std::string* pNote)
{
    NetworkChange& c = *pChange;
    c.hasIp = c.hasMask = c.hasGateway = c.hasPort = c.hasPort2 = true;
    c.hasName = c.hasUser = c.hasPassword = true;
    c.interfaceType = ::IsDlgButtonChecked(m_hDlg, IDC_IF_ETHERNET) == BST_CHECKED ? INTERFACE_ETHERNET
                                                                                 : INTERFACE_WIRELESS;
    // None checked only while the form's camera reports a status outside the
    // table (the form checks the pair of every status in it); its current
    // addressing is then none as well, and the request goes out with opcode 0x00.
    for (int i = 0; i < 3; ++i) {
        if (::IsDlgButtonChecked(m_hDlg, GROUP_ADDRESSING[i]) == BST_CHECKED)
            c.addressMode = ADDRESS_MANUAL + i;
    }

    std::string error = ExplainField(ReadAddress(m_editIp, SettingField::IP_ADDRESS, c.ip), IDC_EDIT_IP);
    if (error.empty())
        error = ExplainField(ReadAddress(m_editNetMask, SettingField::NET_MASK, c.mask), IDC_EDIT_NETMASK);
    if (error.empty())
        error = ExplainField(SettingRefusalText(CheckNetMask(c.mask)), IDC_EDIT_NETMASK);
    if (error.empty())
        error = ExplainField(ReadAddress(m_editGateway, SettingField::GATEWAY, c.gateway), IDC_EDIT_GATEWAY);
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
        error = SettingRefusalText(
            ParsePortText(SettingField::PORT1, ControlText(m_hDlg, IDC_PORT1).c_str(), 1, &c.port));
    if (error.empty()) {
        // The hidden second port only ever holds the camera's own value.
        error = SettingRefusalText(
            ParsePortText(SettingField::PORT2, ControlText(m_hDlg, IDC_PORT2).c_str(), 0, &c.port2));
    }
    if (!error.empty())
        return FromCodePage(error);
    struct {
        int nId;
        SettingField field;
        std::string* pValue;
        const char* pRecord;  // the form camera's own text
    } texts[] = {{IDC_CAMERA_NAME, SettingField::CAMERA_NAME, &c.name, m_camera.cameraName},
                 {IDC_USER_NAME, SettingField::USER_NAME, &c.user, m_camera.userName},
                 {IDC_PASSWORD, SettingField::PASSWORD, &c.password, m_camera.password}};
    for (const auto& text : texts) {
        const char* pszHowToReach = text.nId != IDC_CAMERA_NAME && !::IsWindowEnabled(::GetDlgItem(m_hDlg, text.nId))
                                        ? "\nChoose \"PPPoE\" to change it."
                                        : "";
        std::string value;
        std::wstring typed;
        size_t nBadAt = 0;
        if (!FormText(m_hDlg, text.nId, text.pRecord, TEXT_FIELD_SIZE, &value, &typed, &nBadAt))
            return UnsendableCharacterText(FieldLabel(text.field), typed, nBadAt, text.nId == IDC_PASSWORD) +
                   FromCodePage(pszHowToReach);
        error = CheckTextBytes(text.field, text.nId, value);
        if (!error.empty())
            return FromCodePage(error + pszHowToReach);
        *text.pValue = value;
    }
    // What the camera's reply did not carry whole goes back only where the
    // user typed over it: as the form shows it (zeros, empty or cut) it
    // would overwrite the camera's own value. The form never shows the name
    // servers, so those are never typed.
    NetworkChange typed = ChangedFields(m_camera, c);
    error = UnreceivedFieldsText(LackingFieldsSentBack(m_camera, typed), c.addressMode);
    if (!error.empty())
        return FromCodePage(error);
    // PPPoE logs in with its account: an empty one only fails later, on the
    // camera, where the user cannot see why.
    if (c.addressMode == ADDRESS_PPPOE && c.user.empty())
        return FromCodePage(PPPOE_NO_USER_TEXT);
    if (c.addressMode == ADDRESS_PPPOE && c.password.empty())
        return FromCodePage(PPPOE_NO_PASSWORD_TEXT);
    // The camera keeps its own name servers, which the form does not show;
    // the build's default only for a camera that reports none at all.
    const unsigned char dns[4] = {KESTROVA_DNS_1, KESTROVA_DNS_2, KESTROVA_DNS_3, KESTROVA_DNS_4};
    UseNameServerWhereNone(m_camera, dns, &c);
    return std::wstring();
}

void CSettingsForm::Apply()
{
    if (!m_bFilled) {
        m_host.ShowMessage(NO_CAMERA_MESSAGE);
        return;
    }
    if (!CameraOnChosenAdapter())
        return;
    NetworkChange change;
    std::string note;
    std::wstring error = ReadSettings(&change, &note);
    if (!error.empty()) {
        // Nothing is sent, and the form keeps what was typed.
        m_host.ShowWideMessage(error.c_str());
        return;
    }
    if (!note.empty())
        m_host.ShowMessage(note.c_str());
    // The settings go to the camera the form was filled from, with its own
    // wireless capability.
    CameraRecord r = BuildSetRecord(m_camera, change);

    // Armed before the request leaves, told after the confirmation.
    m_host.BeginRequest();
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
        m_host.ShowSendFailure(APPLY_NOT_SENT, dwError);
        return;
    }
    m_host.ShowMessage(APPLY_MESSAGE);
    m_verifier.Start();
}

void CSettingsForm::ShowCamera()
{
    // The page of the address and port shown, exactly: a number that is no
    // address byte or port is refused rather than opened as another one.
    unsigned char ip[4];
    int32_t nPort = 0;
    std::string error = ReadAddress(m_editIp, SettingField::IP_ADDRESS, ip);
    if (error.empty())
        error = SettingRefusalText(
            ParsePortText(SettingField::PORT1, ControlText(m_hDlg, IDC_PORT1).c_str(), 0, &nPort));
    if (!error.empty()) {
        m_host.ShowMessage(error.c_str());
        return;
    }
    char szAddress[64];
    std::snprintf(szAddress, sizeof(szAddress), "http://%d.%d.%d.%d:%d", ip[0], ip[1], ip[2], ip[3],
                  static_cast<int>(nPort));
    m_host.OpenWebPage(szAddress);
}
