// Field selection: clicks, Left and Right across fields and out to the
// neighbouring controls, Tab, and the dialog manager's routing of keys.
#include "uitest.h"

#include <algorithm>

namespace {
const char IP_FORMAT[] = "%3d . %3d . %3d . %3d";

TEST_F(CDialogTest, RightWalksTheFieldsThenLeavesForTheNextControl)
{
    Attach(IP_FORMAT);
    ClickItem(m_edit, 0);
    EXPECT_EQ(::GetFocus(), (HWND)m_edit);
    EXPECT_EQ(m_edit.GetCurrentIndex(), 0);
    const int EXPECTED[] = { 2, 4, 6 };
    for (int iExpected : EXPECTED) {
        SendKey(m_edit, VK_RIGHT);
        EXPECT_EQ(m_edit.GetCurrentIndex(), iExpected);
        EXPECT_EQ(::GetFocus(), (HWND)m_edit);
    }
    SendKey(m_edit, VK_RIGHT);
    EXPECT_EQ(::GetFocus(), Item(IDC_AFTER));
    EXPECT_EQ(m_edit.GetCurrentIndex(), 6);
}

TEST_F(CDialogTest, LeftWalksBackThenLeavesForThePreviousControl)
{
    Attach(IP_FORMAT);
    ClickItem(m_edit, 6);
    EXPECT_EQ(m_edit.GetCurrentIndex(), 6);
    const int EXPECTED[] = { 4, 2, 0 };
    for (int iExpected : EXPECTED) {
        SendKey(m_edit, VK_LEFT);
        EXPECT_EQ(m_edit.GetCurrentIndex(), iExpected);
    }
    SendKey(m_edit, VK_LEFT);
    EXPECT_EQ(::GetFocus(), Item(IDC_BEFORE));
    EXPECT_EQ(m_edit.GetCurrentIndex(), 0);
}

TEST_F(CDialogTest, AdjacentConversionsAreNeighbours)
{
    Attach("%d%d");
    ClickItem(m_edit, 0);
    SendKey(m_edit, VK_RIGHT);
    EXPECT_EQ(m_edit.GetCurrentIndex(), 1);
    SendKey(m_edit, VK_LEFT);
    EXPECT_EQ(m_edit.GetCurrentIndex(), 0);
}

TEST_F(CDialogTest, ClickOnALiteralSelectsTheFieldToItsRight)
{
    Attach(IP_FORMAT);
    ClickItem(m_edit, 3);
    EXPECT_EQ(m_edit.GetCurrentIndex(), 4);
    EXPECT_EQ(::GetFocus(), (HWND)m_edit);
}

TEST_F(CDialogTest, ClickOnATrailingLiteralPassesTheFocusOn)
{
    Attach("%d kB");
    ClickItem(m_edit, 1);
    EXPECT_EQ(::GetFocus(), Item(IDC_AFTER));
    EXPECT_EQ(m_edit.GetCurrentIndex(), -1);
}

TEST_F(CDialogTest, ClickOutsideEveryFieldOnlyTakesTheFocus)
{
    Attach("%d . %d");
    ClickItem(m_edit, 0);
    ::SetFocus(Item(IDC_BEFORE));
    RECT rcLast, rcClient;
    ASSERT_TRUE(m_edit.GetItemRect(2, &rcLast));
    ::GetClientRect(m_edit, &rcClient);
    ASSERT_LT(rcLast.right + 5, rcClient.right);
    POINT pt = { (rcLast.right + rcClient.right) / 2, (rcClient.top + rcClient.bottom) / 2 };
    SendClick(m_edit, pt);
    EXPECT_EQ(::GetFocus(), (HWND)m_edit);
    EXPECT_EQ(m_edit.GetCurrentIndex(), 0);
}

// A new format while the control keeps the focus leaves no field current:
// keys wait for a field to be chosen, and Tab still moves on.
TEST_F(CDialogTest, AfterSetFormatOnlyTabWorksUntilAFieldIsClicked)
{
    Attach(IP_FORMAT);
    ::SetFocus(m_edit);
    m_edit.SetFormat(IP_FORMAT);
    m_edit.SetValues(1, 1, 2, 3, 4);
    ASSERT_EQ(::GetFocus(), (HWND)m_edit);
    SendKey(m_edit, VK_RIGHT);
    SendKey(m_edit, VK_LEFT);
    SendChars(m_edit, "9");
    EXPECT_EQ(::GetFocus(), (HWND)m_edit);
    EXPECT_EQ(m_edit.GetCurrentIndex(), -1);
    EXPECT_EQ(Value(0), 1);
    SendKey(m_edit, VK_TAB);
    Pump();
    EXPECT_EQ(::GetFocus(), Item(IDC_AFTER));
}

// The focus arriving from the keyboard (Tab, Shift+Tab, or the dialog
// moving it) makes the first field current, so typing edits it at once.
TEST_F(CDialogTest, FocusFromTheKeyboardMakesTheFirstFieldCurrent)
{
    struct Case {
        const char* pszHow;
        int nFrom;          // control that has the focus before
        WPARAM bPrevious;   // WM_NEXTDLGCTL's direction
    } cases[] = {
        {"Tab from the control before", IDC_BEFORE, 0},
        {"Shift+Tab from the control after", IDC_AFTER, 1},
    };
    for (const Case& c : cases) {
        if (m_edit.m_hWnd == 0)
            Attach(IP_FORMAT);
        m_edit.SetFormat(IP_FORMAT);
        m_edit.SetValues(1, 192, 168, 7, 10);
        ::SetFocus(Item(c.nFrom));
        Pump();
        ASSERT_EQ(m_edit.GetCurrentIndex(), -1) << c.pszHow;
        ::SendMessageA(m_hDlg, WM_NEXTDLGCTL, c.bPrevious, 0);
        Pump();
        ASSERT_EQ(::GetFocus(), (HWND)m_edit) << c.pszHow;
        EXPECT_EQ(m_edit.GetCurrentIndex(), 0) << c.pszHow;
        SendChars(m_edit, "172");
        EXPECT_EQ(Value(0), 172) << c.pszHow;
        EXPECT_EQ(Value(1), 168) << c.pszHow;
        SendKey(m_edit, VK_RIGHT);
        EXPECT_EQ(m_edit.GetCurrentIndex(), 2) << c.pszHow;
        SendChars(m_edit, "16");
        EXPECT_EQ(Value(1), 16) << c.pszHow;
    }
}

// A click still chooses the field it hits, also when it brings the focus.
TEST_F(CDialogTest, AClickThatBringsTheFocusSelectsTheFieldItHits)
{
    Attach(IP_FORMAT);
    m_edit.SetValues(1, 1, 2, 3, 4);
    ::SetFocus(Item(IDC_BEFORE));
    Pump();
    ClickItem(m_edit, 4);
    EXPECT_EQ(::GetFocus(), (HWND)m_edit);
    EXPECT_EQ(m_edit.GetCurrentIndex(), 4);
    SendChars(m_edit, "9");
    EXPECT_EQ(Value(2), 9);
    EXPECT_EQ(Value(0), 1);
}

// No editable field: the focus stays where it came, nothing is current.
TEST_F(CDialogTest, FocusOnAControlWithoutFieldsStays)
{
    Attach("no fields here");
    ::SetFocus(Item(IDC_BEFORE));
    Pump();
    ::SendMessageA(m_hDlg, WM_NEXTDLGCTL, 0, 0);
    Pump();
    EXPECT_EQ(::GetFocus(), (HWND)m_edit);
    EXPECT_EQ(m_edit.GetCurrentIndex(), -1);
    SendChars(m_edit, "5");
    EXPECT_EQ(m_edit.GetCurrentIndex(), -1);
}

TEST_F(CDialogTest, ShiftTabGoesToThePreviousControl)
{
    Attach(IP_FORMAT);
    ::SetFocus(m_edit);
    BYTE abKeys[256];
    ASSERT_TRUE(::GetKeyboardState(abKeys));
    BYTE abShift[256];
    std::copy(abKeys, abKeys + 256, abShift);
    abShift[VK_SHIFT] = 0x80;
    ::SetKeyboardState(abShift);
    SendKey(m_edit, VK_TAB);
    ::SetKeyboardState(abKeys);
    Pump();
    EXPECT_EQ(::GetFocus(), Item(IDC_BEFORE));
}

TEST_F(CDialogTest, TheDialogManagerPassesArrowsAndCharactersButKeepsTab)
{
    Attach(IP_FORMAT);
    ClickItem(m_edit, 0);
    ::PostMessageA(m_edit, WM_KEYDOWN, VK_RIGHT, 1);
    Pump();
    EXPECT_EQ(m_edit.GetCurrentIndex(), 2);
    ::PostMessageA(m_edit, WM_CHAR, '7', 1);
    Pump();
    EXPECT_EQ(Value(1), 7);
    ::PostMessageA(m_edit, WM_KEYDOWN, VK_TAB, 1);
    Pump();
    EXPECT_EQ(::GetFocus(), Item(IDC_AFTER));
}

TEST_F(CDialogTest, EmptyFormatIgnoresKeysAndCharacters)
{
    Attach("");
    ::SetFocus(m_edit);
    SendKey(m_edit, VK_RIGHT);
    SendChars(m_edit, "12");
    EXPECT_EQ(::GetFocus(), (HWND)m_edit);
    EXPECT_EQ(m_edit.GetItemCount(), 0);
    EXPECT_EQ(m_edit.GetValues(1), 0);
    EXPECT_EQ(m_edit.SetValues(1), 0);
}

TEST_F(CDialogTest, DestroyingTheDialogDeletesTheFieldsAndDetaches)
{
    Attach(IP_FORMAT);
    ClickItem(m_edit, 0);
    ::DestroyWindow(m_hDlg);
    EXPECT_EQ(m_edit.m_hWnd, (HWND)0);
    EXPECT_EQ(m_edit.GetItemCount(), 0);
    EXPECT_EQ(m_edit.GetCurrentIndex(), -1);
    EXPECT_EQ(m_dialog.m_hWnd, (HWND)0);
}

TEST_F(CDialogTest, AnEditCanBeAttachedAgainAfterItsWindowIsGone)
{
    Attach("%d");
    ::DestroyWindow(m_hDlg);
    m_hDlg = m_dialog.CreateIndirect(GetTestTemplate(), GetTestHost(), 0);
    ASSERT_NE(m_hDlg, (HWND)0);
    Attach("%d / %d");
    EXPECT_EQ(m_edit.GetValues(0), 2);
}
}

