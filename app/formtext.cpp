#include "formtext.h"

#include "codepagetext.h"
#include "fieldtext.h"

#include <vector>

// Converted with the text's exact length: a lead byte at its end must not
// take the terminator (or what follows the text) as its trail byte.
std::wstring ShownText(const char* pRecord, size_t nSize)
{
    return FromCodePage(std::string(pRecord, FieldTextLength(pRecord, nSize)));
}

std::string ControlText(HWND hDlg, int nId)
{
    // The whole text, however long: a value is judged as typed, never after
    // being cut to what a buffer holds.
    HWND hControl = ::GetDlgItem(hDlg, nId);
    int nLength = ::GetWindowTextLengthA(hControl);
    if (nLength <= 0)
        return std::string();
    std::vector<char> text(static_cast<size_t>(nLength) + 1, '\0');
    ::GetWindowTextA(hControl, text.data(), nLength + 1);
    return std::string(text.data());
}

std::wstring WideControlText(HWND hDlg, int nId)
{
    HWND hControl = ::GetDlgItem(hDlg, nId);
    int nLength = ::GetWindowTextLengthW(hControl);
    if (nLength <= 0)
        return std::wstring();
    std::vector<wchar_t> text(static_cast<size_t>(nLength) + 1, L'\0');
    ::GetWindowTextW(hControl, text.data(), nLength + 1);
    return std::wstring(text.data());
}

void ShowRecordText(HWND hDlg, int nId, const char* pRecord, size_t nSize)
{
    ::SetDlgItemTextW(hDlg, nId, ShownText(pRecord, nSize).c_str());
}

bool FormText(HWND hDlg, int nId, const char* pRecord, size_t nSize, std::string* pOut, std::wstring* pTyped,
              size_t* pBadAt)
{
    // The edit holds what it shows in the system code page, which may have
    // no character for some of the record's bytes (a name in another
    // language's encoding, a lead byte cut off at the end). While the edit
    // still shows exactly what the record's bytes show, the user changed
    // nothing and the camera gets its own bytes back. A text the user typed
    // goes out as the code page spells it, exactly: a character it has no
    // equivalent for is refused, never sent as "?" or as a look-alike.
    std::wstring shown = WideControlText(hDlg, nId);
    if (shown == ShownText(pRecord, nSize)) {
        pOut->assign(pRecord, FieldTextLength(pRecord, nSize));
        return true;
    }
    *pTyped = shown;
    return ToCodePageExactly(shown, pOut, pBadAt);
}
