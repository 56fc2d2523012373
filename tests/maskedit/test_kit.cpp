// The window kit: message tables, subclassing, windows created through the
// kit, dialogs (modal and modeless, results, reflection of notifications).
#include "uitest.h"

#include "controls.h"
#include "reflect.h"

#include <string>
#include <vector>

namespace {
// Numbers from WM_APP up are free for an application's own use. The single messages lie outside
// the range 10 to 20, so the range entry cannot pick them up.
const UINT WM_PROBE = WM_APP + 1;
const UINT WM_PROBE_RANGE_FIRST = WM_APP + 10;
const UINT WM_PROBE_RANGE_LAST = WM_APP + 20;
const UINT WM_PROBE_MIXIN = WM_APP + 30;

// A mix-in with a table of its own, reached through a chain entry.
class CProbeMixin {
public:
    int m_nMixinCalls = 0;

    BOOL ProcessMixinMessage(HWND, UINT uMsg, WPARAM, LPARAM, LRESULT& lResult)
    {
        // WM_PROBE is accepted too, so the test can see the chain reached after both direct
        // handlers have declined. On FALSE lResult is left alone and the table goes on to its next
        // entry.
        if (uMsg != WM_PROBE_MIXIN && uMsg != WM_PROBE)
            return FALSE;
        ++m_nMixinCalls;
        lResult = 300;
        return TRUE;
    }

protected:
    // Being protected and not virtual, the destructor keeps code from deleting a window object
    // through a pointer to its mix-in.
    ~CProbeMixin() {}
};

// Records which entries saw which messages.
class CProbeWindow : public CWindowObject, public CProbeMixin {
public:
    std::vector<std::string> m_log;
    BOOL m_bFirstPasses = FALSE;   // the first WM_PROBE handler declines
    BOOL m_bSecondPasses = FALSE;  // so does the second
    int m_nFinalMessages = 0;

    BOOL ProcessWindowMessage(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam, LRESULT& lResult) override
    {
        typedef CMessageTable<CProbeWindow> T;
        // The table is built once and shared by all probes, which works because entries hold
        // member pointers and Dispatch is given the object. Order matters: two entries answer
        // WM_PROBE, and the mix-in sees it after them.
        static const T::ENTRY s_entries[] = {
            T::Message(WM_PROBE, &CProbeWindow::OnFirst),
            T::Message(WM_PROBE, &CProbeWindow::OnSecond),
            T::Chain(&CProbeWindow::ProcessMixinMessage),
            T::Range(WM_PROBE_RANGE_FIRST, WM_PROBE_RANGE_LAST, &CProbeWindow::OnRange),
            T::ReflectedCommand(BN_CLICKED, &CProbeWindow::OnReflectedClick),
            T::ReflectedNotify(NM_CLICK, &CProbeWindow::OnReflectedNotify),
        };
        return T::Dispatch(this, s_entries, hWnd, uMsg, wParam, lParam, lResult);
    }

    // Counting, and not just setting a flag, lets the tests prove that the final message comes
    // exactly once.
    void OnFinalMessage(HWND) override { ++m_nFinalMessages; }

private:
    LRESULT OnFirst(UINT, WPARAM, LPARAM, BOOL& bHandled)
    {
        m_log.push_back("first");
        // Declining sends the search on to the next entry, and the 100 returned below is then not
        // the answer the sender gets.
        bHandled = !m_bFirstPasses;
        return 100;
    }
    LRESULT OnSecond(UINT, WPARAM, LPARAM, BOOL& bHandled)
    {
        m_log.push_back("second");
        bHandled = !m_bSecondPasses;
        return 200;
    }
    LRESULT OnRange(UINT uMsg, WPARAM, LPARAM, BOOL&)
    {
        m_log.push_back("range");
        // Returning the offset shows that the original message number reached the handler and not
        // just the start of the range.
        return uMsg - WM_PROBE_RANGE_FIRST;
    }
    LRESULT OnReflectedClick(UINT, WPARAM wParam, LPARAM, BOOL&)
    {
        // The low word of wParam in WM_COMMAND is the control's identifier, so the log shows that
        // the parameters survived reflection unchanged.
        m_log.push_back("click " + std::to_string(LOWORD(wParam)));
        return 77;
    }
    LRESULT OnReflectedNotify(UINT, WPARAM, LPARAM lParam, BOOL&)
    {
        m_log.push_back("notify " + std::to_string(((NMHDR*)lParam)->idFrom));
        return 88;
    }
};

// A dialog that handles some commands and notifications itself.
class CHandlingDialog : public CDialogObject {
public:
    // Resource identifier 0 is for dialogs built from a template in memory, as the tests do with
    // CreateIndirect and DoModalIndirect.
    CHandlingDialog() : CDialogObject(0) {}