namespace {

// The four numbers of m_edit after typing pszTyped from the first field.
struct SeparatorCase {
    const char* pszFormat;
    const char* pszTyped;
    LPARAM lParam;  // of every WM_CHAR: the key's scan code and flags
    int values[4];
    int nCurrent;   // the field current afterwards
};

const LPARAM PLAIN_KEY = 1;
// The numeric keypad's decimal key, which gives "." or "," by layout.
const LPARAM KEYPAD_DECIMAL = (0x53 << 16) | 1;

}  // namespace

// A "." ends the number typed and makes the next one current, as in the
// system's address control; the digits after it start a fresh number.
TEST_F(CDialogTest, TheSeparatorOfAnAddressMovesToTheNextNumber)
{
    const SeparatorCase cases[] = {
        {IP_FORMAT, "192.168.1.30", PLAIN_KEY, {192, 168, 1, 30}, 6},
        {"%d . %d . %d . %d", "255.255.255.0", PLAIN_KEY, {255, 255, 255, 0}, 6},
        {"%d . %d . %d . %d", "10.0.0.138", PLAIN_KEY, {10, 0, 0, 138}, 6},
        // A "." at the last number has nothing to move to and changes nothing.
        {IP_FORMAT, "1.2.3.4.5", PLAIN_KEY, {1, 2, 3, 45}, 6},
        // Two dots in a row: the second ends the number the first made current.
        {IP_FORMAT, "10..7", PLAIN_KEY, {10, 2, 7, 4}, 4},
        // The keypad's decimal key, whatever character the layout gives it.
        {IP_FORMAT, "172.16.0.9", KEYPAD_DECIMAL, {172, 16, 0, 9}, 6},
        {IP_FORMAT, "172,16,0,9", KEYPAD_DECIMAL, {172, 16, 0, 9}, 6},
        // A "," from another key is no separator here.
        {IP_FORMAT, "172,16", PLAIN_KEY, {16, 2, 3, 4}, 0},
        // Another format's separator moves the same way.
        {"%3d-%3d", "12-34", PLAIN_KEY, {12, 34, 0, 0}, 2},
    };
    for (const SeparatorCase& c : cases) {
        SCOPED_TRACE(std::string(c.pszFormat) + " typed " + c.pszTyped);
        if (m_edit.m_hWnd == 0)
            Attach(c.pszFormat);
        m_edit.SetFormat(c.pszFormat);
        if (m_edit.GetValues(0) == 4)
            m_edit.SetValues(1, 1, 2, 3, 4);
        else
            m_edit.SetValues(1, 0, 0);
        ClickItem(m_edit, 0);
        ASSERT_EQ(m_edit.GetCurrentIndex(), 0);
        for (const char* p = c.pszTyped; *p != '\0'; ++p)
            ::SendMessageA(m_edit, WM_CHAR, static_cast<unsigned char>(*p), c.lParam);
        int nFields = m_edit.GetValues(0);
        for (int i = 0; i < nFields; ++i)
            EXPECT_EQ(Value(i), c.values[i]) << "number " << i;
        EXPECT_EQ(m_edit.GetCurrentIndex(), c.nCurrent);
        EXPECT_EQ(::GetFocus(), (HWND)m_edit) << "the separator never leaves the control";
    }
}

// Where the field takes the character itself, it is text, not a separator.
TEST_F(CDialogTest, ATextFieldKeepsTheSeparatorItTakes)
{
    Attach("%s . %d");
    ClickItem(m_edit, 0);
    SendChars(m_edit, ".");
    EXPECT_EQ(m_edit.GetCurrentIndex(), 0);
    char szText[SCANF_TEXT_SIZE] = "";
    int nNumber = -1;
    m_edit.GetValues(1, szText, &nNumber);
    EXPECT_STREQ(szText, ".");
}
