// The finder view: the child dialog that is the whole user interface. It owns
// the camera scanner and the four address fields, lists the cameras and
// access points that answer, and sends the settings the user types.
//
// The scanner reports on its worker thread. The worker never waits for this
// window: it marks which list changed, queues frame-log lines and posts one
// notification; the user-interface thread then brings the lists up to date
// from the records, in passes of bounded length. A burst of replies
// therefore causes few list updates, each appends only the new rows, and
// stopping the worker never waits on a callback that waits on the window.
#pragma once

#include "camerascanner.h"
#include "dialogobject.h"
#include "driverstate.h"
#include "resource.h"
#include "scanfedit.h"
#include "setnetwork.h"
#include "setverifier.h"
#include "workercrossing.h"

#include <atomic>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

const COLORREF CLR_FIELD_GREY = 0xC8C8C8;
const COLORREF CLR_FIELD_BLACK = 0;

// The hidden frame log keeps only this many of the newest lines.
const int FRAME_LOG_LIMIT = 1000;
// When more of its oldest lines than this must go at once, the frame log is
// filled afresh from the lines it keeps.
const int FRAME_LOG_REFILL_THRESHOLD = 250;

// What a request that could not leave the machine tells the user, besides
// the adapter and the system's reason.
struct SendFailure {
    const char* pszWhat;     // what could not be sent
    const char* pszOutcome;  // what that means for the cameras
    const char* pszButton;   // the button to press again
};

class CIPScanView : public CDialogObject, public IScanListener {
public:
    enum { IDD = IDD_IPSCAN_FORM };

    CIPScanView();
    ~CIPScanView() override;

    BOOL PreTranslateMessage(MSG* pMsg);
    void FillAdapterCombo();
    void CheckRadio(int nId);

    // Scanner callbacks, on the worker thread.
    void OnFrameReceived(int nLength, const unsigned char* pFrame) override;
    void OnScanReply() override;
    void OnSetReply() override;

    BOOL ProcessWindowMessage(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam, LRESULT& lResult) override;

    // The frame's status bar, where the outcome of a set is told.
    void SetStatusBar(HWND hStatusBar) { m_hStatusBar = hStatusBar; }

    CCameraScanner m_scanner;
    // Asks the camera again after "Apply" and "Submit" and tells the
    // outcome in the status bar (tests shorten its times).
    CSetVerifier m_verifier;
    CScanfEdit m_editMac;
    CScanfEdit m_editIp;
    CScanfEdit m_editNetMask;
    CScanfEdit m_editGateway;

protected:
    // How the user is told something, and how a camera's page is opened.
    // Tests derive from the view to observe both.
    virtual void ShowMessage(const char* pszText);
    // A message that may name a character the system code page lacks.
    virtual void ShowWideMessage(const wchar_t* pszText);
    virtual void OpenWebPage(const char* pszAddress);
    // Puts a text into the frame's status bar (none until the frame gives
    // it one).
    virtual void ShowStatus(const char* pszText);
    // Before a request whose answers matter: true when the worker receives
    // on the selected adapter; otherwise the user has been told why and
    // nothing may be sent. Tests of the view without a segment stand in.
    virtual bool EnsureReceiving();
    // Puts a record's text (at most nSize bytes, up to its first zero) into
    // edit nId as the system code page shows it; "Apply" and "Submit" send
    // the record's own bytes back while the edit still shows exactly that.
    void ShowRecordText(int nId, const char* pRecord, size_t nSize);