    // Starts at -1, a value no test passes, so a WM_INITDIALOG that did not arrive can be told
    // apart.
    LPARAM m_lInitParam = -1;
    int m_nAfterClicks = 0;
    int m_nFinalMessages = 0;
    // Stock objects belong to the system, so the brush needs no deletion.
    HBRUSH m_hBrush = (HBRUSH)::GetStockObject(GRAY_BRUSH);

    BOOL ProcessWindowMessage(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam, LRESULT& lResult) override
    {
        typedef CMessageTable<CHandlingDialog> T;
        static const T::ENTRY s_entries[] = {
            T::Message(WM_INITDIALOG, &CHandlingDialog::OnInitDialog),
            T::Command(IDC_AFTER, BN_CLICKED, &CHandlingDialog::OnAfter),
            T::Notify(IDC_AFTER, NM_DBLCLK, &CHandlingDialog::OnAfterDblClick),
            T::Message(WM_CTLCOLORBTN, &CHandlingDialog::OnCtlColorBtn),
            T::Message(WM_PROBE, &CHandlingDialog::OnProbe),
        };
        return T::Dispatch(this, s_entries, hWnd, uMsg, wParam, lParam, lResult);
    }

    void OnFinalMessage(HWND) override { ++m_nFinalMessages; }

private:
    LRESULT OnInitDialog(UINT, WPARAM, LPARAM lParam, BOOL&)
    {
        m_lInitParam = lParam;
        // 4242 asks the dialog to close itself, which the modal test needs because DoModalIndirect
        // blocks until then. Posting the message delays EndDialog until the modal loop is running,
        // so the loop is exercised as well. The other tests pass different values and their
        // dialogs stay open.
        if (lParam == 4242)
            ::PostMessageA(m_hWnd, WM_PROBE, 0, 0);
        return 0;
    }
    LRESULT OnAfter(UINT, WPARAM, LPARAM, BOOL&)
    {
        ++m_nAfterClicks;
        return 0;
    }
    LRESULT OnAfterDblClick(UINT, WPARAM, LPARAM, BOOL&) { return 55; }
    LRESULT OnCtlColorBtn(UINT, WPARAM, LPARAM, BOOL&) { return (LRESULT)m_hBrush; }
    LRESULT OnProbe(UINT, WPARAM, LPARAM, BOOL&)
    {
        // The number comes back as the result of DoModalIndirect.
        EndDialog(42);
        return 0;
    }
};

LRESULT SendNotify(HWND hDlg, HWND hWndFrom, UINT uId, UINT uCode)
{
    // A real control sends its identifier both in wParam and in the header, so both are filled
    // from uId.
    NMHDR hdr;
    hdr.hwndFrom = hWndFrom;
    hdr.idFrom = uId;
    hdr.code = uCode;
    return ::SendMessageA(hDlg, WM_NOTIFY, uId, (LPARAM)&hdr);
}

TEST_F(CDialogTest, TableEntriesAreTestedInOrderAndMayDecline)
{
    CProbeWindow probe;
    HWND hAfter = Item(IDC_AFTER);
    ASSERT_TRUE(probe.SubclassWindow(hAfter));
    // The first handler takes the message and the search stops there. With m_bFirstPasses set the
    // second answers 200, and with both declining the chain answers 300.
    EXPECT_EQ(::SendMessageA(hAfter, WM_PROBE, 0, 0), 100);
    probe.m_bFirstPasses = TRUE;
    EXPECT_EQ(::SendMessageA(hAfter, WM_PROBE, 0, 0), 200);
    probe.m_bSecondPasses = TRUE;
    EXPECT_EQ(::SendMessageA(hAfter, WM_PROBE, 0, 0), 300);
    EXPECT_EQ(probe.m_nMixinCalls, 1);
    EXPECT_EQ(::SendMessageA(hAfter, WM_PROBE_MIXIN, 0, 0), 300);
    EXPECT_EQ(::SendMessageA(hAfter, WM_PROBE_RANGE_FIRST + 3, 0, 0), 3);
    // The last number of the range still matches, so the upper bound is inclusive: 20 - 10 gives
    // 10.
    EXPECT_EQ(::SendMessageA(hAfter, WM_PROBE_RANGE_LAST, 0, 0), 10);
    // The three WM_PROBE messages leave one, two and two entries, and the two range messages one
    // each. The mix-in keeps a counter and writes nothing to this log.
    std::vector<std::string> expected = { "first", "first", "second", "first", "second", "range", "range" };
    EXPECT_EQ(probe.m_log, expected);
}

TEST_F(CDialogTest, UnhandledMessagesReachThePreviousProcedure)
{
    CProbeWindow probe;
    HWND hAfter = Item(IDC_AFTER);
    WNDPROC pfnOriginal = (WNDPROC)::GetWindowLongPtrA(hAfter, GWLP_WNDPROC);
    ASSERT_TRUE(probe.SubclassWindow(hAfter));
    EXPECT_NE((WNDPROC)::GetWindowLongPtrA(hAfter, GWLP_WNDPROC), pfnOriginal);
    char szText[32] = "";
    ::GetWindowTextA(hAfter, szText, sizeof(szText));
    // The table has no entry for text or button messages, so the caption and the pushed state can
    // be right only if these messages reach the button's own procedure.
    EXPECT_STREQ(szText, "After");
    ::SendMessageA(hAfter, BM_SETSTATE, TRUE, 0);
    EXPECT_TRUE(::SendMessageA(hAfter, BM_GETSTATE, 0, 0) & BST_PUSHED);
    EXPECT_EQ(probe.UnsubclassWindow(), hAfter);
    // Unsubclassing has to put back the very procedure that was there before, or the button would
    // go on calling into the released object.
    EXPECT_EQ((WNDPROC)::GetWindowLongPtrA(hAfter, GWLP_WNDPROC), pfnOriginal);
    EXPECT_EQ(probe.m_hWnd, (HWND)0);
    EXPECT_NE(::SendMessageA(hAfter, WM_PROBE, 0, 0), 100);
}

TEST_F(CDialogTest, OneObjectPerWindowAndOneWindowPerObject)
{
    CProbeWindow first, second;
    ASSERT_TRUE(first.SubclassWindow(Item(IDC_AFTER)));
    // A refused object must stay unbound, and the one already bound keeps its window, as the
    // checks below show for both.
    EXPECT_FALSE(second.SubclassWindow(Item(IDC_AFTER)));
    EXPECT_EQ(second.m_hWnd, (HWND)0);
    EXPECT_FALSE(first.SubclassWindow(Item(IDC_BEFORE)));
    EXPECT_EQ(first.m_hWnd, Item(IDC_AFTER));
    EXPECT_FALSE(second.SubclassWindow((HWND)0));
    // The cast gives both pointers the same base type for the comparison.
    EXPECT_EQ(CBoundWindow::FromHandle(Item(IDC_AFTER)), static_cast<CBoundWindow*>(&first));
}

TEST_F(CDialogTest, TheObjectLetsGoWhenItsWindowIsDestroyed)
{
    CProbeWindow probe;
    ASSERT_TRUE(probe.SubclassWindow(Item(IDC_AFTER)));
    ::DestroyWindow(Item(IDC_AFTER));
    // The probe outlives its window here, so a handle left behind would point to a window that no
    // longer exists.
    EXPECT_EQ(probe.m_hWnd, (HWND)0);
    EXPECT_EQ(probe.m_nFinalMessages, 1);
}

TEST_F(CDialogTest, UnhandledChildNotificationsAreReflectedToTheChild)
{
    CProbeWindow probe;
    HWND hAfter = Item(IDC_AFTER);
    ASSERT_TRUE(probe.SubclassWindow(hAfter));
    // The dialog does not handle the click itself, so it is sent back to the button. The probe's
    // reflected handler answers, and its 77 travels back through the dialog to the sender.
    EXPECT_EQ(::SendMessageA(m_hDlg, WM_COMMAND, MAKEWPARAM(IDC_AFTER, BN_CLICKED), (LPARAM)hAfter), 77);
    EXPECT_EQ(SendNotify(m_hDlg, hAfter, IDC_AFTER, NM_CLICK), 88);
    // A menu or accelerator command has no control to go back to.
    ::SendMessageA(m_hDlg, WM_COMMAND, MAKEWPARAM(IDC_AFTER, 0), 0);
    std::vector<std::string> expected = { "click 102", "notify 102" };
    EXPECT_EQ(probe.m_log, expected);
    // WM_CTLCOLORDLG carries the dialog's own handle in lParam. Taking that for a child would make
    // the dialog reflect the message to itself.
    EXPECT_EQ(GetNotifyingChild(m_hDlg, WM_CTLCOLORDLG, 0, (LPARAM)m_hDlg), (HWND)0);
    EXPECT_EQ(GetNotifyingChild(m_hDlg, WM_CTLCOLORSTATIC, 0, (LPARAM)hAfter), hAfter);
    EXPECT_TRUE(IsReflectedMessage(Reflected(WM_DRAWITEM)));
    // Reflected can form a number from WM_PAINT, but that is no notification to a parent, so it
    // does not count as reflected.
    EXPECT_FALSE(IsReflectedMessage(Reflected(WM_PAINT)));
}

class HandlingDialogTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        // TearDown also runs after a fatal assertion, so a dialog still open is destroyed while
        // m_dialog exists to receive the last messages. A test that closed its dialog has left
        // m_hWnd at 0.
        if (m_dialog.m_hWnd != 0)
            ::DestroyWindow(m_dialog.m_hWnd);
        PumpMessages(0);
    }
    CHandlingDialog m_dialog;
};

