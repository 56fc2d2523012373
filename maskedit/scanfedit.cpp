/*
 * Runs the entry control from set-up to input and painting. Init, reached by subclassing or by
 * WM_CREATE, turns the window text into the fields of m_Items through ParseFormat. Keys and
 * characters go first to the field m_pCurrent points to, and what it refuses may move the
 * selection through SelectItem. Changes are shown by invalidating the window, which leads to
 * DrawItem. m_pCurrent points into m_Items and owns nothing, so both are emptied together in
 * DeleteAllItems.
 */
#include "scanfedit.h"

#include "reflect.h"
#include "trace.h"

#include <new>

namespace {
// Room between the border and the fields.
const int MARGIN_X = 2;
const int MARGIN_Y = 2;

// The static control's type bits, and what the control makes of them:
// owner-drawn, clickable and a tab stop.
const DWORD STATIC_TYPE_BITS = 0x0F;
const DWORD SCANF_STYLE = SS_OWNERDRAW | SS_NOTIFY | WS_TABSTOP;
}

CScanfEdit::CScanfEdit() : m_pCurrent(0), m_clrText(CLR_INVALID), m_bClickFocus(false)
{
}

CScanfEdit::~CScanfEdit()
{
    // Covers an object whose window never sent WM_DESTROY; after OnDestroy the list is already
    // empty and this does nothing.
    DeleteAllItems();
}

BOOL CScanfEdit::ProcessWindowMessage(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam, LRESULT& lResult)
{
    typedef CMessageTable<CScanfEdit> T;
    static const T::ENTRY s_entries[] = {
        T::Message(WM_CREATE, &CScanfEdit::OnCreate),
        T::Message(WM_DESTROY, &CScanfEdit::OnDestroy),
        T::Message(WM_ERASEBKGND, &CScanfEdit::OnEraseBkgnd),
        T::Message(WM_GETDLGCODE, &CScanfEdit::OnGetDlgCode),
        T::Message(WM_SETFOCUS, &CScanfEdit::OnSetFocus),
        T::Message(WM_KILLFOCUS, &CScanfEdit::OnKillFocus),
        T::Message(WM_LBUTTONDOWN, &CScanfEdit::OnLButtonDown),
        T::Message(WM_KEYDOWN, &CScanfEdit::OnKeyDown),
        T::Message(WM_CHAR, &CScanfEdit::OnChar),
        T::Chain(&CScanfEdit::ProcessOwnerDrawMessage),
        T::Range(REFLECT_BASE, REFLECT_BASE + 0xFFFF, &CScanfEdit::OnOtherReflected),
    };
    return T::Dispatch(this, s_entries, hWnd, uMsg, wParam, lParam, lResult);
}

// A subclassed window already exists and gets no further WM_CREATE, so Init is called from here
// instead of from OnCreate.
BOOL CScanfEdit::SubclassWindow(HWND hWnd)
{
    if (!CWindowObject::SubclassWindow(hWnd))
        return FALSE;
    Init();
    return TRUE;
}

void CScanfEdit::Init()
{
    SetFont((HFONT)::SendMessageA(GetParent(), WM_GETFONT, 0, 0), TRUE);
    // The type bits form a number, not separate flags, so the old type is cleared first. SS_RIGHT
    // (2) left in place under SS_OWNERDRAW (0x0D) would give 0x0F, another type.
    ModifyStyle(STATIC_TYPE_BITS, SCANF_STYLE);
    // DrawItem paints its own sunken edge, so the window's border is removed; SWP_FRAMECHANGED
    // makes the system recompute the client area.
    ModifyStyleEx(WS_EX_CLIENTEDGE, 0, SWP_FRAMECHANGED);
    m_pCurrent = 0;
    m_clrText = CLR_INVALID;

    int nLength = GetWindowTextLength();
    char* pszFormat = new (std::nothrow) char[(std::size_t)nLength + 1];
    if (pszFormat != 0) {
        // If the text can't be read, the format is then empty and yields no fields.
        pszFormat[0] = 0;
        GetWindowText(pszFormat, nLength + 1);
        ParseFormat(pszFormat);
        delete[] pszFormat;
    } else {
        KTrace("No memory for the format of masked edit %p\n", (void*)m_hWnd);
        ParseFormat("");
    }
    // With no editable field this moves the focus to the next tab stop of the parent.
    SelectItem(0, TRUE);
}

BOOL CScanfEdit::SetFormat(const char* pstrFormat)
{
    KASSERT(::IsWindow(m_hWnd));
    KASSERT(!::IsBadStringPtrA(pstrFormat,-1));
    ParseFormat(pstrFormat);
    Invalidate(TRUE);
    return TRUE;
}

