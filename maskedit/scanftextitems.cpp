/*
 * Implements two kinds of text field. Fixed text is drawn and measured straight from m_szText and
 * takes no part in value passing. In the string field, keys and SetValue change m_szText and
 * GetValue copies it out raw, while drawing, width and length go through GetText, which applies
 * m_szFormat.
 */
#include "scanftextitems.h"

#include <cstring>

namespace {
// Width of a string field whose text measures nothing, so it can be clicked.
const int EMPTY_STRING_WIDTH = 10;
}

CScanfLiteralItem::CScanfLiteralItem(const SCANFITEMDESC& desc) : CScanfItem(desc)
{
}

bool CScanfLiteralItem::IsEditable()
{
    return false;
}

// Leaves the argument list where it stands, so the next argument goes to the next field that takes
// one. SetValue does the same.
void CScanfLiteralItem::GetValue(va_list*)
{
}

void CScanfLiteralItem::SetValue(va_list*)
{
}

void CScanfLiteralItem::Draw(HDC hDC, RECT rcCell, UINT)
{
    ::DrawTextA(hDC, m_szText, -1, &rcCell, DT_SINGLELINE);
}

int CScanfLiteralItem::GetWidth(HDC hDC)
{
    return MeasureText(hDC, m_szText);
}

void CScanfLiteralItem::GetText(char* pszText)
{
    CopyTextCut(pszText, SCANF_TEXT_SIZE, m_szText);
}

int CScanfLiteralItem::GetTextLength()
{
    return (int)std::strlen(m_szText);
}

CScanfStringItem::CScanfStringItem(const SCANFITEMDESC& desc) : CScanfItem(desc)
{
    m_szText[0] = 0;
}

void CScanfStringItem::GetValue(va_list* pArgs)
{
    char* pszDest = va_arg(*pArgs, char*);
    std::memcpy(pszDest, m_szText, std::strlen(m_szText) + 1);
}

void CScanfStringItem::SetValue(va_list* pArgs)
{
    const char* pszSource = va_arg(*pArgs, const char*);
    CopyTextCut(m_szText, SCANF_TEXT_SIZE, pszSource);
}

void CScanfStringItem::Draw(HDC hDC, RECT rcCell, UINT)
{
    char szText[SCANF_TEXT_SIZE];
    GetText(szText);
    ::DrawTextA(hDC, szText, -1, &rcCell, m_uAlign | DT_SINGLELINE);
}

int CScanfStringItem::GetWidth(HDC hDC)
{
    char szText[SCANF_TEXT_SIZE];
    GetText(szText);
    int nWidth = MeasureText(hDC, szText);
    return nWidth != 0 ? nWidth : EMPTY_STRING_WIDTH;
}

void CScanfStringItem::GetText(char* pszText)
{
    FormatTextCut(pszText, SCANF_TEXT_SIZE, m_szFormat, m_szText);
    // An empty result becomes one blank, so GetTextLength is at least 1 even while GetValue still
    // hands out an empty string.
    if (pszText[0] == 0) {
        pszText[0] = ' ';
        pszText[1] = 0;
    }
}

int CScanfStringItem::GetTextLength()
{
    char szText[SCANF_TEXT_SIZE];
    GetText(szText);
    return (int)std::strlen(szText);
}

bool CScanfStringItem::OnKeyDown(UINT nVirtKey, UINT)
{
    if (nVirtKey != VK_BACK && nVirtKey != VK_DELETE)
        return false;
    // Either key clears the whole text, not just its last character.
    m_szText[0] = 0;
    return true;
}

bool CScanfStringItem::OnChar(char chChar, UINT)
{
    // Control characters and every byte from 0x80 up (negative as a signed byte).
    if ((signed char)chChar < 0x20)
        return false;
    // The text holds at most SCANF_TEXT_SIZE - 1 bytes whatever the width says.
    int nLimit = m_nWidth < SCANF_TEXT_SIZE - 1 ? m_nWidth : SCANF_TEXT_SIZE - 1;
    int nLength = (int)std::strlen(m_szText);
    // With a width of 3, typing 'd' after "abc" leaves "d". With a width of 0 the limit is 0, so
    // this branch runs for every accepted character and only the last one stays.
    if (nLength >= nLimit) {
        m_szText[0] = 0;
        nLength = 0;
    }
    m_szText[nLength] = chChar;
    m_szText[nLength + 1] = 0;
    return true;
}