TEST_F(HandlingDialogTest, HandledNotificationsAreNotReflectedAndAnswerAsTheyShould)
{
    HWND hDlg = m_dialog.CreateIndirect(GetTestTemplate(), GetTestHost(), 77);
    ASSERT_NE(hDlg, (HWND)0);
    EXPECT_EQ(m_dialog.m_lInitParam, 77);
    CProbeWindow probe;
    HWND hAfter = ::GetDlgItem(hDlg, IDC_AFTER);
    // The probe on the button acts as a detector: a notification that the dialog handled and still
    // reflected would show up in its log.
    ASSERT_TRUE(probe.SubclassWindow(hAfter));
    ::SendMessageA(hDlg, WM_COMMAND, MAKEWPARAM(IDC_AFTER, BN_CLICKED), (LPARAM)hAfter);
    EXPECT_EQ(m_dialog.m_nAfterClicks, 1);
    EXPECT_EQ(SendNotify(hDlg, hAfter, IDC_AFTER, NM_DBLCLK), 55);
    EXPECT_TRUE(probe.m_log.empty());
    // Control colours come back directly, not through DWLP_MSGRESULT.
    HDC hDC = ::GetDC(hAfter);
    // The sender needs the brush as the direct return value of the message, so the plain TRUE of a
    // dialog procedure would be wrong here.
    EXPECT_EQ(::SendMessageA(hDlg, WM_CTLCOLORBTN, (WPARAM)hDC, (LPARAM)hAfter), (LRESULT)m_dialog.m_hBrush);
    ::ReleaseDC(hAfter, hDC);
    ::DestroyWindow(hDlg);
    EXPECT_EQ(m_dialog.m_hWnd, (HWND)0);
    EXPECT_EQ(m_dialog.m_nFinalMessages, 1);
}