// The list is passed by address so that each field's read advances it for the next one. Fixed text
// takes no argument: "%3d . %3d . %3d . %3d" makes seven items but uses four pointers. Nothing
// checks the types, so the caller must match the format's order.
int CScanfEdit::GetValues(int bGet, ...)
{
    KASSERT(::IsWindow(m_hWnd));
    va_list args;
    va_start(args, bGet);
    int nCount = 0;
    for (int i = 0; i < m_Items.GetSize(); ++i) {
        IScanfItem* pItem = m_Items[i];
        if (!pItem->IsEditable())
            continue;
        if (bGet)
            pItem->GetValue(&args);
        ++nCount;
    }
    va_end(args);
    return nCount;
}

int CScanfEdit::SetValues(int bSet, ...)
{
    KASSERT(::IsWindow(m_hWnd));
    va_list args;
    va_start(args, bSet);
    int nCount = 0;
    for (int i = 0; i < m_Items.GetSize(); ++i) {
        IScanfItem* pItem = m_Items[i];
        if (!pItem->IsEditable())
            continue;
        // With a zero flag the argument list is never read, so the call can be used just to count
        // fields.
        if (bSet)
            pItem->SetValue(&args);
        ++nCount;
    }
    va_end(args);
    return nCount;
}

void CScanfEdit::SetTextColor(COLORREF clrText)
{
    KASSERT(::IsWindow(m_hWnd));
    m_clrText = clrText;
    Invalidate(TRUE);
}

// The search includes iItem going forward but starts one before it going backward. With editable
// fields at 0, 2, 4 and 6 and field 2 current, Right passes 3 and finds 4, while Left passes 2,
// starts at 1 and finds 0.
BOOL CScanfEdit::SelectItem(int iItem, BOOL bForward)
{
    KASSERT(::IsWindow(m_hWnd));
    int iFound = -1;
    if (bForward) {
        for (int i = iItem < 0 ? 0 : iItem; i < m_Items.GetSize(); ++i) {
            if (m_Items[i]->IsEditable()) {
                iFound = i;
                break;
            }
        }
    } else {
        // An index beyond the end is brought back to the last item; a negative start skips the
        // loop.
        int iStart = iItem - 1 < m_Items.GetSize() ? iItem - 1 : m_Items.GetSize() - 1;
        for (int i = iStart; i >= 0; --i) {
            if (m_Items[i]->IsEditable()) {
                iFound = i;
                break;
            }
        }
    }

    // m_pCurrent is left as it is, so the same field is current when the focus comes back.
    if (iFound < 0) {
        HWND hWndNext = ::GetNextDlgTabItem(GetParent(), m_hWnd, !bForward);
        if (hWndNext != 0)
            ::SetFocus(hWndNext);
        return FALSE;
    }
    // The old field hears of the change before the new one. Selecting the current field again
    // gives it both calls.
    if (m_pCurrent != 0)
        m_pCurrent->OnKillFocus();
    m_pCurrent = m_Items[iFound];
    m_pCurrent->OnSetFocus();
    Invalidate(TRUE);
    return TRUE;
}

// Adds up the widths of the preceding items: with widths of 30 and 10, item 2 starts at 2 + 30 +
// 10 = 42. The right edge is not cut to the client area, and *pRect is written only on success.
BOOL CScanfEdit::GetItemRect(int iItem, RECT* pRect)
{
    KASSERT(::IsWindow(m_hWnd));
    KASSERT(iItem>=0 && iItem<m_Items.GetSize());
    if (iItem < 0 || iItem >= m_Items.GetSize())
        return FALSE;

    HDC hDC = ::GetDC(m_hWnd);
    if (hDC == 0)
        return FALSE;
    HFONT hFont = GetFont();
    // Widths depend on the font, so the control's own must be selected before any field is
    // measured.
    HGDIOBJ hOldFont = hFont != 0 ? ::SelectObject(hDC, hFont) : 0;

    RECT rc;
    GetClientRect(&rc);
    ::InflateRect(&rc, -MARGIN_X, -MARGIN_Y);
    for (int i = 0; i < iItem; ++i)
        rc.left += m_Items[i]->GetWidth(hDC);
    rc.right = rc.left + m_Items[iItem]->GetWidth(hDC);

    if (hOldFont != 0)
        ::SelectObject(hDC, hOldFont);
    ::ReleaseDC(m_hWnd, hDC);
    *pRect = rc;
    return TRUE;
}

