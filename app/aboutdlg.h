// The About box: dialog 100, centred on its parent, ended by OK or Cancel.
#pragma once

#include "dialogobject.h"
#include "resource.h"

class CAboutDlg : public CDialogObject {
public:
    enum { IDD = IDD_ABOUTBOX };
    CAboutDlg() : CDialogObject(IDD) {}

    BOOL ProcessWindowMessage(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam, LRESULT& lResult) override;

private:
    LRESULT OnInitDialog(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnCloseCmd(UINT, WPARAM, LPARAM, BOOL&);
};