TEST_F(HandlingDialogTest, ModalDialogsReturnTheirEndResult)
{
    CDialogTemplate popup(WS_POPUP | WS_VISIBLE | WS_CAPTION | DS_SETFONT, 100, 40, L"Modal", L"MS Shell Dlg", 8);
    // WM_INITDIALOG sees 4242 and posts WM_PROBE, whose handler ends the dialog with 42.
    EXPECT_EQ(m_dialog.DoModalIndirect(popup.Get(), GetTestHost(), 4242), 42);
    EXPECT_EQ(m_dialog.m_lInitParam, 4242);
    EXPECT_EQ(m_dialog.m_hWnd, (HWND)0);
}

TEST_F(HandlingDialogTest, DialogsFromMissingResourcesFailCleanly)
{
    CTestDialog missing;
    // Resource dialogs need an identifier; 0 stands for in-memory templates only.
    EXPECT_EQ(missing.DoModal(0), -1);
    // Identifier 9999 has no dialog resource, so creation fails before there is a window. The
    // modal call then reports -1 and the modeless one a null handle.
    struct CMissing : CDialogObject {
        CMissing() : CDialogObject(9999) {}
        BOOL ProcessWindowMessage(HWND, UINT, WPARAM, LPARAM, LRESULT&) override { return FALSE; }
    } missingResource;
    EXPECT_EQ(missingResource.DoModal(0), -1);
    EXPECT_EQ(missingResource.Create(0), (HWND)0);
    EXPECT_EQ(missingResource.m_hWnd, (HWND)0);
    // The failed creations left no registration behind for the next window.
    HWND hDlg = m_dialog.CreateIndirect(GetTestTemplate(), GetTestHost(), 5);
    ASSERT_NE(hDlg, (HWND)0);
    // If a failed creation had left its object waiting to be bound, this new dialog could have
    // been tied to that object and not to m_dialog.
    EXPECT_EQ(CBoundWindow::FromHandle(hDlg), static_cast<CBoundWindow*>(&m_dialog));
}