void CScanfEdit::DrawItem(DRAWITEMSTRUCT* pDrawItem)
{
    HDC hDC = pDrawItem->hDC;
    RECT rc = pDrawItem->rcItem;
    // ODS_SELECTED is taken out of the incoming state because here it marks the current field
    // alone.
    UINT uBaseState = pDrawItem->itemState & ~(UINT)ODS_SELECTED;
    int nSaved = ::SaveDC(hDC);

    ::DrawEdge(hDC, &rc, EDGE_SUNKEN, BF_RECT | BF_ADJUST);
    ::SetBkColor(hDC, ::GetSysColor(COLOR_WINDOW));
    ::ExtTextOutA(hDC, 0, 0, ETO_OPAQUE, &rc, 0, 0, 0);
    ::InflateRect(&rc, -MARGIN_X, -MARGIN_Y);

    COLORREF clrText = m_clrText != CLR_INVALID ? m_clrText : ::GetSysColor(COLOR_WINDOWTEXT);
    BOOL bFocused = ::GetFocus() == m_hWnd;
    for (int i = 0; i < m_Items.GetSize(); ++i) {
        IScanfItem* pItem = m_Items[i];
        BOOL bCurrent = pItem == m_pCurrent;
        UINT uState = uBaseState | (bCurrent ? ODS_SELECTED : 0);
        int nWidth = pItem->GetWidth(hDC);
        // Once the room is used up the remaining fields are not drawn. With 10 pixels left, a
        // field 30 wide gets a cell of 10, and the next pass stops here.
        if (rc.left >= rc.right)
            break;
        RECT rcCell = rc;
        if (rc.left + nWidth < rc.right)
            rcCell.right = rc.left + nWidth;

        ::SetBkMode(hDC, TRANSPARENT);
        ::SetTextColor(hDC, clrText);
        // Mode and text colour are set anew for each field, or the highlight would carry over to
        // the fields after the current one. Without the focus the current field is drawn in
        // ordinary colours.
        if (bCurrent) {
            ::SetBkMode(hDC, OPAQUE);
            if (bFocused) {
                ::SetBkColor(hDC, ::GetSysColor(COLOR_HIGHLIGHT));
                ::SetTextColor(hDC, ::GetSysColor(COLOR_HIGHLIGHTTEXT));
            }
        }
        pItem->Draw(hDC, rcCell, uState);
        rc.left += nWidth;
    }

    if (nSaved != 0)
        ::RestoreDC(hDC, nSaved);
}

void CScanfEdit::DeleteAllItems()
{
    for (int i = 0; i < m_Items.GetSize(); ++i)
        delete m_Items[i];
    m_Items.RemoveAll();
    m_pCurrent = 0;
}

LRESULT CScanfEdit::OnCreate(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL&)
{
    // The default handling runs first so that the static control is set up before Init changes it;
    // -1 means creation failed.
    LRESULT lResult = DefWindowProc(uMsg, wParam, lParam);
    if (lResult != -1)
        Init();
    return lResult;
}

LRESULT CScanfEdit::OnDestroy(UINT, WPARAM, LPARAM, BOOL& bHandled)
{
    DeleteAllItems();
    bHandled = FALSE;
    return 0;
}

LRESULT CScanfEdit::OnEraseBkgnd(UINT, WPARAM, LPARAM, BOOL&)
{
    // DrawItem fills the background itself, so erasing first would only add flicker.
    return 1;
}

LRESULT CScanfEdit::OnGetDlgCode(UINT, WPARAM, LPARAM, BOOL&)
{
    // Without DLGC_WANTARROWS the dialog manager would use the arrow keys to change controls. Tab
    // is not requested and stays with the dialog.
    return DLGC_WANTARROWS | DLGC_WANTCHARS;
}

LRESULT CScanfEdit::OnSetFocus(UINT, WPARAM, LPARAM, BOOL&)
{
    // Focus that arrives from the keyboard with no field current (Tab after
    // a new format) makes the first editable field current, so that what is
    // typed goes somewhere; focus that a click brings leaves the choice to
    // the click.
    if (m_pCurrent == 0 && !m_bClickFocus) {
        for (int i = 0; i < m_Items.GetSize(); ++i) {
            if (m_Items[i]->IsEditable()) {
                m_pCurrent = m_Items[i];
                break;
            }
        }
    }
    if (m_pCurrent != 0)
        m_pCurrent->OnSetFocus();
    Invalidate(TRUE);
    return 0;
}

LRESULT CScanfEdit::OnKillFocus(UINT, WPARAM, LPARAM, BOOL&)
{
    // The field stays current, so it takes input again when the focus returns.
    if (m_pCurrent != 0)
        m_pCurrent->OnKillFocus();
    Invalidate(TRUE);
    return 0;
}

