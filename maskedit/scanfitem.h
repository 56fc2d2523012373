// The fields of the scanf-style masked edit: the interface the control
// drives every field through, the description each field carries, and the
// base class that holds it.
#pragma once

#include <windows.h>

#include <cstdarg>

const int SCANF_TYPE_SIZE = 4;      // conversion letter and NUL
const int SCANF_FORMAT_SIZE = 12;   // conversion text: at most 11 characters and NUL
const int SCANF_TEXT_SIZE = 128;    // literal or string text: at most 127 bytes and NUL
const int SCANF_NUMBER_TEXT_SIZE = 32;  // displayed text of number-like fields

class IScanfItem {
public:
    virtual ~IScanfItem() {}
    // The field can become current and holds a value.
    virtual bool IsEditable() = 0;
    // Takes the next argument of the caller's list (a destination pointer)
    // and stores the value through it.
    virtual void GetValue(va_list* pArgs) = 0;
    // Takes the value from the next argument of the caller's list.
    virtual void SetValue(va_list* pArgs) = 0;
    // Draws the field into its cell; the control has prepared the colours.
    virtual void Draw(HDC hDC, RECT rcCell, UINT uState) = 0;
    // Width in pixels with the font selected into hDC.
    virtual int GetWidth(HDC hDC) = 0;
    // Writes the text as displayed into pszText, which holds SCANF_TEXT_SIZE
    // characters.
    virtual void GetText(char* pszText) = 0;
    virtual int GetTextLength() = 0;
    // Keys and characters of the current field; true when handled.
    virtual bool OnKeyDown(UINT nVirtKey, UINT nFlags) = 0;
    virtual bool OnChar(char chChar, UINT nFlags) = 0;
    // The field became current, or the control got the focus while it is.
    virtual void OnSetFocus() = 0;
    // The field stopped being current, or the control lost the focus while it is.
    virtual void OnKillFocus() = 0;
};

// What the format parser knows of a field when it makes it.
struct SCANFITEMDESC {
    HWND m_hWndOwner;                    // the control window the field belongs to
    char m_szType[SCANF_TYPE_SIZE];      // conversion letter; empty for literal text
    char m_szFormat[SCANF_FORMAT_SIZE];  // "%", flags, width, precision, letter (no "l")
    int m_nWidth;                        // value of the width digits, 0 when none
    UINT m_uAlign;                       // DrawText alignment: DT_RIGHT, DT_LEFT or DT_CENTER
    char m_szText[SCANF_TEXT_SIZE];      // literal text, or a string field's current text
};

// A field: the description plus the defaults every kind shares.
class CScanfItem : public IScanfItem, public SCANFITEMDESC {
public:
    explicit CScanfItem(const SCANFITEMDESC& desc) : SCANFITEMDESC(desc) {}

    bool IsEditable() override { return true; }
    bool OnKeyDown(UINT, UINT) override { return false; }
    bool OnChar(char, UINT) override { return false; }
    void OnSetFocus() override {}
    void OnKillFocus() override {}

protected:
    // Width of a text drawn on one line with the font of hDC.
    static int MeasureText(HDC hDC, const char* pszText);
};

// Copies pszSource into a buffer of cchDest bytes, cutting it at a character
// boundary of the ANSI code page so that it always ends with a NUL.
void CopyTextCut(char* pszDest, int cchDest, const char* pszSource);

// wsprintf with a single argument, cut to a buffer of cchDest bytes: whatever
// width the conversion asks for, nothing is written beyond the buffer.
void FormatTextCut(char* pszDest, int cchDest, const char* pszFormat, int nValue);
void FormatTextCut(char* pszDest, int cchDest, const char* pszFormat, const char* pszValue);
