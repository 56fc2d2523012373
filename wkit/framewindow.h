// A top-level frame window: a status bar at the bottom, a client view filling
// the rest, menu prompts in the status bar while a menu is browsed, the focus
// handed to the view, and the end of the message loop (exit code 1) when the
// frame is destroyed. A frame's own table chains to ProcessFrameMessage last.
#pragma once

#include "windowobject.h"

#include <vector>

// Check marks of menu items, applied whenever a popup opens.
class CMenuChecks {
public:
    void SetCheck(UINT nId, BOOL bChecked);
    void ApplyTo(HMENU hMenu) const;

private:
    struct ENTRY {
        UINT nId;
        BOOL bChecked;
    };
    std::vector<ENTRY> m_entries;
};

class CFrameWindow : public CWindowObject {
public:
    CFrameWindow();

    // Registers the frame's window class (class style 0, window-colour
    // background, arrow cursor, the given icon) and creates the frame with
    // the system's default position and size.
    HWND CreateFrame(const char* pszTitle, HMENU hMenu, DWORD dwStyle, DWORD dwExStyle, HICON hIcon,
                     HICON hIconSmall);

    // A simple status window showing string nTextId; its prompt text comes
    // back after each menu.
    BOOL CreateSimpleStatusBar(UINT nTextId, DWORD dwStyle, UINT nId);
    void UpdateLayout();

    BOOL ProcessFrameMessage(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam, LRESULT& lResult);

    HWND m_hWndStatusBar;
    HWND m_hWndClient;
    HACCEL m_hAccel;
    CMenuChecks m_menuChecks;

protected:
    LRESULT OnSize(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnSetFocus(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnMenuSelect(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnInitMenuPopup(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnFrameDestroy(UINT, WPARAM, LPARAM, BOOL&);

private:
    void ShowPrompt(UINT nId, BOOL bSystemMenu);
    char m_szIdleText[128];
    BOOL m_bMenuPrompt;
};
