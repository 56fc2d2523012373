/*
 * Builds a dialog in memory, sends input to its controls and reads back their pixels and debug
 * output for the masked edit tests. The fixture creates the dialog from a shared template on a
 * shared host window before each test, and Attach then binds the edit under test to one of its
 * static controls. Input helpers send messages straight to a window, while PumpMessages runs
 * posted ones through the dialog manager. A capture copies the client area once, on construction,
 * and its counting methods work on that copy.
 */
#include "uitest.h"

#include <cstring>

// The exception callback gets no context argument, so it finds its listener here. There is room
// for one listener at a time.
CTraceListener* CTraceListener::s_pActive = 0;

CDialogTemplate::CDialogTemplate(DWORD dwStyle, int cx, int cy, const wchar_t* pszTitle, const wchar_t* pszFont,
                                 WORD wPoints)
{
    // The template is a run of 16-bit words in the order Windows reads them, with the low half of
    // each 32-bit value first.
    m_words.push_back(LOWORD(dwStyle));
    m_words.push_back(HIWORD(dwStyle));
    m_words.push_back(0);  // extended style
    m_words.push_back(0);
    // This word has index 4, the one AddControl increments.
    m_words.push_back(0);  // control count, counted by AddControl
    m_words.push_back(10); // x, y, cx, cy
    m_words.push_back(10);
    m_words.push_back((WORD)cx);
    m_words.push_back((WORD)cy);
    m_words.push_back(0);  // no menu
    m_words.push_back(0);  // the dialog class
    AddString(pszTitle);
    // Windows expects the point size and font name exactly when DS_SETFONT is set; without the
    // flag it would read these words as the start of the first control.
    if (dwStyle & DS_SETFONT) {
        m_words.push_back(wPoints);
        AddString(pszFont);
    }
}

void CDialogTemplate::AddControl(WORD wId, WORD wClassAtom, const wchar_t* pszText, DWORD dwStyle, int x, int y,
                                 int cx, int cy)
{
    // Each control entry must start on a 32-bit boundary, and the strings before it can end on an
    // odd word.
    Align();
    m_words.push_back(LOWORD(dwStyle));
    m_words.push_back(HIWORD(dwStyle));
    m_words.push_back(0);
    m_words.push_back(0);
    m_words.push_back((WORD)x);
    m_words.push_back((WORD)y);
    m_words.push_back((WORD)cx);
    m_words.push_back((WORD)cy);
    m_words.push_back(wId);
    // Announces that the class follows as a predefined atom and not as a string.
    m_words.push_back(0xFFFF);
    m_words.push_back(wClassAtom);
    AddString(pszText);
    m_words.push_back(0);  // no creation data
    ++m_words[4];
}

void CDialogTemplate::AddString(const wchar_t* psz)
{
    for (; *psz != 0; ++psz)
        m_words.push_back((WORD)*psz);
    m_words.push_back(0);
}

void CDialogTemplate::Align()
{
    // Two words make 32 bits, so an odd count needs one word of padding. The test template's
    // header takes 26 words and needs none; the "Before" button adds 19, and the resulting 45 is
    // padded to 46.
    if (m_words.size() % 2 != 0)
        m_words.push_back(0);
}

const DLGTEMPLATE* GetTestTemplate()
{
    // Built on the first call and kept until the process ends, so the returned pointer stays valid
    // for every test.
    static CDialogTemplate* s_pTemplate = 0;
    if (s_pTemplate == 0) {
        const WORD BUTTON = 0x0080;
        const WORD STATIC = 0x0082;
        s_pTemplate = new CDialogTemplate(WS_CHILD | WS_VISIBLE | DS_SETFONT, 260, 90, L"", L"MS Shell Dlg", 8);
        // The order of the AddControl calls is the tab order: the tests rely on IDC_EDIT lying
        // between IDC_BEFORE and IDC_AFTER.
        s_pTemplate->AddControl(IDC_BEFORE, BUTTON, L"Before", WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, 5, 5,
                                40, 14);
        s_pTemplate->AddControl(IDC_EDIT, STATIC, L"", WS_CHILD | WS_VISIBLE | WS_GROUP | SS_SUNKEN, 50, 5, 200, 13);
        s_pTemplate->AddControl(IDC_AFTER, BUTTON, L"After", WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, 5, 25,
                                40, 14);
        s_pTemplate->AddControl(IDC_EDIT2, STATIC, L"%3d-%3d", WS_CHILD | WS_VISIBLE | WS_GROUP | SS_SUNKEN, 50, 25,
                                100, 13);
        s_pTemplate->AddControl(IDC_NARROW, STATIC, L"", WS_CHILD | WS_VISIBLE | WS_GROUP | SS_SUNKEN, 50, 45, 30, 13);
    }
    return s_pTemplate->Get();
}

