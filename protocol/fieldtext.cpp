/*
 * Measures, reads and fills fixed-size text fields, with each search and copy bounded by the
 * field's size.
 */
#include "fieldtext.h"

#include <cstring>

size_t FieldTextLength(const char* pField, size_t nSize)
{
    const void* pEnd = std::memchr(pField, '\0', nSize);
    return pEnd != nullptr ? static_cast<size_t>(static_cast<const char*>(pEnd) - pField) : nSize;
}

std::string FieldText(const char* pField, size_t nSize)
{
    return std::string(pField, FieldTextLength(pField, nSize));
}

void PutFieldText(char* pField, size_t nSize, const char* pText, size_t nLength)
{
    // With a size of 0, nSize - 1 below would wrap round to the largest size_t.
    if (nSize == 0)
        return;
    std::memset(pField, 0, nSize);
    std::memcpy(pField, pText, nLength < nSize - 1 ? nLength : nSize - 1);
}