LRESULT CScanfEdit::OnLButtonDown(UINT, WPARAM, LPARAM lParam, BOOL&)
{
    // SetFocus delivers WM_SETFOCUS before it returns, so OnSetFocus sees the flag set.
    m_bClickFocus = true;
    ::SetFocus(m_hWnd);
    m_bClickFocus = false;
    POINT pt = { (short)LOWORD(lParam), (short)HIWORD(lParam) };
    for (int i = 0; i < m_Items.GetSize(); ++i) {
        RECT rc;
        // A click on fixed text selects the next editable field; after the last field it moves the
        // focus to the next control. A click outside every item changes nothing.
        if (GetItemRect(i, &rc) && ::PtInRect(&rc, pt))
            SelectItem(i, TRUE);
    }
    return 0;
}

LRESULT CScanfEdit::OnKeyDown(UINT, WPARAM wParam, LPARAM lParam, BOOL& bHandled)
{
    UINT nVirtKey = (UINT)wParam;
    // The field has first claim on every key, the arrows included; only refused keys move between
    // fields.
    if (m_pCurrent != 0 && m_pCurrent->OnKeyDown(nVirtKey, (UINT)lParam)) {
        Invalidate(TRUE);
        return 0;
    }
    switch (nVirtKey) {
    case VK_TAB: {
        // Reaches the control only where the dialog manager has not taken it.
        WPARAM bPrevious = ::GetKeyState(VK_SHIFT) < 0 ? 1 : 0;
        ::PostMessageA(GetParent(), WM_NEXTDLGCTL, bPrevious, 0);
        return 0;
    }
    case VK_LEFT:
        if (m_pCurrent != 0)
            SelectItem(m_Items.Find(m_pCurrent), FALSE);
        return 0;
    case VK_RIGHT:
        if (m_pCurrent != 0)
            SelectItem(m_Items.Find(m_pCurrent) + 1, TRUE);
        return 0;
    default:
        bHandled = FALSE;
        return 0;
    }
}

namespace {

// The numeric keypad's decimal key: scan code 0x53 without the extended-key
// flag (Delete, which shares the scan code, carries it). Whatever character
// the keyboard layout gives it ("." or ","), it separates numbers.
bool IsKeypadDecimal(LPARAM lParam)
{
    // Bits 16 to 23 hold the scan code and bit 24 the extended flag: 0x00530001 is accepted,
    // 0x01530001 (Delete) is not.
    return ((lParam >> 16) & 0xFF) == 0x53 && (lParam & (1 << 24)) == 0;
}

}  // namespace

int CScanfEdit::NextFieldAfterSeparator(char chChar, LPARAM lParam) const
{
    // As in the system's address control, the character that separates two
    // fields ends the current one: typing "192.168.1.30" from the first
    // number fills the four numbers. The separator is the first character,
    // blanks aside, of the fixed text right after the current field; a
    // field at the end of the line has none.
    int iCurrent = GetCurrentIndex();
    // With no current field the index is -1 and this fetches item 0; the test below rejects that
    // case. GetItem gives 0 past the end.
    IScanfItem* pLiteral = GetItem(iCurrent + 1);
    if (iCurrent < 0 || pLiteral == 0 || pLiteral->IsEditable())
        return -1;
    char szText[SCANF_TEXT_SIZE] = "";
    pLiteral->GetText(szText);
    const char* p = szText;
    while (*p == ' ')
        ++p;
    // For " . " the separator is the dot, which a keypad key producing "," also matches. Text of
    // blanks alone separates nothing.
    if (*p == '\0' || (*p != chChar && !(*p == '.' && IsKeypadDecimal(lParam))))
        return -1;
    // Starts after the separator and passes over further fixed text, since a long run may fill
    // several items.
    for (int i = iCurrent + 2; i < m_Items.GetSize(); ++i) {
        if (m_Items[i]->IsEditable())
            return i;
    }
    return -1;
}

LRESULT CScanfEdit::OnChar(UINT, WPARAM wParam, LPARAM lParam, BOOL&)
{
    char chChar = (char)LOBYTE(wParam);
    if (m_pCurrent == 0)
        return 0;
    // The field is asked first, so a character it accepts is never taken as a separator.
    if (m_pCurrent->OnChar(chChar, (UINT)lParam)) {
        Invalidate(TRUE);
        return 0;
    }
    int iNext = NextFieldAfterSeparator(chChar, lParam);
    if (iNext >= 0)
        SelectItem(iNext, TRUE);
    return 0;
}

LRESULT CScanfEdit::OnOtherReflected(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled)
{
    // The table's range is wider than the set of reflected messages; the others go on to the
    // default handling.
    if (!IsReflectedMessage(uMsg)) {
        bHandled = FALSE;
        return 0;
    }
    return DefaultReflectionResult(m_hWnd, uMsg, wParam, lParam);
}
