/*
 * Converts UTF-16 text to the system code page and back, accepting a conversion to the code page
 * only when it can be reversed to the same text. The whole text is tried first; after a failure
 * its characters are tried one by one to find the first that fails. Other functions describe that
 * character for a message, and they share one rule for how many UTF-16 units a character takes.
 */
#include "codepagetext.h"

#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

bool IsHighSurrogate(wchar_t c)
{
    return c >= 0xD800 && c <= 0xDBFF;
}

bool IsLowSurrogate(wchar_t c)
{
    return c >= 0xDC00 && c <= 0xDFFF;
}

// A lone surrogate counts as one unit, and the result is never 0, so loops that step by it end.
size_t CharacterLength(const std::wstring& text, size_t nAt)
{
    if (nAt + 1 < text.size() && IsHighSurrogate(text[nAt]) && IsLowSurrogate(text[nAt + 1]))
        return 2;
    return 1;
}

// One conversion with a round trip: exact, or false.
bool Convert(const wchar_t* pText, int nLength, std::string* pOut)
{
    pOut->clear();
    if (nLength == 0)
        return true;
    UINT uCodePage = ::GetACP();
    // UTF-8 and UTF-7 take neither flag nor used-default pointer; the round
    // trip below still catches what they cannot carry (a lone surrogate).
    bool bUnicodePage = uCodePage == CP_UTF8 || uCodePage == CP_UTF7;
    DWORD dwFlags = bUnicodePage ? 0 : WC_NO_BEST_FIT_CHARS;
    BOOL bUsedDefault = FALSE;
    BOOL* pUsedDefault = bUnicodePage ? nullptr : &bUsedDefault;
    // The first call only measures, which gives the exact buffer size for the second.
    int nBytes = ::WideCharToMultiByte(CP_ACP, dwFlags, pText, nLength, nullptr, 0, nullptr, pUsedDefault);
    if (nBytes <= 0 || bUsedDefault)
        return false;
    std::vector<char> bytes(static_cast<size_t>(nBytes), '\0');
    bUsedDefault = FALSE;
    if (::WideCharToMultiByte(CP_ACP, dwFlags, pText, nLength, bytes.data(), nBytes, nullptr, pUsedDefault) != nBytes ||
        bUsedDefault)
        return false;
    // UTF-7 accepts no flags here; the call would fail with MB_ERR_INVALID_CHARS.
    DWORD dwBackFlags = uCodePage == CP_UTF7 ? 0 : MB_ERR_INVALID_CHARS;
    int nBack = ::MultiByteToWideChar(CP_ACP, dwBackFlags, bytes.data(), nBytes, nullptr, 0);
    if (nBack != nLength)
        return false;
    std::vector<wchar_t> back(static_cast<size_t>(nBack), L'\0');
    ::MultiByteToWideChar(CP_ACP, dwBackFlags, bytes.data(), nBytes, back.data(), nBack);
    if (std::wstring(back.data(), back.size()) != std::wstring(pText, static_cast<size_t>(nLength)))
        return false;
    pOut->assign(bytes.data(), bytes.size());
    return true;
}

}  // namespace

bool ToCodePageExactly(const std::wstring& text, std::string* pOut, size_t* pBadAt)
{
    if (Convert(text.data(), static_cast<int>(text.size()), pOut))
        return true;
    pOut->clear();
    *pBadAt = 0;
    std::string one;
    // Stepping by whole characters keeps a surrogate pair together; a half alone could be refused
    // although the pair converts.
    for (size_t i = 0; i < text.size(); i += CharacterLength(text, i)) {
        if (!Convert(text.data() + i, static_cast<int>(CharacterLength(text, i)), &one)) {
            *pBadAt = i;
            return false;
        }
    }
    return false;  // each alone converts, together they do not: say the first
}

std::wstring CharacterAt(const std::wstring& text, size_t nAt)
{
    if (nAt >= text.size())
        return std::wstring();
    return text.substr(nAt, CharacterLength(text, nAt));
}

std::wstring CodePointText(const std::wstring& text, size_t nAt)
{
    if (nAt >= text.size())
        return std::wstring();
    unsigned long code = text[nAt];
    // The pair D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
    if (CharacterLength(text, nAt) == 2)
        code = 0x10000 + ((code - 0xD800) << 10) + (static_cast<unsigned long>(text[nAt + 1]) - 0xDC00);
    char sz[16];
    std::snprintf(sz, sizeof(sz), "U+%04lX", code);
    return std::wstring(sz, sz + std::char_traits<char>::length(sz));
}

size_t CharacterNumber(const std::wstring& text, size_t nAt)
{
    size_t n = 1;
    // With a surrogate pair at 0 and 1, nAt 2 takes one step and yields 2.
    for (size_t i = 0; i < nAt && i < text.size(); i += CharacterLength(text, i))
        ++n;
    return n;
}

std::wstring FromCodePage(const std::string& text)
{
    if (text.empty())
        return std::wstring();
    // Without MB_ERR_INVALID_CHARS, invalid bytes do not make the call fail, so damaged text still
    // yields something to show.
    int n = ::MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    if (n <= 0)
        return std::wstring();
    std::vector<wchar_t> wide(static_cast<size_t>(n), L'\0');
    ::MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), wide.data(), n);
    return std::wstring(wide.data(), wide.size());
}
