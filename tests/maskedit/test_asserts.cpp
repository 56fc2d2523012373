// Debug assertions report the failed expression text to the debugger, and
// the checked operation still fails cleanly.
#include "uitest.h"

namespace {
// Attach has already bound m_edit, so a second SubclassWindow trips the m_hWnd==0 check. Clearing
// the trace before the null handle keeps the first report from satisfying the second search.
TEST_F(CDialogTest, SubclassingTwiceOrANonWindowIsReported)
{
    CTraceListener trace;
    Attach("%d");
    EXPECT_FALSE(m_edit.SubclassWindow(Item(IDC_EDIT2)));
    EXPECT_TRUE(trace.Contains("Assertion failed: m_hWnd==0")) << trace.GetText();
    CScanfEdit other;
    trace.Clear();
    EXPECT_FALSE(other.SubclassWindow((HWND)0));
    EXPECT_TRUE(trace.Contains("Assertion failed: ::IsWindow(hWnd)")) << trace.GetText();
    EXPECT_EQ(other.m_hWnd, (HWND)0);
}

TEST_F(CDialogTest, GetItemRectOutsideTheItemsIsReportedAndLeavesTheRectangle)
{
    Attach("%d . %d");
    CTraceListener trace;
    RECT rc = { 1, 2, 3, 4 };
    EXPECT_FALSE(m_edit.GetItemRect(-1, &rc));
    // "%d . %d" makes three items (field, literal, field), so valid indexes run from 0 to 2 and 3
    // is the first one past the end.
    EXPECT_FALSE(m_edit.GetItemRect(3, &rc));
    EXPECT_EQ(rc.left, 1);
    EXPECT_EQ(rc.bottom, 4);
    EXPECT_TRUE(trace.Contains("Assertion failed: iItem>=0 && iItem<m_Items.GetSize()")) << trace.GetText();
}

TEST_F(CDialogTest, AnUnknownConversionLetterIsReportedAndVanishes)
{
    Attach("");
    CTraceListener trace;
    m_edit.SetFormat("a%qb%d");
    EXPECT_TRUE(trace.Contains("Assertion failed: pItem")) << trace.GetText();
    // The literals a and b stay separate items and %d is the third; %q adds none. GetValues(0)
    // stores nothing, so it needs no pointers, and it returns the number of fields, here 1.
    EXPECT_EQ(m_edit.GetItemCount(), 3);
    EXPECT_EQ(m_edit.GetValues(0), 1);
}

TEST_F(CDialogTest, AnUnreadableFormatIsReported)
{
    Attach("%d");
    CTraceListener trace;
    // SetFormat still returns TRUE here, but the old %d item is gone afterwards.
    EXPECT_TRUE(m_edit.SetFormat(nullptr));
    EXPECT_TRUE(trace.Contains("Assertion failed: !::IsBadStringPtrA(pstrFormat,-1)")) << trace.GetText();
    EXPECT_EQ(m_edit.GetItemCount(), 0);
}

TEST(DetachedEditTest, OperationsOnADetachedControlAreReported)
{
    CScanfEdit edit;
    CTraceListener trace;
    EXPECT_EQ(edit.GetValues(0), 0);
    EXPECT_TRUE(trace.Contains("Assertion failed: ::IsWindow(m_hWnd)")) << trace.GetText();
    trace.Clear();
    EXPECT_EQ(edit.SetValues(0), 0);
    EXPECT_TRUE(trace.Contains("Assertion failed: ::IsWindow(m_hWnd)")) << trace.GetText();
}
}
