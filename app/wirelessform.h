// The wireless form of the finder view: the access-point list and its
// scan, the SSID, network type, encryption and key, and "Submit", which
// sends them to the camera of the settings form.
#pragma once

#include "camerascanner.h"
#include "formhost.h"
#include "settingsform.h"
#include "setverifier.h"
#include "workercrossing.h"

#include <windows.h>

#include <string>

class CWirelessForm {
public:
    // pListener: what the scanner reports the scan's answers to (the view).
    // settings: the form whose camera "Submit" sends to.
    CWirelessForm(IFormHost& host, IScanListener* pListener, CCameraScanner& scanner, CSetVerifier& verifier,
                  CSettingsForm& settings);

    void Attach(HWND hDlg);
    // The wireless set, for a camera with a wireless interface or none.
    void Enable(BOOL bEnable);

    // "Scan Access Point": the list emptied, the cameras asked.
    void Scan();
    // Fills the SSID and the wireless radio buttons from access-point row nRow.
    void FillAccessPoint(int nRow);
    void Submit();

    // The access-point list's part of a pass of the worker crossing: rows
    // for the new records until the deadline.
    PassOutcome UpdateList(LONGLONG nDeadline);

private:
    IFormHost& m_host;
    IScanListener* m_pListener;
    CCameraScanner& m_scanner;
    CSetVerifier& m_verifier;
    CSettingsForm& m_settings;
    HWND m_hDlg;

    // Access-point rows on screen; rows i < count show record i.
    int m_nRows;
    // The SSID's bytes as the access point reported them, when it filled
    // the SSID edit.
    std::string m_ssidBytes;
    // The access point the form was filled from (-1: none since the last
    // scan), and the encryption code it reports.
    int m_nApRow;
    int m_nApEncrypt;
};
