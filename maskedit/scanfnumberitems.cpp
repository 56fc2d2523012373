#include "scanfnumberitems.h"

#include <climits>
#include <cstring>

namespace {
const int MAX_NUMBER_NO_WIDTH = 999999999;
const int MIN_YEAR = 1800;
const int MAX_YEAR = 9999;
const int YEAR_PIVOT = 50;       // two-digit years below this are 20xx
const int YEAR_CENTURY = 2000;
const int MONTHS = 12;
const int WEEKDAYS = 7;
// Locale names can be longer than the displayed text holds; they are read
// whole and cut.
const int LOCALE_NAME_READ_SIZE = 256;

// A number of nWidth nines; ten or more nines do not fit in 32 bits, so
// such widths allow every non-negative 32-bit value.
int NinesOfWidth(int nWidth)
{
    long long llMax = 0;
    for (int i = 0; i < nWidth; ++i) {
        llMax = llMax * 10 + 9;
        if (llMax > INT_MAX)
            return INT_MAX;
    }
    return (int)llMax;
}

// The locale's name for item lcType into a displayed text of
// SCANF_NUMBER_TEXT_SIZE bytes; empty when the locale has none.
void GetLocaleName(LCTYPE lcType, char* pszName)
{
    char szFull[LOCALE_NAME_READ_SIZE];
    if (::GetLocaleInfoA(LOCALE_USER_DEFAULT, lcType, szFull, (int)sizeof(szFull)) == 0)
        szFull[0] = 0;
    CopyTextCut(pszName, SCANF_NUMBER_TEXT_SIZE, szFull);
}

// Width of the widest of nCount locale names from lcFirst on, measured with
// the owner window's font.
int MeasureWidestName(HWND hWndOwner, LCTYPE lcFirst, int nCount)
{
    HDC hDC = ::GetDC(hWndOwner);
    if (hDC == 0)
        return 0;
    HFONT hFont = (HFONT)::SendMessageA(hWndOwner, WM_GETFONT, 0, 0);
    HGDIOBJ hOldFont = hFont != 0 ? ::SelectObject(hDC, hFont) : 0;
    int cxWidest = 0;
    for (int i = 0; i < nCount; ++i) {
        char szName[SCANF_NUMBER_TEXT_SIZE];
        GetLocaleName(lcFirst + (LCTYPE)i, szName);
        SIZE size = { 0, 0 };
        if (::GetTextExtentPoint32A(hDC, szName, (int)std::strlen(szName), &size) && size.cx > cxWidest)
            cxWidest = size.cx;
    }
    if (hOldFont != 0)
        ::SelectObject(hDC, hOldFont);
    ::ReleaseDC(hWndOwner, hDC);
    return cxWidest;
}

// The name of value nValue (1 = first) among nCount locale names; a value
// outside that range, which only SetValue can give, shows as its number.
void GetNameText(LCTYPE lcFirst, int nCount, int nValue, char* pszText)
{
    if (nValue >= 1 && nValue <= nCount)
        GetLocaleName(lcFirst + (LCTYPE)(nValue - 1), pszText);
    else
        FormatTextCut(pszText, SCANF_NUMBER_TEXT_SIZE, "%d", nValue);
}
}

CScanfNumberItem::CScanfNumberItem(const SCANFITEMDESC& desc)
    : CScanfItem(desc), m_nValue(0), m_nMin(0), m_nMax(MAX_NUMBER_NO_WIDTH), m_bFresh(false)
{
    if (m_nWidth > 0)
        m_nMax = NinesOfWidth(m_nWidth);
}

void CScanfNumberItem::GetValue(va_list* pArgs)
{
    int* pnDest = va_arg(*pArgs, int*);
    *pnDest = m_nValue;
}

void CScanfNumberItem::SetValue(va_list* pArgs)
{
    m_nValue = va_arg(*pArgs, int);
}

void CScanfNumberItem::Draw(HDC hDC, RECT rcCell, UINT)
{
    char szText[SCANF_TEXT_SIZE];
    GetText(szText);
    ::DrawTextA(hDC, szText, -1, &rcCell, m_uAlign | DT_SINGLELINE);
}