TEST_F(CDialogTest, ModelessChildDialogsGetTheirParentAndInitParameter)
{
    CDialogTemplate child(WS_CHILD | WS_VISIBLE | DS_SETFONT, 100, 40, L"", L"MS Shell Dlg", 8);
    // 0x0080 is the predefined class number for buttons in a dialog template.
    child.AddControl(IDC_AFTER, 0x0080, L"Inner", WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, 5, 5, 40, 14);
    CHandlingDialog view;
    HWND hView = view.CreateIndirect(child.Get(), m_hDlg, 1234);
    ASSERT_NE(hView, (HWND)0);
    EXPECT_EQ(view.m_lInitParam, 1234);
    EXPECT_EQ(::GetParent(hView), m_hDlg);
    EXPECT_TRUE(::GetWindowLongPtrA(hView, GWL_STYLE) & WS_CHILD);
    ::DestroyWindow(m_hDlg);
    EXPECT_EQ(view.m_hWnd, (HWND)0);
    EXPECT_EQ(view.m_nFinalMessages, 1);
}

// A window created through the kit: its own class, bound from the first message.
class CCreatedWindow : public CWindowObject {
public:
    int m_nCreates = 0;
    BOOL ProcessWindowMessage(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam, LRESULT& lResult) override
    {
        typedef CMessageTable<CCreatedWindow> T;
        static const T::ENTRY s_entries[] = {
            T::Message(WM_NCCREATE, &CCreatedWindow::OnNcCreate),
            T::Message(WM_CREATE, &CCreatedWindow::OnCreate),
        };
        return T::Dispatch(this, s_entries, hWnd, uMsg, wParam, lParam, lResult);
    }

private:
    LRESULT OnNcCreate(UINT, WPARAM, LPARAM, BOOL& bHandled)
    {
        // Answering WM_NCCREATE with 0 would cancel the creation. Declining passes it to the
        // default procedure, which stores the title and returns TRUE; the title check in the test
        // depends on this.
        bHandled = FALSE;  // the default procedure keeps the title
        return 0;
    }
    LRESULT OnCreate(UINT, WPARAM, LPARAM, BOOL&)
    {
        ++m_nCreates;
        // 0 lets the creation go on; -1 would destroy the window.
        return 0;
    }
};

TEST(WindowObjectTest, WindowsCreatedThroughTheKitAreBoundFromTheStart)
{
    WNDCLASSEXA wc = {};
    wc.lpszClassName = "KestrovaTestWindow";
    // A system colour used as a class brush is given as its index plus one, so that it cannot be
    // confused with a null brush.
    wc.hbrBackground = (HBRUSH)(COLOR_WINDOW + 1);
    // The test sets just a name and a background. The structure size and the window procedure stay
    // zero here, so it is left to RegisterObjectClass to supply them.
    ASSERT_NE(CWindowObject::RegisterObjectClass(wc), 0);
    ASSERT_NE(CWindowObject::RegisterObjectClass(wc), 0);  // a second time answers the same class
    CCreatedWindow window;
    RECT rc = { 10, 10, 200, 100 };
    HWND hWnd = window.Create("KestrovaTestWindow", GetTestHost(), &rc, "Created", WS_CHILD | WS_VISIBLE, 0, 0);
    ASSERT_NE(hWnd, (HWND)0);
    EXPECT_EQ(window.m_hWnd, hWnd);
    // WM_CREATE is sent while Create is still running, so a count of 1 proves that the object was
    // bound before the handle was returned.
    EXPECT_EQ(window.m_nCreates, 1);
    char szTitle[32] = "";
    ::GetWindowTextA(hWnd, szTitle, sizeof(szTitle));
    EXPECT_STREQ(szTitle, "Created");
    EXPECT_TRUE(window.DestroyWindow());
    EXPECT_EQ(window.m_hWnd, (HWND)0);
    EXPECT_FALSE(::IsWindow(hWnd));
}

