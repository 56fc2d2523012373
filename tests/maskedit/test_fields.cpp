// Field kinds: what keys and characters do to number, year, month, weekday
// and string fields, and what each shows. Each case runs a short script of
// real window messages against a freshly attached control:
//   @n        click item n             =a,b;  SetValues(1, a, b) (strings: =text;)
//   <U> <D>   Up, Down                 <H> <E>  Home, End
//   <B> <X>   Back, Delete             <L> <R>  Left, Right
//   <K>       focus to another control <F>      focus back to the control
//   anything else is sent as WM_CHAR with that byte.
#include "uitest.h"

#include <climits>
#include <cstdlib>
#include <cstring>
#include <ostream>
#include <string>

namespace {
// The case table is constant, so it cannot hold the real month. KeysAndDigits swaps this marker
// for ThisMonth() when the case runs, which means no row may use -999 as a real expected value.
const int THIS_MONTH = -999;  // stands for the current local month

class FieldTest : public CDialogTest {
protected:
    void Run(const char* pszFormat, const char* pszScript, bool bString)
    {
        Attach(pszFormat);
        // The loop header does not advance p; each branch steps over exactly what it consumed.
        for (const char* p = pszScript; *p != 0;) {
            if (*p == '@') {
                // The item index is a single digit, so "@012" clicks item 0 and then types 1 and
                // 2.
                ClickItem(m_edit, p[1] - '0');
                p += 2;
            } else if (*p == '<') {
                Key(p[1]);
                // A key token is three characters long, for example <U>; the closing bracket is
                // skipped without being checked.
                p += 3;
            } else if (*p == '=') {
                // The argument runs up to the next semicolon, so a script must end each = step
                // with one.
                const char* pEnd = std::strchr(p, ';');
                std::string arg(p + 1, pEnd);
                if (bString) {
                    m_edit.SetValues(1, arg.c_str());
                } else {
                    // Numbers missing from the script stay 0, and four are passed whatever the
                    // format. "=5,0;" calls SetValues(1, 5, 0, 0, 0), and a format with two fields
                    // leaves the extra arguments unread.
                    int an[4] = { 0, 0, 0, 0 };
                    const char* q = arg.c_str();
                    for (int i = 0; i < 4 && *q != 0; ++i) {
                        char* pNext = 0;
                        an[i] = (int)std::strtol(q, &pNext, 10);
                        // Steps over a comma, or stays where strtol stopped. Text that is not a
                        // number cannot hang the loop, because it runs at most four times.
                        q = *pNext == ',' ? pNext + 1 : pNext;
                    }
                    m_edit.SetValues(1, an[0], an[1], an[2], an[3]);
                }
                p = pEnd + 1;
            } else {
                // The cast keeps bytes above 0x7f positive, so \xe9 is sent as 0xE9 and not as a
                // sign-extended value.
                SendChar(m_edit, (unsigned char)*p);
                ++p;
            }
        }
    }

    void Key(char chKey)
    {
        switch (chKey) {
        case 'U': SendKey(m_edit, VK_UP); break;
        case 'D': SendKey(m_edit, VK_DOWN); break;
        case 'H': SendKey(m_edit, VK_HOME); break;
        case 'E': SendKey(m_edit, VK_END); break;
        case 'B': SendKey(m_edit, VK_BACK); break;
        case 'X': SendKey(m_edit, VK_DELETE); break;
        case 'L': SendKey(m_edit, VK_LEFT); break;
        case 'R': SendKey(m_edit, VK_RIGHT); break;
        case 'K': ::SetFocus(Item(IDC_BEFORE)); break;
        case 'F': ::SetFocus(m_edit); break;
        // ADD_FAILURE is not fatal: the case is marked as failed and the rest of the script still
        // runs.
        default: ADD_FAILURE() << "unknown key " << chKey;
        }
    }