int CScanfNumberItem::GetWidth(HDC hDC)
{
    char szText[SCANF_TEXT_SIZE];
    GetText(szText);
    return MeasureText(hDC, szText);
}

void CScanfNumberItem::GetText(char* pszText)
{
    FormatTextCut(pszText, SCANF_NUMBER_TEXT_SIZE, m_szFormat, m_nValue);
}

int CScanfNumberItem::GetTextLength()
{
    char szText[SCANF_TEXT_SIZE];
    GetText(szText);
    return (int)std::strlen(szText);
}

bool CScanfNumberItem::OnKeyDown(UINT nVirtKey, UINT)
{
    switch (nVirtKey) {
    case VK_BACK:
    case VK_DELETE:
        m_nValue = m_nMin > 0 ? m_nMin : 0;
        return true;
    case VK_HOME:
        m_nValue = m_nMin;
        return true;
    case VK_END:
        m_nValue = m_nMax;
        return true;
    case VK_UP:
        if (m_nValue < m_nMax)
            ++m_nValue;
        return true;
    case VK_DOWN:
        if (m_nValue > m_nMin)
            --m_nValue;
        return true;
    default:
        return false;
    }
}

bool CScanfNumberItem::OnChar(char chChar, UINT)
{
    if (chChar < '0' || chChar > '9')
        return false;
    int nDigit = chChar - '0';
    // In 64 bits the comparison sees the true product, whatever the value.
    long long llCandidate = (long long)m_nValue * 10 + nDigit;
    if (m_bFresh || llCandidate > m_nMax)
        llCandidate = nDigit;
    if (llCandidate >= m_nMin && llCandidate <= m_nMax)
        m_nValue = (int)llCandidate;
    m_bFresh = false;
    return true;
}

void CScanfNumberItem::OnSetFocus()
{
    m_bFresh = true;
}

CScanfYearItem::CScanfYearItem(const SCANFITEMDESC& desc) : CScanfNumberItem(desc)
{
    SYSTEMTIME st;
    ::GetLocalTime(&st);
    m_nValue = st.wYear;
    m_nMin = MIN_YEAR;
    m_nMax = MAX_YEAR;
    CopyTextCut(m_szFormat, SCANF_FORMAT_SIZE, "%4d");
    m_nWidth = 4;
}

void CScanfYearItem::OnKillFocus()
{
    if (m_nValue < YEAR_PIVOT)
        m_nValue += YEAR_CENTURY;
    if (m_nValue < MIN_YEAR)
        m_nValue = MIN_YEAR;
}

CScanfMonthItem::CScanfMonthItem(const SCANFITEMDESC& desc) : CScanfNumberItem(desc)
{
    m_cxName = MeasureWidestName(m_hWndOwner, LOCALE_SMONTHNAME1, MONTHS);
    SYSTEMTIME st;
    ::GetLocalTime(&st);
    m_nValue = st.wMonth;
    m_nMin = 1;
    m_nMax = MONTHS;
    m_uAlign = DT_CENTER;
}

int CScanfMonthItem::GetWidth(HDC)
{
    return m_cxName;
}

void CScanfMonthItem::GetText(char* pszText)
{
    GetNameText(LOCALE_SMONTHNAME1, MONTHS, m_nValue, pszText);
}

CScanfWeekdayItem::CScanfWeekdayItem(const SCANFITEMDESC& desc) : CScanfNumberItem(desc)
{
    m_cxName = MeasureWidestName(m_hWndOwner, LOCALE_SDAYNAME1, WEEKDAYS);
    m_nValue = 1;
    m_nMin = 1;
    m_nMax = WEEKDAYS;
    m_uAlign = DT_CENTER;
}

int CScanfWeekdayItem::GetWidth(HDC)
{
    return m_cxName;
}

void CScanfWeekdayItem::GetText(char* pszText)
{
    GetNameText(LOCALE_SDAYNAME1, WEEKDAYS, m_nValue, pszText);
}
