// Fields that hold a 32-bit number: "%d" numbers, and the year, month and
// weekday fields built on them. Digits shift in from the right; a digit that
// would overflow the field's range starts a new number, one that would leave
// the range is swallowed.
#pragma once

#include "scanfitem.h"

class CScanfNumberItem : public CScanfItem {
public:
    explicit CScanfNumberItem(const SCANFITEMDESC& desc);

    // GetValue: a pointer to a 32-bit integer; SetValue: a 32-bit integer,
    // stored as given even outside the range.
    void GetValue(va_list* pArgs) override;
    void SetValue(va_list* pArgs) override;
    void Draw(HDC hDC, RECT rcCell, UINT uState) override;
    int GetWidth(HDC hDC) override;
    void GetText(char* pszText) override;
    int GetTextLength() override;
    bool OnKeyDown(UINT nVirtKey, UINT nFlags) override;
    bool OnChar(char chChar, UINT nFlags) override;
    void OnSetFocus() override;

    int m_nValue;
    int m_nMin;   // smallest value typing or keys produce
    int m_nMax;   // largest value typing or keys produce
    bool m_bFresh;  // the next digit starts a new number
};

// "%y": a four-digit year from 1800 to 9999; a two-digit value below 50
// becomes 20xx when the field is left.
class CScanfYearItem : public CScanfNumberItem {
public:
    explicit CScanfYearItem(const SCANFITEMDESC& desc);

    void OnKillFocus() override;
};

// "%m": a month 1 to 12, shown as the user locale's month name.
class CScanfMonthItem : public CScanfNumberItem {
public:
    explicit CScanfMonthItem(const SCANFITEMDESC& desc);

    int GetWidth(HDC hDC) override;
    void GetText(char* pszText) override;

    int m_cxName;  // width of the widest month name
};

// "%w": a weekday 1 (Monday) to 7 (Sunday), shown as the locale's day name.
class CScanfWeekdayItem : public CScanfNumberItem {
public:
    explicit CScanfWeekdayItem(const SCANFITEMDESC& desc);

    int GetWidth(HDC hDC) override;
    void GetText(char* pszText) override;

    int m_cxName;  // width of the widest day name
};