HWND GetTestHost()
{
    // One visible host serves all tests, as the parent of each test's dialog.
    static HWND s_hHost = 0;
    if (s_hHost == 0) {
        WNDCLASSEXA wc = {};
        wc.cbSize = sizeof(wc);
        wc.lpfnWndProc = ::DefWindowProcA;
        wc.hInstance = ::GetModuleHandleA(0);
        wc.hCursor = ::LoadCursor(0, IDC_ARROW);
        wc.hbrBackground = (HBRUSH)(COLOR_BTNFACE + 1);
        wc.lpszClassName = "KestrovaTestHost";
        ::RegisterClassExA(&wc);
        s_hHost = ::CreateWindowExA(0, wc.lpszClassName, "Masked edit test", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 640,
                                    360, 0, 0, wc.hInstance, 0);
        ::SetForegroundWindow(s_hHost);
        PumpMessages(0);
    }
    return s_hHost;
}

void PumpMessages(HWND hDlg)
{
    MSG msg;
    // Takes what is queued and returns once the queue is empty; it never waits for a new message.
    while (::PeekMessageA(&msg, 0, 0, 0, PM_REMOVE)) {
        // A message the dialog manager has handled, such as Tab, must not be dispatched a second
        // time. With 0 for hDlg everything goes straight to its window.
        if (hDlg != 0 && ::IsDialogMessageA(hDlg, &msg))
            continue;
        ::TranslateMessage(&msg);
        ::DispatchMessageA(&msg);
    }
}

// Goes past the dialog manager, so the control itself must react, even to Tab. Tests of the
// routing post their messages and call the pump instead.
void SendKey(HWND hWnd, UINT nVirtKey)
{
    ::SendMessageA(hWnd, WM_KEYDOWN, nVirtKey, 1);
    ::SendMessageA(hWnd, WM_KEYUP, nVirtKey, (LPARAM)0xC0000001u);
}

void SendChar(HWND hWnd, unsigned char ch)
{
    ::SendMessageA(hWnd, WM_CHAR, ch, 1);
}

void SendChars(HWND hWnd, const char* pszChars)
{
    // The cast keeps characters above 127 from being sign-extended into a huge wParam.
    for (; *pszChars != 0; ++pszChars)
        SendChar(hWnd, (unsigned char)*pszChars);
}

void SendClick(HWND hWnd, POINT pt)
{
    ::SendMessageA(hWnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(pt.x, pt.y));
    ::SendMessageA(hWnd, WM_LBUTTONUP, 0, MAKELPARAM(pt.x, pt.y));
}

