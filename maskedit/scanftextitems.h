// Fields that show text: fixed text between conversions, and "%s" strings.
#pragma once

#include "scanfitem.h"

// Fixed text; never current, holds no value.
class CScanfLiteralItem : public CScanfItem {
public:
    explicit CScanfLiteralItem(const SCANFITEMDESC& desc);

    bool IsEditable() override;
    void GetValue(va_list* pArgs) override;
    void SetValue(va_list* pArgs) override;
    void Draw(HDC hDC, RECT rcCell, UINT uState) override;
    int GetWidth(HDC hDC) override;
    void GetText(char* pszText) override;
    int GetTextLength() override;
};

// "%s": a text typed character by character. With a width, a character
// typed into a full text starts a new one; without, every character does.
class CScanfStringItem : public CScanfItem {
public:
    explicit CScanfStringItem(const SCANFITEMDESC& desc);

    // GetValue: a buffer of at least SCANF_TEXT_SIZE bytes; SetValue: a
    // string, cut after SCANF_TEXT_SIZE - 1 bytes.
    void GetValue(va_list* pArgs) override;
    void SetValue(va_list* pArgs) override;
    void Draw(HDC hDC, RECT rcCell, UINT uState) override;
    int GetWidth(HDC hDC) override;
    void GetText(char* pszText) override;
    int GetTextLength() override;
    bool OnKeyDown(UINT nVirtKey, UINT nFlags) override;
    bool OnChar(char chChar, UINT nFlags) override;
};
