// Format parsing: which fields a format makes, and their descriptions.
#include "uitest.h"

#include "scanfnumberitems.h"
#include "scanftextitems.h"

#include <cstring>
#include <ostream>
#include <string>

namespace {
// One field as "[fixed text]" or "letter{conversion,width,alignment}".
std::string DescribeItem(IScanfItem* pItem)
{
    // Literals leave here with their text alone; the width and alignment below are reported for
    // editable fields only.
    if (dynamic_cast<CScanfLiteralItem*>(pItem) != 0)
        return "[" + std::string(static_cast<CScanfItem*>(pItem)->m_szText) + "]";
    const char* pszKind = "?";
    // The first cast that succeeds names the kind, so a class derived from another one in this
    // chain has to be asked for before its base. A kind that none of them matches stays "?" and
    // fails the comparison.
    if (dynamic_cast<CScanfYearItem*>(pItem) != 0)
        pszKind = "y";
    else if (dynamic_cast<CScanfMonthItem*>(pItem) != 0)
        pszKind = "m";
    else if (dynamic_cast<CScanfWeekdayItem*>(pItem) != 0)
        pszKind = "w";
    else if (dynamic_cast<CScanfNumberItem*>(pItem) != 0)
        pszKind = "d";
    else if (dynamic_cast<CScanfStringItem*>(pItem) != 0)
        pszKind = "s";
    CScanfItem* p = static_cast<CScanfItem*>(pItem);
    const char* pszAlign = p->m_uAlign == DT_LEFT ? "L" : p->m_uAlign == DT_RIGHT ? "R" : p->m_uAlign == DT_CENTER ? "C" : "?";
    // "%-5ld" comes out as "d{%-5d,5,L}": the stored conversion has lost its size letter, and the
    // minus sign has become left alignment.
    return std::string(pszKind) + "{" + p->m_szFormat + "," + std::to_string(p->m_nWidth) + "," + pszAlign + "}";
}

// Joins the items with "|" in their order on screen, so one string comparison checks their number,
// order and contents. An empty format gives an empty string.
std::string DescribeAll(CScanfEdit& edit)
{
    std::string s;
    for (int i = 0; i < edit.GetItemCount(); ++i) {
        if (i > 0)
            s += "|";
        s += DescribeItem(edit.GetItem(i));
    }
    return s;
}

struct PARSE_CASE {
    const char* pszFormat;
    // Counts the fields that take a value, without the literals: "%d%d" has 2, "100%%" has 0.
    int nEditable;
    const char* pszItems;
};

// Besides plain conversions, the rows fix what happens to odd input. "%%" adds a percent sign to
// the literal around it. An unknown conversion is dropped but still ends the literal, so "x%qy"
// gives two items, and "%+d" loses "%+" and keeps "d" as text. A conversion cut off by the end of
// the format, as in "ab%", makes no item. In the two long rows the stored text is ten characters
// and then the letter.
const PARSE_CASE PARSE_CASES[] = {
    { "%3d . %3d . %3d . %3d", 4, "d{%3d,3,R}|[ . ]|d{%3d,3,R}|[ . ]|d{%3d,3,R}|[ . ]|d{%3d,3,R}" },
    { "%02d : %02d : %02d : %02d : %02d : %02d", 6,
      "d{%02d,2,R}|[ : ]|d{%02d,2,R}|[ : ]|d{%02d,2,R}|[ : ]|d{%02d,2,R}|[ : ]|d{%02d,2,R}|[ : ]|d{%02d,2,R}" },
    { "%d . %d . %d . %d", 4, "d{%d,0,R}|[ . ]|d{%d,0,R}|[ . ]|d{%d,0,R}|[ . ]|d{%d,0,R}" },
    { "%s", 1, "s{%s,0,R}" },
    { "%-5ld kB", 1, "d{%-5d,5,L}|[ kB]" },
    { "%+d", 0, "[d]" },
    { "100%%", 0, "[100%]" },
    { "%%d", 0, "[%d]" },
    { "a%%%db", 1, "[a%]|d{%d,0,R}|[b]" },
    { "", 0, "" },
    { "plain text", 0, "[plain text]" },
    { "%d%d", 2, "d{%d,0,R}|d{%d,0,R}" },
    { "%y-%m-%w", 3, "y{%4d,4,R}|[-]|m{%m,0,C}|[-]|w{%w,0,C}" },
    { "%-8y", 1, "y{%4d,4,L}" },
    { "%5.3d", 1, "d{%5.3d,5,R}" },
    { "%- #05.2lld", 1, "d{%- #05.2d,5,L}" },
    { "%10s!", 1, "s{%10s,10,R}|[!]" },
    { "ab%", 0, "[ab]" },
    { "%5l", 0, "" },
    { "x%qy", 0, "[x]|[y]" },
    { "%D", 0, "" },
    // A conversion longer than its text holds keeps its letter.
    { "%-000000000000007d", 1, "d{%-00000000d,7,L}" },
    { "%123456789012d", 1, "d{%123456789d,123456789,R}" },
};

// GoogleTest finds this through argument-dependent lookup, so it has to stay in the namespace of
// PARSE_CASE. Failures then name the format instead of dumping the bytes of the struct.
void PrintTo(const PARSE_CASE& c, std::ostream* pOut)
{
    *pOut << "\"" << c.pszFormat << "\"";
}

class ParseTest : public CDialogTest, public ::testing::WithParamInterface<PARSE_CASE> {};

TEST_P(ParseTest, MakesTheFieldsOfTheFormat)
{
    const PARSE_CASE& c = GetParam();
    Attach(c.pszFormat);
    EXPECT_EQ(DescribeAll(m_edit), c.pszItems);
    // With 0 as the first argument both calls just return the number of editable fields, so no
    // value arguments follow.
    EXPECT_EQ(m_edit.GetValues(0), c.nEditable);
    EXPECT_EQ(m_edit.SetValues(0), c.nEditable);
    // SetFormat leaves no field current, while a format taken from the window text selects the
    // first one.
    EXPECT_EQ(m_edit.GetCurrentIndex(), -1);
}

INSTANTIATE_TEST_SUITE_P(Formats, ParseTest, ::testing::ValuesIn(PARSE_CASES));

TEST_F(CDialogTest, LongLiteralRunsAreSplitWithoutLoss)
{
    std::string format(300, 'x');
    // The different first and last characters make a piece that is lost, repeated or out of order
    // show up in the joined text.
    format[0] = 'A';
    format[299] = 'Z';
    Attach((format + "%d").c_str());
    // Three literal pieces and the number: 300 characters do not fit into one item's text.
    ASSERT_EQ(m_edit.GetItemCount(), 4);
    std::string joined;
    for (int i = 0; i < 3; ++i) {
        char szText[SCANF_TEXT_SIZE];
        m_edit.GetItem(i)->GetText(szText);
        // Strictly less, because the terminating zero needs a place in the buffer too.
        EXPECT_LT(std::strlen(szText), (size_t)SCANF_TEXT_SIZE);
        joined += szText;
    }
    EXPECT_EQ(joined, format);
    EXPECT_EQ(m_edit.GetValues(0), 1);
}

TEST_F(CDialogTest, InitTakesTheWindowTextAsFormatAndSelectsTheFirstField)
{
    CScanfEdit edit;
    // The template gives this control the text "%3d-%3d", hence 3 items of which 2 are editable.
    // No SetFormat call is needed.
    ASSERT_TRUE(edit.SubclassWindow(Item(IDC_EDIT2)));
    EXPECT_EQ(edit.GetItemCount(), 3);
    EXPECT_EQ(edit.GetCurrentIndex(), 0);
    EXPECT_EQ(edit.GetValues(0), 2);
    EXPECT_EQ(edit.GetTextColor(), CLR_INVALID);
}

TEST_F(CDialogTest, InitMakesAnOwnerDrawnTabStopWithTheDialogFont)
{
    HWND hHost = Item(IDC_EDIT);
    ::SetWindowLongPtrA(hHost, GWL_EXSTYLE, ::GetWindowLongPtrA(hHost, GWL_EXSTYLE) | WS_EX_CLIENTEDGE);
    Attach("%d");
    DWORD dwStyle = (DWORD)::GetWindowLongPtrA(hHost, GWL_STYLE);
    // The type of a static control is a number in the low five bits and not a flag, so it is
    // masked out and compared as a whole.
    EXPECT_EQ(dwStyle & 0x1F, (DWORD)SS_OWNERDRAW);
    EXPECT_TRUE(dwStyle & SS_NOTIFY);
    EXPECT_TRUE(dwStyle & WS_TABSTOP);
    EXPECT_TRUE(dwStyle & SS_SUNKEN);
    EXPECT_FALSE(::GetWindowLongPtrA(hHost, GWL_EXSTYLE) & WS_EX_CLIENTEDGE);
    EXPECT_EQ(::SendMessageA(hHost, WM_GETFONT, 0, 0), ::SendMessageA(m_hDlg, WM_GETFONT, 0, 0));
    // DLGC_WANTTAB is not among the codes, which leaves Tab to the dialog manager.
    EXPECT_EQ(::SendMessageA(hHost, WM_GETDLGCODE, 0, 0), (LRESULT)(DLGC_WANTARROWS | DLGC_WANTCHARS));
    // A nonzero answer tells Windows that the background needs no erasing; the control fills it
    // while painting.
    EXPECT_EQ(::SendMessageA(hHost, WM_ERASEBKGND, 0, 0), 1);
}

TEST_F(CDialogTest, InitWithoutFieldsPassesTheFocusOn)
{
    ::SetFocus(Item(IDC_EDIT));
    // Attach would set a format afterwards, so the test subclasses directly. The template text is
    // empty, and the focus set above has to move on to the next tab stop.
    ASSERT_TRUE(m_edit.SubclassWindow(Item(IDC_EDIT)));
    EXPECT_EQ(m_edit.GetItemCount(), 0);
    EXPECT_EQ(::GetFocus(), Item(IDC_AFTER));
}

TEST_F(CDialogTest, AnEditCreatedThroughItsOwnClassInitialisesOnCreate)
{
    WNDCLASSEXA wc = {};
    wc.lpszClassName = "KestrovaScanfEditTest";
    ASSERT_NE(CWindowObject::RegisterObjectClass(wc), 0);
    CScanfEdit edit;
    RECT rc = { 10, 60, 200, 80 };
    // The window text is again the format. WS_TABSTOP is left out of the style on purpose of the
    // check below: the control has to add it.
    HWND hWnd = edit.Create(wc.lpszClassName, m_hDlg, &rc, "%d . %d", WS_CHILD | WS_VISIBLE, 0, (HMENU)200);
    ASSERT_NE(hWnd, (HWND)0);
    EXPECT_EQ(edit.GetItemCount(), 3);
    EXPECT_EQ(edit.GetCurrentIndex(), 0);
    EXPECT_EQ(edit.GetValues(0), 2);
    EXPECT_TRUE(::GetWindowLongPtrA(hWnd, GWL_STYLE) & WS_TABSTOP);
}

TEST_F(CDialogTest, SetFormatRebuildsFromScratch)
{
    Attach("%d . %d");
    ClickItem(m_edit, 0);
    SendChars(m_edit, "42");
    EXPECT_EQ(Value(0), 42);
    // The same format again: a control that skipped the rebuild for equal text would still hold
    // 42.
    m_edit.SetFormat("%d . %d");
    EXPECT_EQ(m_edit.GetCurrentIndex(), -1);
    EXPECT_EQ(Value(0), 0);
}
}