    LRESULT OnInitDialog(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnFindCamera(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnAdapterChanged(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnManual(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnDhcp(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnPppoe(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnScanAccessPoint(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnSubmit(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnDestroy(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnCameraClick(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnCameraItemChanged(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnAccessPointDblClick(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnAccessPointClick(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnAccessPointItemChanged(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnShowCamera(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnApply(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnIgnoredCommand(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnDeleteAllRows(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnCameraCellText(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnFindCameraRow(UINT, WPARAM, LPARAM, BOOL&);

private:
    // A new request: the last verification ends and the status bar says
    // "Ready" again.
    void BeginRequest();
    // Why no adapter is listed, as the adapter box and the requests say it.
    DriverProblem NoAdapterProblem() const;
    // Tells the user that a request did not leave the selected adapter, and why.
    void ShowSendFailure(const SendFailure& failure, DWORD dwError);
    void EnableControls(const int* pIds, int nCount, BOOL bEnable);
    void EnableSettings(BOOL bEnable);
    void EnableWireless(BOOL bEnable);
    void SetAddressColour(COLORREF clr);
    void SetAddressFieldsEnabled(BOOL bEnable);
    // Enables and colours the address fields and the PPPoE account for an
    // addressing (ADDRESS_*), as a click on its radio button does.
    void ShowAddressing(int nAddressMode);
    int SelectedRow(int nListId) const;
    // Gives the tab stop of nId's radio group to its checked button (its
    // first while none is); nothing for an id of no group.
    void UpdateRadioTabStop(int nId);
    std::string ControlText(int nId) const;
    // Each returns "" when every value is accepted, else the message naming
    // the field and what it accepts.
    std::string ReadAddress(CScanfEdit& edit, const char* pszField, unsigned char* pBytes);
    std::string ExplainField(const std::string& error, int nControlId);
    // Every field of the form into *pChange, as "Apply" sends it; empty, or
    // the message that refuses the form. *pNote: what the user should know
    // about values that are sent all the same.
    std::wstring ReadSettings(NetworkChange* pChange, std::string* pNote);
    // Fills the settings form from camera row nRow, which it then belongs to.
    void FillForm(int nRow);
    void ForgetFormCamera();
    // "[i] label", as the adapter box shows row nIndex.
    std::string AdapterItemText(int nIndex);
    // True when the form's camera answered on the adapter chosen now (or on
    // one not known); otherwise the user has been told, naming both
    // adapters, and nothing may be sent.
    bool FormCameraOnChosenAdapter();
    // The text of edit nId, as the camera stores it: the record's own bytes
    // (pRecord, at most nSize) while the edit shows them unchanged, else the
    // text as typed, converted exactly to the system code page.
    // False when the user typed a character the code page cannot carry:
    // then *pTyped is the text and *pBadAt the index of that character.
    bool FormText(int nId, const char* pRecord, size_t nSize, std::string* pOut, std::wstring* pTyped,
                  size_t* pBadAt) const;
    std::wstring WideControlText(int nId) const;
    static std::wstring ShownText(const char* pRecord, size_t nSize);
    // The text limit of the camera name and the PPPoE texts, in bytes.
    std::string CheckTextBytes(const char* pszField, int nId, const std::string& value) const;
    // Fills the SSID and the wireless radio buttons from access-point row nRow.
    void FillAccessPoint(int nRow);
    void InsertColumns(int nListId, const char* const* pHeaders, const int* pWidths, int nCount);

    // The lists' parts of a pass of the crossing.
    PassOutcome UpdateCameraList(LONGLONG nDeadline);
    PassOutcome UpdateAccessPointList(LONGLONG nDeadline);
    void AddLogLines(const std::deque<std::string>& lines);

    // What the worker reports reaches the window through this: the lists'
    // news, the frame-log lines, one notification in flight.
    enum { LIST_CAMERAS, LIST_ACCESS_POINTS };
    CWorkerCrossing m_crossing;
    // The lines the frame log shows, oldest first (user-interface thread).
    std::deque<std::string> m_logLines;

    // Camera and access-point rows on screen; rows i < count show record i.
    int m_nCameraRows;
    // Copies of the records the camera rows show, in record order (user-
    // interface thread); the list's cells are read from them.
    std::vector<CameraRecord> m_shownCameras;
    int m_nAccessPointRows;

    // The camera the settings form was filled from (user-interface thread).
    // Its row and record stay valid until "Find IP Cam" empties the list,
    // which forgets it.
    bool m_bFormFilled;
    int m_nFormRow;
    CameraRecord m_formCamera;
    // The SSID's bytes as the access point reported them, when it filled
    // the SSID edit.
    std::string m_ssidBytes;
    // The access point the wireless form was filled from (-1: none since the
    // last scan), and the encryption code it reports.
    int m_nApRow;
    int m_nApEncrypt;

    HWND m_hStatusBar;
};
