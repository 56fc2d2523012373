// The settings form of the finder view: the camera it was filled from, the
// address fields, port, name and PPPoE account, the interface and
// addressing radio buttons, "Apply" and "Show IP Cam". It reads what the
// user typed exactly (formtext.h), judges it by the protocol's rules and
// says in the window's own words (formwords.h) why a value is refused.
#pragma once

#include "camerascanner.h"
#include "formhost.h"
#include "records.h"
#include "scanfedit.h"
#include "setnetwork.h"
#include "settingfield.h"
#include "setverifier.h"

#include <windows.h>

#include <string>

const COLORREF CLR_FIELD_GREY = 0xC8C8C8;
const COLORREF CLR_FIELD_BLACK = 0;

// "Apply" and "Submit" with no camera in the form.
extern const char NO_CAMERA_MESSAGE[];

class CSettingsForm {
public:
    // The view owns the four address fields; the form works on them.
    CSettingsForm(IFormHost& host, CCameraScanner& scanner, CSetVerifier& verifier, CScanfEdit& editMac,
                  CScanfEdit& editIp, CScanfEdit& editNetMask, CScanfEdit& editGateway);

    // The dialog has its controls: the address fields are attached and given
    // their formats; the MAC field stays disabled and grey.
    void Attach(HWND hDlg);

    // The settings set enabled with black address fields, or disabled with
    // grey ones.
    void Enable(BOOL bEnable);
    // Fills the form from camera row nRow, whose record r is; the form then
    // belongs to that camera.
    void Fill(int nRow, const CameraRecord& r);
    // "Find IP Cam" empties the list: the form belongs to no camera.
    void Forget();
    // Enables and colours the address fields and the PPPoE account for an
    // addressing (ADDRESS_*), as a click on its radio button does.
    void ShowAddressing(int nAddressMode);

    void Apply();
    void ShowCamera();

    // The camera the form was filled from, for "Submit".
    bool HasCamera() const { return m_bFilled; }
    int CameraRow() const { return m_nRow; }
    const CameraRecord& Camera() const { return m_camera; }
    // True when the form's camera answered on the adapter chosen now (or on
    // one not known); otherwise the user has been told, naming both
    // adapters, and nothing may be sent.
    bool CameraOnChosenAdapter();

private:
    void SetAddressColour(COLORREF clr);
    // Each returns "" when every value is accepted, else the message naming
    // the field and what it accepts.
    std::string ReadAddress(CScanfEdit& edit, SettingField field, unsigned char* pBytes);
    std::string ExplainField(const std::string& error, int nControlId);
    // The text limit of the camera name and the PPPoE texts, in bytes.
    std::string CheckTextBytes(SettingField field, int nId, const std::string& value) const;
    // Every field of the form into *pChange, as "Apply" sends it; empty, or
    // the message that refuses the form. *pNote: what the user should know
    // about values that are sent all the same.
    std::wstring ReadSettings(NetworkChange* pChange, std::string* pNote);

    IFormHost& m_host;
    CCameraScanner& m_scanner;
    CSetVerifier& m_verifier;
    CScanfEdit& m_editMac;
    CScanfEdit& m_editIp;
    CScanfEdit& m_editNetMask;
    CScanfEdit& m_editGateway;
    HWND m_hDlg;

    // The camera the form was filled from (user-interface thread). Its row
    // and record stay valid until "Find IP Cam" empties the list, which
    // forgets it.
    bool m_bFilled;
    int m_nRow;
    CameraRecord m_camera;
};
