// Text between a form's edits and a camera's record. The camera stores
// 8-bit text in the system code page; the edits hold what it shows. A
// record's own bytes go back unchanged while the edit still shows exactly
// them; a text the user typed goes out converted exactly (codepagetext.h),
// never with a character turned into "?".
#pragma once

#include <windows.h>

#include <string>

// A record's text as the system code page shows it.
std::wstring ShownText(const char* pRecord, size_t nSize);

// The whole text of control nId of dialog hDlg, however long.
std::string ControlText(HWND hDlg, int nId);
std::wstring WideControlText(HWND hDlg, int nId);

// Puts a record's text (at most nSize bytes, up to its first zero) into
// edit nId as the system code page shows it.
void ShowRecordText(HWND hDlg, int nId, const char* pRecord, size_t nSize);

// The text of edit nId, as the camera stores it: the record's own bytes
// (pRecord, at most nSize) while the edit shows them unchanged, else the
// text as typed, converted exactly to the system code page.
// False when the user typed a character the code page cannot carry:
// then *pTyped is the text and *pBadAt the index of that character.
bool FormText(HWND hDlg, int nId, const char* pRecord, size_t nSize, std::string* pOut, std::wstring* pTyped,
              size_t* pBadAt);
