// The main window: the frame with its status bar and the finder view as its
// only client.
#pragma once

#include "framewindow.h"
#include "ipscanview.h"
#include "messageloop.h"

class CMainFrame : public CFrameWindow, public IMessageLoopFilter {
public:
    CMainFrame();

    BOOL PreTranslateMessage(MSG* pMsg) override;
    BOOL ProcessWindowMessage(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam, LRESULT& lResult) override;

    // Creates the main window from the resources; null when that fails.
    HWND CreateMainWindow();

    CIPScanView m_view;

protected:
    LRESULT OnCreate(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnFrameDestroyed(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnFileExit(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnViewStatusBar(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnAppAbout(UINT, WPARAM, LPARAM, BOOL&);
};