void ClickItem(CScanfEdit& edit, int iItem)
{
    RECT rc = { 0, 0, 0, 0 };
    edit.GetItemRect(iItem, &rc);
    // Aims at the middle of the item: a rectangle from 10 to 30 across is hit at x = 20.
    POINT pt = { (rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2 };
    SendClick(edit.m_hWnd, pt);
}

CClientCapture::CClientCapture(HWND hWnd, bool bFromScreen) : m_cx(0), m_cy(0)
{
    RECT rc;
    ::GetClientRect(hWnd, &rc);
    m_cx = rc.right;
    m_cy = rc.bottom;
    if (m_cx <= 0 || m_cy <= 0)
        return;
    BITMAPINFO bmi;
    std::memset(&bmi, 0, sizeof(bmi));
    bmi.bmiHeader.biSize = sizeof(bmi.bmiHeader);
    bmi.bmiHeader.biWidth = m_cx;
    // The negative height puts the top row first in memory, so GetPixel can use y * width + x. At
    // 32 bits per pixel the rows have no padding.
    bmi.bmiHeader.biHeight = -m_cy;  // top-down
    bmi.bmiHeader.biPlanes = 1;
    bmi.bmiHeader.biBitCount = 32;
    bmi.bmiHeader.biCompression = BI_RGB;
    void* pBits = 0;
    HDC hDC = ::CreateCompatibleDC(0);
    HBITMAP hBitmap = ::CreateDIBSection(hDC, &bmi, DIB_RGB_COLORS, &pBits, 0, 0);
    // A failed capture ends up with size 0: GetPixel then returns CLR_INVALID and the counts are
    // 0.
    if (hBitmap == 0 || pBits == 0) {
        ::DeleteDC(hDC);
        m_cx = m_cy = 0;
        return;
    }
    HGDIOBJ hOld = ::SelectObject(hDC, hBitmap);
    if (bFromScreen) {
        ::UpdateWindow(hWnd);
        HDC hWindowDC = ::GetDC(hWnd);
        ::BitBlt(hDC, 0, 0, m_cx, m_cy, hWindowDC, 0, 0, SRCCOPY);
        ::ReleaseDC(hWnd, hWindowDC);
    } else {
        ::SendMessageA(hWnd, WM_PRINTCLIENT, (WPARAM)hDC, PRF_CLIENT);
    }
    ::GdiFlush();
    // The GdiFlush above has to come first, since GDI may still hold batched drawing that has not
    // reached the bitmap's memory.
    const DWORD* pPixels = static_cast<const DWORD*>(pBits);
    m_pixels.assign(pPixels, pPixels + (size_t)m_cx * (size_t)m_cy);
    ::SelectObject(hDC, hOld);
    ::DeleteObject(hBitmap);
    ::DeleteDC(hDC);
}

COLORREF CClientCapture::GetPixel(int x, int y) const
{
    if (x < 0 || y < 0 || x >= m_cx || y >= m_cy)
        return CLR_INVALID;
    DWORD dw = m_pixels[(size_t)y * (size_t)m_cx + (size_t)x];
    // The bitmap keeps red in the high byte and blue in the low one, a COLORREF the reverse:
    // 0x00FF8000 becomes RGB(255, 128, 0), which is 0x000080FF.
    return RGB((dw >> 16) & 0xFF, (dw >> 8) & 0xFF, dw & 0xFF);
}

int CClientCapture::Count(const RECT& rc, COLORREF clr) const
{
    int nCount = 0;
    for (int y = rc.top; y < rc.bottom; ++y) {
        for (int x = rc.left; x < rc.right; ++x) {
            // Pixels outside the capture are skipped. Without the range check, counting
            // CLR_INVALID would match every one of them.
            if (x >= 0 && y >= 0 && x < m_cx && y < m_cy && GetPixel(x, y) == clr)
                ++nCount;
        }
    }
    return nCount;
}

int CClientCapture::CountOther(const RECT& rc, COLORREF clr) const
{
    int nArea = 0;
    for (int y = rc.top; y < rc.bottom; ++y) {
        for (int x = rc.left; x < rc.right; ++x) {
            // Clips the area just as Count does, so the difference covers only pixels that exist.
            if (x >= 0 && y >= 0 && x < m_cx && y < m_cy)
                ++nArea;
        }
    }
    return nArea - Count(rc, clr);
}

int CClientCapture::CountDarkerThan(const RECT& rc, int nLevel) const
{
    int nCount = 0;
    for (int y = rc.top; y < rc.bottom; ++y) {
        for (int x = rc.left; x < rc.right; ++x) {
            COLORREF clr = GetPixel(x, y);
            // One channel below the level is enough: at 200, pure red counts because its green and
            // blue are 0, while (200, 200, 200) does not.
            if (clr != CLR_INVALID && (GetRValue(clr) < nLevel || GetGValue(clr) < nLevel || GetBValue(clr) < nLevel))
                ++nCount;
        }
    }
    return nCount;
}

CTraceListener::CTraceListener() : m_pHandler(0)
{
    // Set before the handler is registered, so the first call already finds its listener; the
    // destructor goes the other way round.
    s_pActive = this;
    m_pHandler = ::AddVectoredExceptionHandler(1, OnException);
}

CTraceListener::~CTraceListener()
{
    if (m_pHandler != 0)
        ::RemoveVectoredExceptionHandler(m_pHandler);
    s_pActive = 0;
}

LONG CALLBACK CTraceListener::OnException(EXCEPTION_POINTERS* pInfo)
{
    const DWORD DBG_PRINT = 0x40010006;  // what OutputDebugStringA raises for a debugger
    const EXCEPTION_RECORD* pRecord = pInfo->ExceptionRecord;
    // The second parameter of this exception is the address of the text, so both parameters must
    // be present before it is read.
    if (pRecord->ExceptionCode == DBG_PRINT && pRecord->NumberParameters >= 2 && s_pActive != 0) {
        const char* psz = reinterpret_cast<const char*>(pRecord->ExceptionInformation[1]);
        if (psz != 0)
            s_pActive->m_text += psz;
    }
    // The listener only looks on: the search goes on, and OutputDebugStringA's own handler ends
    // the exception.
    return EXCEPTION_CONTINUE_SEARCH;
}

void CDialogTest::SetUp()
{
    m_hDlg = m_dialog.CreateIndirect(GetTestTemplate(), GetTestHost(), 0);
    ASSERT_NE(m_hDlg, (HWND)0);
    ::SetFocus(Item(IDC_BEFORE));
    Pump();
}

void CDialogTest::TearDown()
{
    // Some tests destroy the dialog themselves, so the handle may no longer name a window.
    if (m_hDlg != 0 && ::IsWindow(m_hDlg))
        ::DestroyWindow(m_hDlg);
    PumpMessages(0);
}

void CDialogTest::Attach(const char* pszFormat)
{
    // Subclassing reads the control's empty text as its first format, and SetFormat then replaces
    // it. A failed ASSERT_TRUE leaves only this helper; the calling test goes on.
    ASSERT_TRUE(m_edit.SubclassWindow(Item(IDC_EDIT)));
    m_edit.SetFormat(pszFormat);
}

int CDialogTest::Value(int iField)
{
    // One slot per field, up to eight, so iField must be 0 to 7. A slot that GetValues does not
    // fill stays -1. The pointers are to int, so this suits formats with number fields only.
    int an[8] = { -1, -1, -1, -1, -1, -1, -1, -1 };
    m_edit.GetValues(1, &an[0], &an[1], &an[2], &an[3], &an[4], &an[5], &an[6], &an[7]);
    return an[iField];
}
