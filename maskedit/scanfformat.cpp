// The format parser of CScanfEdit: one field per run of fixed text and one
// per conversion.
#include "scanfedit.h"

#include "scanfnumberitems.h"
#include "scanftextitems.h"
#include "trace.h"

#include <cstring>
#include <new>

namespace {
// Width digits beyond this stop counting; such widths mean "as wide as a
// field can be" anyway, and the count cannot overflow.
const int MAX_COUNTED_WIDTH = 99999999;

bool IsFlag(char ch)
{
    return ch == '-' || ch == '0' || ch == ' ' || ch == '#';
}

bool IsDigit(char ch)
{
    return ch >= '0' && ch <= '9';
}

// Appends one character of a conversion to its text, always keeping room
// for the conversion letter: a conversion longer than the text holds loses
// flags or digits, never its letter.
void AppendFormatChar(SCANFITEMDESC& desc, char ch)
{
    std::size_t nLength = std::strlen(desc.m_szFormat);
    if (nLength + 2 < (std::size_t)SCANF_FORMAT_SIZE) {
        desc.m_szFormat[nLength] = ch;
        desc.m_szFormat[nLength + 1] = 0;
    }
}

void AppendFormatLetter(SCANFITEMDESC& desc, char ch)
{
    std::size_t nLength = std::strlen(desc.m_szFormat);
    if (nLength + 1 < (std::size_t)SCANF_FORMAT_SIZE) {
        desc.m_szFormat[nLength] = ch;
        desc.m_szFormat[nLength + 1] = 0;
    }
}
}

void CScanfEdit::StartDescription(SCANFITEMDESC& desc) const
{
    std::memset(&desc, 0, sizeof(desc));
    desc.m_hWndOwner = m_hWnd;
    desc.m_uAlign = DT_RIGHT;
}

IScanfItem* CScanfEdit::CreateItem(const char* pszType, const SCANFITEMDESC& desc)
{
    if (std::strcmp(pszType, "d") == 0)
        return new (std::nothrow) CScanfNumberItem(desc);
    if (std::strcmp(pszType, "s") == 0)
        return new (std::nothrow) CScanfStringItem(desc);
    if (std::strcmp(pszType, "y") == 0)
        return new (std::nothrow) CScanfYearItem(desc);
    if (std::strcmp(pszType, "m") == 0)
        return new (std::nothrow) CScanfMonthItem(desc);
    if (std::strcmp(pszType, "w") == 0)
        return new (std::nothrow) CScanfWeekdayItem(desc);
    return 0;
}

void CScanfEdit::AddItem(IScanfItem* pItem)
{
    KASSERT(pItem);
    if (pItem == 0)
        return;
    if (!m_Items.Add(pItem)) {
        KTrace("No memory for a field of masked edit %p\n", (void*)m_hWnd);
        delete pItem;
    }
}

// Makes a literal field of the description's text, if it has any, and
// starts the text afresh.
void CScanfEdit::AddLiteral(SCANFITEMDESC& desc)
{
    if (desc.m_szText[0] == 0)
        return;
    IScanfItem* pItem = new (std::nothrow) CScanfLiteralItem(desc);
    if (pItem != 0)
        AddItem(pItem);
    StartDescription(desc);
}

BOOL CScanfEdit::ParseFormat(const char* pstrFormat)
{
    DeleteAllItems();
    if (pstrFormat == 0 || *pstrFormat == 0)
        return TRUE;

    SCANFITEMDESC desc;
    StartDescription(desc);
    const char* p = pstrFormat;
    while (*p != 0) {
        if (*p != '%' || p[1] == '%') {
            // Fixed text; a doubled percent sign stands for one. A double-byte
            // character travels whole; a run longer than a literal holds is
            // split into several literal fields.
            const char* pNext = *p == '%' ? p + 2 : ::CharNextA(p);
            if (pNext <= p)
                pNext = p + 1;
            std::size_t nChar = *p == '%' ? 1 : (std::size_t)(pNext - p);
            std::size_t nLength = std::strlen(desc.m_szText);
            if (nLength + nChar > (std::size_t)SCANF_TEXT_SIZE - 1) {
                AddLiteral(desc);
                nLength = 0;
            }
            std::memcpy(desc.m_szText + nLength, p, nChar);
            desc.m_szText[nLength + nChar] = 0;
            p = pNext;
            continue;
        }

        // A conversion: "%", flags, width, precision, "l" modifiers, letter.
        AddLiteral(desc);
        StartDescription(desc);
        AppendFormatChar(desc, '%');
        ++p;
        while (IsFlag(*p)) {
            AppendFormatChar(desc, *p);
            if (*p == '-')
                desc.m_uAlign = DT_LEFT;
            ++p;
        }
        while (IsDigit(*p)) {
            AppendFormatChar(desc, *p);
            if (desc.m_nWidth <= MAX_COUNTED_WIDTH)
                desc.m_nWidth = desc.m_nWidth * 10 + (*p - '0');
            ++p;
        }
        if (*p == '.') {
            AppendFormatChar(desc, *p);
            ++p;
            while (IsDigit(*p)) {
                AppendFormatChar(desc, *p);
                ++p;
            }
        }
        while (*p == 'l')
            ++p;

        // The letter; the terminating NUL when the format ends inside the
        // conversion, which then makes no field.
        char chLetter = *p;
        if (chLetter != 0)
            AppendFormatLetter(desc, chLetter);
        desc.m_szType[0] = chLetter;
        desc.m_szType[1] = 0;
        AddItem(CreateItem(desc.m_szType, desc));
        StartDescription(desc);
        if (chLetter != 0) {
            const char* pNext = ::CharNextA(p);
            p = pNext > p ? pNext : p + 1;
        }
    }
    AddLiteral(desc);
    return TRUE;
}
