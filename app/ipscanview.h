// The finder view: the child dialog that is the whole user interface. It owns
// the camera scanner and the four address fields, keeps the message table,
// the adapter box, the camera list and the frame log, and hands the settings
// and wireless forms their actions; it is their host (formhost.h).
//
// The scanner reports on its worker thread. The worker never waits for this
// window: what it reports reaches the lists through the worker crossing
// (workercrossing.h), which posts one notification at a time and brings the
// lists up to date from the records in passes of bounded length. A burst of
// replies therefore causes few list updates, each appends only the new rows,
// and stopping the worker never waits on a callback that waits on the window.
#pragma once

#include "camerascanner.h"
#include "dialogobject.h"
#include "driverstate.h"
#include "formhost.h"
#include "resource.h"
#include "scanfedit.h"
#include "settingsform.h"
#include "setverifier.h"
#include "wirelessform.h"
#include "workercrossing.h"

#include <deque>
#include <string>
#include <vector>

// The hidden frame log keeps only this many of the newest lines.
const int FRAME_LOG_LIMIT = 1000;
// When more of its oldest lines than this must go at once, the frame log is
// filled afresh from the lines it keeps.
const int FRAME_LOG_REFILL_THRESHOLD = 250;

class CIPScanView : public CDialogObject, public IScanListener, public IFormHost {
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
    void ShowMessage(const char* pszText) override;
    void ShowWideMessage(const wchar_t* pszText) override;
    void OpenWebPage(const char* pszAddress) override;
    // Puts a text into the frame's status bar (none until the frame gives
    // it one).
    virtual void ShowStatus(const char* pszText);
    // Tests of the view without a segment stand in.
    bool EnsureReceiving() override;
    // Puts a record's text into edit nId as the system code page shows it
    // (formtext.h); "Apply" and "Submit" send the record's own bytes back
    // while the edit still shows exactly that.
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
    void BeginRequest() override;
    void ShowSendFailure(const SendFailure& failure, DWORD dwError) override;
    // Why no adapter is listed, as the adapter box and the requests say it.
    DriverProblem NoAdapterProblem() const;
    int SelectedRow(int nListId) const;
    // Camera row nRow into the settings form (and the wireless set enabled
    // for a camera with a wireless interface).
    void FillForm(int nRow);
    void InsertColumns(int nListId, const char* const* pHeaders, const int* pWidths, int nCount);

    // The camera list's and the frame log's parts of a pass of the crossing.
    PassOutcome UpdateCameraList(LONGLONG nDeadline);
    void AddLogLines(const std::deque<std::string>& lines);

    CSettingsForm m_settingsForm;
    CWirelessForm m_wirelessForm;

    // What the worker reports reaches the window through this: the lists'
    // news, the frame-log lines, one notification in flight.
    enum { LIST_CAMERAS, LIST_ACCESS_POINTS };
    CWorkerCrossing m_crossing;
    // The lines the frame log shows, oldest first (user-interface thread).
    std::deque<std::string> m_logLines;

    // Camera rows on screen; rows i < count show record i.
    int m_nCameraRows;
    // Copies of the records the camera rows show, in record order (user-
    // interface thread); the list's cells are read from them.
    std::vector<CameraRecord> m_shownCameras;

    HWND m_hStatusBar;
};
