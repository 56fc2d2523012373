/*
 * Measures, formats and cuts text for the fields. Both FormatTextCut overloads format into a local
 * buffer large enough for any wsprintf result, then let CopyTextCut fit it to the caller's.
 */
#include "scanfitem.h"

#include <cstring>

namespace {
// wsprintf never writes more than 1024 characters, terminator included.
const int WSPRINTF_LIMIT = 1024;
}

int CScanfItem::MeasureText(HDC hDC, const char* pszText)
{
    RECT rc = { 0, 0, 999, 999 };
    ::DrawTextA(hDC, pszText, -1, &rc, DT_CALCRECT | DT_SINGLELINE);
    return rc.right - rc.left;
}

void CopyTextCut(char* pszDest, int cchDest, const char* pszSource)
{
    if (cchDest <= 0)
        return;
    int nLength = 0;
    const char* p = pszSource;
    while (*p != 0) {
        const char* pNext = ::CharNextA(p);
        // Guarantees progress if CharNextA does not advance.
        if (pNext <= p)
            pNext = p + 1;
        int nChar = (int)(pNext - p);
        // One byte is kept for the NUL. In a buffer of 4, "abcde" becomes "abc", while "ab" plus a
        // two-byte character stays "ab".
        if (nLength + nChar > cchDest - 1)
            break;
        std::memcpy(pszDest + nLength, p, (std::size_t)nChar);
        nLength += nChar;
        p = pNext;
    }
    pszDest[nLength] = 0;
}

void FormatTextCut(char* pszDest, int cchDest, const char* pszFormat, int nValue)
{
    char szFull[WSPRINTF_LIMIT + 1];
    // Ends the text even if all 1024 bytes before it are filled.
    szFull[WSPRINTF_LIMIT] = 0;
    ::wsprintfA(szFull, pszFormat, nValue);
    CopyTextCut(pszDest, cchDest, szFull);
}

void FormatTextCut(char* pszDest, int cchDest, const char* pszFormat, const char* pszValue)
{
    char szFull[WSPRINTF_LIMIT + 1];
    szFull[WSPRINTF_LIMIT] = 0;
    ::wsprintfA(szFull, pszFormat, pszValue);
    CopyTextCut(pszDest, cchDest, szFull);
}