    // Displayed text of the first editable field.
    std::string FirstFieldText()
    {
        // Literals are items too, so the first field need not be item 0.
        for (int i = 0; i < m_edit.GetItemCount(); ++i) {
            if (m_edit.GetItem(i)->IsEditable()) {
                char szText[SCANF_TEXT_SIZE];
                m_edit.GetItem(i)->GetText(szText);
                return szText;
            }
        }
        return "(none)";
    }
};

int ThisMonth()
{
    SYSTEMTIME st;
    ::GetLocalTime(&st);
    return st.wMonth;
}

std::string LocaleName(LCTYPE lcType)
{
    char szName[256];
    // A failed lookup gives an empty string. Tests that compare names should also check that one
    // is not empty, or two failures could look like a match.
    if (::GetLocaleInfoA(LOCALE_USER_DEFAULT, lcType, szName, (int)sizeof(szName)) == 0)
        return "";
    return szName;
}

struct NUMBER_CASE {
    const char* pszFormat;
    const char* pszScript;
    int nValue;
    const char* pszText;  // null: not checked here
};

// Typing builds a candidate from the old value and the new digit. When it exceeds the limit, the
// digit starts afresh: in %3d, 192 then 5 would be 1925, so the field holds 5. If the digit alone
// is out of range too, the value stays, as with weekday 7 then 8. Entering a field again by click
// or focus also starts afresh, but SetValues in mid-typing does not: 1, then 2147483647 set, then
// 7 gives 7 only because the candidate is too large. Negative values ignore typed digits here.
const NUMBER_CASE NUMBER_CASES[] = {
    // Numbers.
    { "%3d", "", 0, "  0" },
    { "%3d", "@0192", 192, "192" },
    { "%3d", "@01925", 5, "  5" },
    { "%3d", "@0999<U>", 999, "999" },
    { "%3d", "@0x+", 0, "  0" },
    { "%02d", "=5;", 5, "05" },
    { "%d", "@0<E>", 999999999, "999999999" },
    { "%d", "@0<E><U>", 999999999, "999999999" },
    { "%d", "@0<H><D>", 0, "0" },
    { "%d", "@0<U><U><U><D>", 2, "2" },
    { "%d", "=123;@04", 4, "4" },
    { "%d", "=123;@045", 45, "45" },
    { "%d", "=77;@0<B>", 0, "0" },
    { "%d", "=77;@0<X>", 0, "0" },
    { "%d", "@012<K><F>3", 3, "3" },
    { "%d", "@012@03", 3, "3" },
    { "%d", "=2000000000;", 2000000000, "2000000000" },
    { "%5d", "=-42;", -42, "  -42" },
    // The candidate is computed so that it cannot overflow.
    { "%d", "@01=2147483647;7", 7, "7" },
    { "%d", "@01=-5;3", -5, "-5" },
    { "%d", "@01=-2147483648;7<D>", INT_MIN, nullptr },
    // Ten or more digits allow every non-negative 32-bit value.
    { "%10d", "@0<E>", INT_MAX, "2147483647" },
    { "%10d", "@02147483647", INT_MAX, "2147483647" },
    { "%10d", "@021474836479", 9, "         9" },
    { "%12d", "@0<E>", INT_MAX, "  2147483647" },
    // Years.
    { "%y", "=2024;@01999", 2024, "2024" },
    { "%y", "=2024;@0<U>", 2025, "2025" },
    { "%y", "=2024;@0<D>", 2023, "2023" },
    { "%y", "=2024;@0<B>", 1800, "1800" },
    { "%y", "=2024;@0<X>", 1800, "1800" },
    { "%y", "=2024;@0<H>", 1800, "1800" },
    { "%y", "=2024;@0<E>", 9999, "9999" },
    { "%y", "=5;", 5, "   5" },
    { "%y", "@0=5;<K>", 2005, "2005" },
    { "%y", "@0=49;<K>", 2049, "2049" },
    { "%y", "@0=50;<K>", 1800, "1800" },
    { "%y", "@0=1700;<K>", 1800, "1800" },
    { "%y", "@0=1999;<K>", 1999, "1999" },
    { "%y", "@0=5;@0", 2005, "2005" },
    { "%y . %d", "@0=5,0;<R>", 2005, "2005" },
    { "%y . %d", "@0=5,0;<K><F>", 2005, "2005" },
    // Months.
    { "%m", "", THIS_MONTH, nullptr },
    { "%m", "@00", THIS_MONTH, nullptr },
    { "%m", "@012", 12, nullptr },
    { "%m", "@0123", 3, nullptr },
    { "%m", "@012<U>", 12, nullptr },
    { "%m", "@0<H>", 1, nullptr },
    { "%m", "@0<H><D>", 1, nullptr },
    { "%m", "@0<E>", 12, nullptr },
    { "%m", "@0<B>", 1, nullptr },
    { "%m", "@0<X>", 1, nullptr },
    // Out-of-range months and weekdays show their number.
    { "%m", "=13;", 13, "13" },
    { "%m", "=0;", 0, "0" },
    { "%m", "=-2147483648;", INT_MIN, "-2147483648" },
    // Weekdays.
    { "%w", "", 1, nullptr },
    { "%w", "@07", 7, nullptr },
    { "%w", "@078", 7, nullptr },
    { "%w", "@00", 1, nullptr },
    { "%w", "@0<E><U>", 7, nullptr },
    { "%w", "@0<D>", 1, nullptr },
    { "%w", "=9;", 9, "9" },
};

// GoogleTest finds this overload by argument lookup and prints the format and script when a case
// fails, in place of the raw bytes of the struct.
void PrintTo(const NUMBER_CASE& c, std::ostream* pOut)
{
    *pOut << "\"" << c.pszFormat << "\" script \"" << c.pszScript << "\"";
}

// The fixture already has a test base class through CDialogTest, so the parameter comes from
// WithParamInterface; TestWithParam would bring in that base a second time.
class NumberFieldTest : public FieldTest, public ::testing::WithParamInterface<NUMBER_CASE> {};

TEST_P(NumberFieldTest, KeysAndDigits)
{
    const NUMBER_CASE& c = GetParam();
    Run(c.pszFormat, c.pszScript, false);
    int nExpected = c.nValue == THIS_MONTH ? ThisMonth() : c.nValue;
    EXPECT_EQ(Value(0), nExpected);
    // Month and weekday names depend on the user's locale, so those rows leave the text null and
    // check the number alone.
    if (c.pszText != nullptr) {
        EXPECT_EQ(FirstFieldText(), c.pszText);
    }
}

INSTANTIATE_TEST_SUITE_P(Kinds, NumberFieldTest, ::testing::ValuesIn(NUMBER_CASES));

// Value and text are kept apart because width and precision affect the display: %.2s set to
// "abcdef" shows "ab" while GetValues still returns the whole string.
struct STRING_CASE {
    const char* pszFormat;
    const char* pszScript;
    const char* pszValue;
    const char* pszText;
};

// For typing, the width is the capacity, and a plain %s holds one character. "abcd" in %3s
// therefore fills up at "abc" and starts again with "d", shown right-aligned as "  d". SetValues
// is not held to that width, so %s accepts "hello". Control characters below a space and bytes
// from 0x80 up are dropped in these rows, while 0x7f is kept. An empty %s still shows one space.
const STRING_CASE STRING_CASES[] = {
    { "%s", "", "", " " },
    { "%s", "abc", "", " " },  // no field current: characters are ignored
    { "%s", "@0abc", "c", "c" },
    { "%s", "@0abc<B>", "", " " },
    { "%s", "@0abc<X>", "", " " },
    { "%s", "@0ab<U>", "b", "b" },
    { "%3s", "@0abc", "abc", "abc" },
    { "%3s", "@0abcd", "d", "  d" },
    { "%-5s", "@0a\x7f", "a\x7f", "a\x7f   " },
    { "%-5s", "@0a\xe9\x80\xff\x1f\tb", "ab", "ab   " },
    { "%s", "=hello;", "hello", "hello" },
    { "%-6s", "=ab;", "ab", "ab    " },
    { "%6s", "=ab;", "ab", "    ab" },
    { "%6s", "", "", "      " },
    { "%.2s", "=abcdef;", "abcdef", "ab" },
};

void PrintTo(const STRING_CASE& c, std::ostream* pOut)
{
    *pOut << "\"" << c.pszFormat << "\" script \"" << c.pszScript << "\"";
}

class StringFieldTest : public FieldTest, public ::testing::WithParamInterface<STRING_CASE> {};

TEST_P(StringFieldTest, KeysAndCharacters)
{
    const STRING_CASE& c = GetParam();
    Run(c.pszFormat, c.pszScript, true);
    char szValue[SCANF_TEXT_SIZE];
    // The filler makes sure an expected empty string was really stored: a buffer left untouched
    // would start with '#'.
    std::memset(szValue, '#', sizeof(szValue));
    EXPECT_EQ(m_edit.GetValues(1, szValue), 1);
    EXPECT_EQ(std::string(szValue), c.pszValue);
    EXPECT_EQ(FirstFieldText(), c.pszText);
}

INSTANTIATE_TEST_SUITE_P(Kinds, StringFieldTest, ::testing::ValuesIn(STRING_CASES));

TEST_F(FieldTest, MonthAndWeekdayShowLocaleNames)
{
    // The space between the conversions is item 1, so the weekday is item 2: the script types 12
    // into the month and 7 into the weekday.
    Run("%m %w", "@012@27", false);
    char szText[SCANF_TEXT_SIZE];
    m_edit.GetItem(0)->GetText(szText);
    EXPECT_EQ(std::string(szText), LocaleName(LOCALE_SMONTHNAME12));
    m_edit.GetItem(2)->GetText(szText);
    EXPECT_EQ(std::string(szText), LocaleName(LOCALE_SDAYNAME7));
    // Without this check the comparison above would also pass if both sides were empty.
    EXPECT_FALSE(LocaleName(LOCALE_SDAYNAME7).empty());
}

TEST_F(FieldTest, WeekdayStartsOnMonday)
{
    Run("%w", "", false);
    char szText[SCANF_TEXT_SIZE];
    m_edit.GetItem(0)->GetText(szText);
    // Windows numbers its day names from Monday, so LOCALE_SDAYNAME1 matches the field's initial
    // value of 1.
    EXPECT_EQ(std::string(szText), LocaleName(LOCALE_SDAYNAME1));
}

TEST_F(FieldTest, MonthAndWeekdayKeepTheWidthOfTheWidestName)
{
    Run("%m|%w", "", false);
    HDC hDC = ::GetDC(m_edit);
    // A fresh device context has the system font selected. Measuring with the control's own font
    // is what makes these widths comparable with its item rectangles.
    HGDIOBJ hOld = ::SelectObject(hDC, (HFONT)::SendMessageA(m_edit, WM_GETFONT, 0, 0));
    int cxMonth = 0, cxDay = 0;
    for (int i = 0; i < 12; ++i) {
        // The identifiers for months 1 to 12 are consecutive, as are those for days 1 to 7, so
        // adding the index is enough.
        std::string name = LocaleName(LOCALE_SMONTHNAME1 + i);
        SIZE size;
        ::GetTextExtentPoint32A(hDC, name.c_str(), (int)name.size(), &size);
        cxMonth = size.cx > cxMonth ? size.cx : cxMonth;
    }
    for (int i = 0; i < 7; ++i) {
        std::string name = LocaleName(LOCALE_SDAYNAME1 + i);
        SIZE size;
        ::GetTextExtentPoint32A(hDC, name.c_str(), (int)name.size(), &size);
        cxDay = size.cx > cxDay ? size.cx : cxDay;
    }
    ::SelectObject(hDC, hOld);
    ::ReleaseDC(m_edit, hDC);

    for (int nMonth = 1; nMonth <= 12; ++nMonth) {
        m_edit.SetValues(1, nMonth, 1);
        RECT rc;
        // This has to be fatal, since rc is not initialised and would be meaningless if the call
        // failed.
        ASSERT_TRUE(m_edit.GetItemRect(0, &rc));
        EXPECT_EQ(rc.right - rc.left, cxMonth);
    }
    for (int nDay = 1; nDay <= 7; ++nDay) {
        m_edit.SetValues(1, 1, nDay);
        RECT rc;
        ASSERT_TRUE(m_edit.GetItemRect(2, &rc));
        EXPECT_EQ(rc.right - rc.left, cxDay);
    }
    // A maximum of 0 would mean that nothing was measured and that the equalities above proved
    // nothing.
    EXPECT_GT(cxMonth, 0);
    EXPECT_GT(cxDay, 0);
}

TEST_F(FieldTest, AYearFieldStartsAtTheCurrentYear)
{
    Run("%y", "", false);
    SYSTEMTIME st;
    ::GetLocalTime(&st);
    EXPECT_EQ(Value(0), st.wYear);
}

TEST_F(FieldTest, StringFieldsNeverHoldMoreThan127Characters)
{
    // The width of 200 is beyond what a field stores, so the limit of 127 decides: character 128
    // finds the field full and starts it again as "b".
    Run("%200s", "@0", true);
    std::string typed(127, 'a');
    SendChars(m_edit, typed.c_str());
    char szValue[SCANF_TEXT_SIZE];
    m_edit.GetValues(1, szValue);
    EXPECT_EQ(std::string(szValue), typed);
    SendChars(m_edit, "b");
    m_edit.GetValues(1, szValue);
    EXPECT_EQ(std::string(szValue), "b");

    // Setting a longer text cuts it at 127 and does not start over as typing does.
    std::string longText(300, 'z');
    m_edit.SetValues(1, longText.c_str());
    std::memset(szValue, 0, sizeof(szValue));
    m_edit.GetValues(1, szValue);
    EXPECT_EQ(std::string(szValue), std::string(127, 'z'));
    EXPECT_EQ(m_edit.GetItem(0)->GetTextLength(), 127);
}

TEST_F(FieldTest, ConversionsWiderThanTheTextAreCutNotOverrun)
{
    Run("%40d|%900s|%99999999d", "", false);
    m_edit.SetValues(1, 7, "x", 5);
    char szText[SCANF_TEXT_SIZE];
    m_edit.GetItem(0)->GetText(szText);
    // The number is right-aligned in 40 columns and the text is cut at the end of the buffer, so
    // the padding fills it and the digit 7 falls off. The same happens to "x" in the 900 column
    // field.
    EXPECT_EQ(std::string(szText), std::string(SCANF_NUMBER_TEXT_SIZE - 1, ' '));
    m_edit.GetItem(2)->GetText(szText);
    EXPECT_EQ(std::string(szText), std::string(SCANF_TEXT_SIZE - 1, ' '));
    m_edit.GetItem(4)->GetText(szText);
    EXPECT_EQ(std::strlen(szText), (size_t)(SCANF_NUMBER_TEXT_SIZE - 1));
}

TEST_F(FieldTest, MixedFieldsTransferInFormatOrder)
{
    Run("%d / %s / %y / %m / %w", "", false);
    // The return value counts fields, not items: the four separators are not among the five.
    EXPECT_EQ(m_edit.SetValues(1, 12, "text", 1999, 7, 3), 5);
    int nNumber = 0, nYear = 0, nMonth = 0, nDay = 0;
    char szText[SCANF_TEXT_SIZE] = "";
    EXPECT_EQ(m_edit.GetValues(1, &nNumber, szText, &nYear, &nMonth, &nDay), 5);
    EXPECT_EQ(nNumber, 12);
    EXPECT_EQ(std::string(szText), "text");
    EXPECT_EQ(nYear, 1999);
    EXPECT_EQ(nMonth, 7);
    EXPECT_EQ(nDay, 3);
}

TEST_F(FieldTest, GetValuesWithAZeroFlagStoresNothing)
{
    Run("%3d . %3d . %3d . %3d", "", false);
    m_edit.SetValues(1, 192, 168, 1, 20);
    // -7 is a marker that none of the fields holds, so an unwanted store would show.
    int an[4] = { -7, -7, -7, -7 };
    EXPECT_EQ(m_edit.GetValues(0, &an[0], &an[1], &an[2], &an[3]), 4);
    EXPECT_EQ(an[0], -7);
    EXPECT_EQ(an[3], -7);
    EXPECT_EQ(m_edit.GetValues(1, &an[0], &an[1], &an[2], &an[3]), 4);
    EXPECT_EQ(an[0], 192);
    EXPECT_EQ(an[1], 168);
    EXPECT_EQ(an[2], 1);
    EXPECT_EQ(an[3], 20);
    // A zero flag makes SetValues a dry run as well: it reports four fields and the first one
    // keeps 192.
    EXPECT_EQ(m_edit.SetValues(0, 1, 2, 3, 4), 4);
    EXPECT_EQ(Value(0), 192);
}

TEST_F(FieldTest, GetValuesWritesTheWhole32Bits)
{
    Run("%d", "=-1;", false);
    long long ll = 0x1122334455667788LL;
    // On little-endian Windows pn[0] is the low half, 0x55667788, and pn[1] the high half. Storing
    // -1 must replace all four low bytes and leave 0x11223344 next to them alone.
    int* pn = reinterpret_cast<int*>(&ll);
    m_edit.GetValues(1, pn);
    EXPECT_EQ(pn[0], -1);
    EXPECT_EQ(pn[1], 0x11223344);
}
}
