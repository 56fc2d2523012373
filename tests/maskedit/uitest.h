// Test scaffolding for the masked edit and the window kit: an in-memory
// dialog with two buttons around masked-edit hosts, message pumping, input
// sent as real window messages, a client-area capture and a listener for
// trace output.
#pragma once

#include "dialogobject.h"
#include "scanfedit.h"

#include <windows.h>

#include <string>
#include <vector>

// Control identifiers of the test dialog, in tab order.
enum {
    IDC_BEFORE = 100,  // push button, tab stop
    IDC_EDIT = 101,    // static host, empty text
    IDC_AFTER = 102,   // push button, tab stop
    IDC_EDIT2 = 103,   // static host whose text is a format
    IDC_NARROW = 104,  // narrow static host
};
const char EDIT2_FORMAT[] = "%3d-%3d";

// A dialog template built in memory (DLGTEMPLATE and DLGITEMTEMPLATE records).
class CDialogTemplate {
public:
    CDialogTemplate(DWORD dwStyle, int cx, int cy, const wchar_t* pszTitle, const wchar_t* pszFont, WORD wPoints);
    // wClassAtom: 0x0080 button, 0x0082 static.
    void AddControl(WORD wId, WORD wClassAtom, const wchar_t* pszText, DWORD dwStyle, int x, int y, int cx, int cy);
    const DLGTEMPLATE* Get() const { return reinterpret_cast<const DLGTEMPLATE*>(m_words.data()); }

private:
    void AddString(const wchar_t* psz);
    void Align();
    std::vector<WORD> m_words;
};

// The top-level window every test dialog is a child of; it lives as long as
// the process (destroying top-level windows is slow without a window manager).
HWND GetTestHost();

// The standard test dialog, a child of the host: Before, the masked-edit host, After, a host with
// a format as text, and a narrow host.
const DLGTEMPLATE* GetTestTemplate();

// Processes every queued message, giving the dialog manager its turn first.
void PumpMessages(HWND hDlg);

// Input as the control receives it from the system.
void SendKey(HWND hWnd, UINT nVirtKey);
void SendChars(HWND hWnd, const char* pszChars);
void SendChar(HWND hWnd, unsigned char ch);
void SendClick(HWND hWnd, POINT pt);
// Clicks the middle of item iItem's hit rectangle.
void ClickItem(CScanfEdit& edit, int iItem);

// The client area of hWnd as it paints itself through WM_PRINTCLIENT, in
// 32-bit pixels.
class CClientCapture {
public:
    // bFromScreen: copy what the window's own painting (WM_PAINT) left on
    // its device context instead.
    explicit CClientCapture(HWND hWnd, bool bFromScreen = false);
    COLORREF GetPixel(int x, int y) const;
    // Pixels of exactly clr inside rc (clipped to the capture).
    int Count(const RECT& rc, COLORREF clr) const;
    // Pixels inside rc that differ from clr.
    int CountOther(const RECT& rc, COLORREF clr) const;
    // Pixels inside rc with a colour channel below nLevel (darker than an
    // even grey of that level, whatever the text smoothing blends).
    int CountDarkerThan(const RECT& rc, int nLevel) const;
    int GetWidth() const { return m_cx; }
    int GetHeight() const { return m_cy; }

private:
    int m_cx;
    int m_cy;
    std::vector<DWORD> m_pixels;
};

// Collects the trace output (OutputDebugStringA) of the calling process while
// it lives.
class CTraceListener {
public:
    CTraceListener();
    ~CTraceListener();
    const std::string& GetText() const { return m_text; }
    bool Contains(const char* pszText) const { return m_text.find(pszText) != std::string::npos; }
    void Clear() { m_text.clear(); }

private:
    static LONG CALLBACK OnException(EXCEPTION_POINTERS* pInfo);
    void* m_pHandler;
    std::string m_text;
    static CTraceListener* s_pActive;
};

// The plain dialog object the tests run in; counts the commands it sees.
class CTestDialog : public CDialogObject {
public:
    CTestDialog() : CDialogObject(0) {}
    BOOL ProcessWindowMessage(HWND, UINT, WPARAM, LPARAM, LRESULT&) override { return FALSE; }
};

#include <gtest/gtest.h>

// A fresh test dialog per test; m_edit is attached on demand.
class CDialogTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Attaches m_edit to the IDC_EDIT host and gives it pszFormat.
    void Attach(const char* pszFormat);
    HWND Item(int nId) const { return ::GetDlgItem(m_hDlg, nId); }
    void Pump() { PumpMessages(m_hDlg); }

    // The values of m_edit's first editable fields read as integers.
    int Value(int iField);

    CTestDialog m_dialog;
    CScanfEdit m_edit;
    HWND m_hDlg = 0;
};