TEST_F(CDialogTest, ReflectedNotificationsTheEditDoesNotUseGetDefaultProcessing)
{
    Attach("%d");
    HDC hDC = ::GetDC(m_edit);
    LRESULT lExpected = ::DefWindowProcA(m_edit, WM_CTLCOLORSTATIC, (WPARAM)hDC, (LPARAM)m_edit.m_hWnd);
    // A zero default would make the next comparison weak, since an unanswered message returns 0 as
    // well.
    EXPECT_NE(lExpected, 0);
    EXPECT_EQ(::SendMessageA(m_edit, Reflected(WM_CTLCOLORSTATIC), (WPARAM)hDC, (LPARAM)m_edit.m_hWnd), lExpected);
    ::ReleaseDC(m_edit, hDC);
    MEASUREITEMSTRUCT mis = {};
    mis.CtlType = ODT_STATIC;
    mis.itemHeight = 17;
    // The edit answers TRUE but leaves the height at the 17 set by the sender, so the measurement
    // is unchanged.
    EXPECT_EQ(::SendMessageA(m_edit, Reflected(WM_MEASUREITEM), 0, (LPARAM)&mis), TRUE);
    EXPECT_EQ(mis.itemHeight, 17u);
    COMPAREITEMSTRUCT cis = {};
    // 0 is the answer for two items that sort as equal.
    EXPECT_EQ(::SendMessageA(m_edit, Reflected(WM_COMPAREITEM), 0, (LPARAM)&cis), 0);
}

TEST_F(CDialogTest, ControlWrappersTalkToTheirControls)
{
    CButton before(Item(IDC_BEFORE));
    char szText[32] = "";
    before.GetWindowText(szText, sizeof(szText));
    EXPECT_STREQ(szText, "Before");

    RECT rc = { 0, 0, 200, 100 };
    // These controls are hidden children of the dialog, so they are destroyed along with it and
    // need no cleanup of their own.
    HWND hList = ::CreateWindowExA(0, "LISTBOX", "", WS_CHILD, 0, 0, 100, 60, m_hDlg, 0, 0, 0);
    HWND hCombo = ::CreateWindowExA(0, "COMBOBOX", "", WS_CHILD | CBS_DROPDOWN, 0, 0, 100, 60, m_hDlg, 0, 0, 0);
    HWND hView = ::CreateWindowExA(0, WC_LISTVIEWA, "", WS_CHILD | LVS_REPORT, rc.left, rc.top, rc.right, rc.bottom,
                                   m_hDlg, 0, 0, 0);
    ASSERT_NE(hList, (HWND)0);
    ASSERT_NE(hCombo, (HWND)0);
    ASSERT_NE(hView, (HWND)0);

    CListBox list(hList);
    // AddString returns the index of the new entry. The list box has no sort style, so entries
    // keep the order in which they were added.
    EXPECT_EQ(list.AddString("one"), 0);
    EXPECT_EQ(list.AddString("two"), 1);
    EXPECT_EQ(list.GetCount(), 2);
    // The result is the length without the terminator, 3 for "two".
    EXPECT_EQ(list.GetText(1, szText), 3);
    EXPECT_STREQ(szText, "two");

    CComboBox combo(hCombo);
    combo.AddString("eth0");
    combo.AddString("eth1");
    EXPECT_EQ(combo.SetCurSel(1), 1);
    EXPECT_EQ(combo.GetCurSel(), 1);
    EXPECT_EQ(combo.GetLBText(0, szText), 4);
    EXPECT_STREQ(szText, "eth0");

    CListView view(hView);
    EXPECT_EQ(view.InsertColumn(0, "MAC", LVCFMT_LEFT, 160), 0);
    EXPECT_EQ(view.InsertColumn(1, "IP", LVCFMT_LEFT, 120), 1);
    EXPECT_EQ(view.InsertItem(0, "00:11"), 0);
    // Column 0 is the item's own text, "00:11", so the address goes into subitem 1. Reading it
    // back returns its length, 8 characters.
    EXPECT_TRUE(view.SetItemText(0, 1, "10.0.0.1"));
    EXPECT_EQ(view.GetItemText(0, 1, szText, sizeof(szText)), 8);
    EXPECT_STREQ(szText, "10.0.0.1");
    EXPECT_EQ(view.GetItemCount(), 1);
    // Inserting an item does not select it, and -1 stands for no selection.
    EXPECT_EQ(view.GetSelectedIndex(), -1);
    EXPECT_TRUE(view.DeleteAllItems());
    EXPECT_EQ(view.GetItemCount(), 0);
}
}
