// The text fields of records and frames: bytes of a fixed size, padded with
// zeros, whose text ends at the first zero byte or at the field's end. Every
// program reads and writes them through these, so a text that fills its
// field is read the same way by all of them and never run past.
#pragma once

#include <cstddef>
#include <string>

// The text's length: up to its first zero byte, at most nSize bytes.
size_t FieldTextLength(const char* pField, size_t nSize);
// The text itself, the same bytes.
std::string FieldText(const char* pField, size_t nSize);
template <size_t N>
std::string FieldText(const char (&field)[N])
{
    return FieldText(field, N);
}

// Fills a record's field of nSize bytes with the first nLength bytes of
// pText, at most nSize - 1 of them, and zeros after them: the field always
// holds its terminator.
void PutFieldText(char* pField, size_t nSize, const char* pText, size_t nLength);
inline void PutFieldText(char* pField, size_t nSize, const std::string& text)
{
    PutFieldText(pField, nSize, text.data(), text.size());
}
template <size_t N>
void PutFieldText(char (&field)[N], const std::string& text)
{
    PutFieldText(field, N, text.data(), text.size());
}
