// Painting through the reflected owner-draw notification: border,
// background, the highlighted current field, and the text colour.
#include "uitest.h"

namespace {
// The same 200 goes to CountDarkerThan, which compares with "less than", so a pixel of exactly
// this grey does not count as darker.
const COLORREF GREY = RGB(200, 200, 200);

// Where DrawItem paints item iItem: the hit rectangle moved inside the
// sunken border (2 pixels), without the rows the border takes at the bottom.
RECT DrawnCell(CScanfEdit& edit, int iItem)
{
    // Starts at zero, so the result is defined even where GetItemRect fills nothing in: the cell
    // then runs from top 2 to bottom -2, and every count over it is 0.
    RECT rc = { 0, 0, 0, 0 };
    edit.GetItemRect(iItem, &rc);
    ::OffsetRect(&rc, 2, 2);
    rc.bottom -= 4;
    return rc;
}

// Inside the border and the margins.
RECT Interior(HWND hWnd)
{
    // Four pixels go from each side: two of border and two of margin, the strip that the clipping
    // test checks on the right.
    RECT rc;
    ::GetClientRect(hWnd, &rc);
    ::InflateRect(&rc, -4, -4);
    return rc;
}

class PaintTest : public CDialogTest {
protected:
    void AttachAddress()
    {
        // Makes item 0 the first number, item 1 the literal bar and item 2 the second number; the
        // tests below use these indexes.
        Attach("%3d | %3d");
        m_edit.SetValues(1, 192, 168);
    }
};

TEST_F(PaintTest, TheFocusedCurrentFieldIsHighlighted)
{
    AttachAddress();
    ClickItem(m_edit, 0);
    ASSERT_EQ(::GetFocus(), (HWND)m_edit);
    // The capture is a snapshot taken in the constructor, so focus, values and colours have to be
    // set before it.
    CClientCapture capture(m_edit);
    COLORREF clrHighlight = ::GetSysColor(COLOR_HIGHLIGHT);
    COLORREF clrHighlightText = ::GetSysColor(COLOR_HIGHLIGHTTEXT);
    // More than 10 pixels asks for a filled background, not a stray match. The digits need only
    // one exact pixel, because smoothing may blend the rest of their strokes.
    EXPECT_GT(capture.Count(DrawnCell(m_edit, 0), clrHighlight), 10);
    EXPECT_GT(capture.Count(DrawnCell(m_edit, 0), clrHighlightText), 0);
    EXPECT_EQ(capture.Count(DrawnCell(m_edit, 2), clrHighlight), 0);
    EXPECT_GT(capture.Count(DrawnCell(m_edit, 2), ::GetSysColor(COLOR_WINDOWTEXT)), 0);
}

TEST_F(PaintTest, WithoutTheFocusTheCurrentFieldLooksLikeTheOthers)
{
    AttachAddress();
    // The click makes field 0 current before the focus goes away. Without it there would be no
    // current field, and the missing highlight would prove nothing.
    ClickItem(m_edit, 0);
    ::SetFocus(Item(IDC_BEFORE));
    CClientCapture capture(m_edit);
    EXPECT_EQ(capture.Count(Interior(m_edit), ::GetSysColor(COLOR_HIGHLIGHT)), 0);
    EXPECT_GT(capture.Count(DrawnCell(m_edit, 0), ::GetSysColor(COLOR_WINDOWTEXT)), 0);
    EXPECT_GT(capture.Count(DrawnCell(m_edit, 0), ::GetSysColor(COLOR_WINDOW)), 0);
}

TEST_F(PaintTest, GreyTextColourAppliesToFieldsAndLiterals)
{
    AttachAddress();
    m_edit.SetTextColor(GREY);
    CClientCapture capture(m_edit);
    // Every item draws something, nothing darker than the grey; smoothing
    // may blend thin strokes, but the digits have pixels of the grey itself.
    for (int iItem = 0; iItem < 3; ++iItem) {
        EXPECT_GT(capture.CountOther(DrawnCell(m_edit, iItem), ::GetSysColor(COLOR_WINDOW)), 0) << "item " << iItem;
        // Background pixels are counted too, so this needs a system window colour with every
        // channel at 200 or more.
        EXPECT_EQ(capture.CountDarkerThan(DrawnCell(m_edit, iItem), 200), 0) << "item " << iItem;
    }
    EXPECT_GT(capture.Count(DrawnCell(m_edit, 0), GREY), 0);
    EXPECT_GT(capture.Count(DrawnCell(m_edit, 2), GREY), 0);
}

TEST_F(PaintTest, TheHighlightedFieldKeepsTheHighlightTextColour)
{
    AttachAddress();
    m_edit.SetTextColor(GREY);
    ClickItem(m_edit, 0);
    CClientCapture capture(m_edit);
    // The chosen colour gives way to the system's highlight text colour in the current field only;
    // item 2 in the same capture still shows the grey.
    EXPECT_EQ(capture.Count(DrawnCell(m_edit, 0), GREY), 0);
    EXPECT_GT(capture.Count(DrawnCell(m_edit, 0), ::GetSysColor(COLOR_HIGHLIGHTTEXT)), 0);
    EXPECT_GT(capture.Count(DrawnCell(m_edit, 2), GREY), 0);
}

TEST_F(PaintTest, BlackTextColourIsUsedAsGiven)
{
    AttachAddress();
    // Black is the COLORREF 0, so a control that took 0 to mean "no colour set" would fail here.
    // The unset value is CLR_INVALID.
    m_edit.SetTextColor(0);
    EXPECT_EQ(m_edit.GetTextColor(), (COLORREF)0);
    CClientCapture capture(m_edit);
    EXPECT_GT(capture.Count(DrawnCell(m_edit, 0), RGB(0, 0, 0)), 0);
    // For the bar, any dark pixel will do, since a thin stroke may hold no pure black once it is
    // smoothed.
    EXPECT_GT(capture.CountDarkerThan(DrawnCell(m_edit, 1), 200), 0);
}

TEST_F(PaintTest, AnEmptyFormatDrawsOnlyBorderAndBackground)
{
    Attach("");
    CClientCapture capture(m_edit);
    RECT rcInterior;
    ::GetClientRect(m_edit, &rcInterior);
    ::InflateRect(&rcInterior, -2, -2);
    // Only the 2 border pixels are taken off each side, so the margins must be background as well.
    // A client area of 200 by 20 would give 196 * 16 = 3136 pixels, and all of them have to match.
    int nArea = (rcInterior.right - rcInterior.left) * (rcInterior.bottom - rcInterior.top);
    EXPECT_EQ(capture.Count(rcInterior, ::GetSysColor(COLOR_WINDOW)), nArea);
    // The border is two nested one-pixel lines: (0, 0) lies on the outer one and (1, 1) on the
    // inner one.
    EXPECT_EQ(capture.GetPixel(0, 0), ::GetSysColor(COLOR_3DSHADOW));
    EXPECT_EQ(capture.GetPixel(1, 1), ::GetSysColor(COLOR_3DDKSHADOW));
}

TEST_F(PaintTest, AFieldThatDoesNotFitIsClippedInsideTheMargin)
{
    CScanfEdit edit;
    ASSERT_TRUE(edit.SubclassWindow(Item(IDC_NARROW)));
    edit.SetFormat("WWWWWWWWWWWWWWWW%d");
    RECT rcClient;
    ::GetClientRect(edit, &rcClient);
    RECT rcLast;
    ASSERT_TRUE(edit.GetItemRect(1, &rcLast));
    // Makes sure the case is real: the sixteen wide letters must push the number's left edge past
    // the client area, or nothing would need clipping.
    ASSERT_GT(rcLast.left, rcClient.right);
    CClientCapture capture(edit);
    // The right margin, inside the border, stays background.
    RECT rcMargin = { rcClient.right - 4, 2, rcClient.right - 2, rcClient.bottom - 2 };
    // The strip is 2 pixels wide and leaves out 2 border rows at the top and bottom: a height of
    // 20 gives 2 * 16 = 32 pixels.
    EXPECT_EQ(capture.Count(rcMargin, ::GetSysColor(COLOR_WINDOW)), 2 * (rcClient.bottom - 4));
    EXPECT_GT(capture.Count(Interior(edit), ::GetSysColor(COLOR_WINDOWTEXT)), 0);
}

TEST_F(PaintTest, SetValuesDoesNotRepaintButSetFormatAndSetTextColorDo)
{
    AttachAddress();
    ::UpdateWindow(m_edit);
    // The update region must be empty here, or an earlier invalidation would pass for the effect
    // of the calls below. The second UpdateWindow does the same between SetTextColor and
    // SetFormat.
    ASSERT_FALSE(::GetUpdateRect(m_edit, 0, FALSE));
    m_edit.SetValues(1, 10, 20);
    EXPECT_FALSE(::GetUpdateRect(m_edit, 0, FALSE));
    m_edit.SetTextColor(GREY);
    EXPECT_TRUE(::GetUpdateRect(m_edit, 0, FALSE));
    ::UpdateWindow(m_edit);
    m_edit.SetFormat("%d");
    EXPECT_TRUE(::GetUpdateRect(m_edit, 0, FALSE));
}

TEST_F(PaintTest, TheDrawItemNotificationReachesTheControlThroughTheDialog)
{
    AttachAddress();
    CClientCapture before(m_edit);
    RECT rcClient;
    ::GetClientRect(m_edit, &rcClient);
    HDC hDC = ::GetDC(m_edit);
    DRAWITEMSTRUCT dis = {};
    dis.CtlType = ODT_STATIC;
    dis.CtlID = IDC_EDIT;
    dis.itemAction = ODA_DRAWENTIRE;
    dis.hwndItem = m_edit;
    dis.hDC = hDC;
    dis.rcItem = rcClient;
    EXPECT_EQ(::SendMessageA(m_hDlg, WM_DRAWITEM, IDC_EDIT, (LPARAM)&dis), TRUE);
    // For a menu, hwndItem holds a menu handle and not a window, so the dialog must not pass this
    // one on to a control and has to answer FALSE.
    dis.CtlType = ODT_MENU;
    EXPECT_EQ(::SendMessageA(m_hDlg, WM_DRAWITEM, 0, (LPARAM)&dis), FALSE);
    ::ReleaseDC(m_edit, hDC);
    EXPECT_GT(before.Count(DrawnCell(m_edit, 0), ::GetSysColor(COLOR_WINDOWTEXT)), 0);
}

TEST_F(PaintTest, TheWindowPaintsItselfThroughWmPaint)
{
    AttachAddress();
    ClickItem(m_edit, 0);
    // With true the capture copies the window's own pixels after UpdateWindow, so it shows what
    // WM_PAINT drew and not the answer to WM_PRINTCLIENT.
    CClientCapture focused(m_edit, true);
    EXPECT_GT(focused.Count(DrawnCell(m_edit, 0), ::GetSysColor(COLOR_HIGHLIGHT)), 10);
    EXPECT_GT(focused.Count(DrawnCell(m_edit, 2), ::GetSysColor(COLOR_WINDOWTEXT)), 0);
    m_edit.SetTextColor(GREY);
    ::SetFocus(Item(IDC_BEFORE));
    CClientCapture grey(m_edit, true);
    EXPECT_EQ(grey.Count(Interior(m_edit), ::GetSysColor(COLOR_HIGHLIGHT)), 0);
    EXPECT_GT(grey.Count(DrawnCell(m_edit, 2), GREY), 0);
    EXPECT_EQ(grey.CountDarkerThan(Interior(m_edit), 200), 0);
}
}
