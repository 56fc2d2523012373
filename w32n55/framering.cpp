/*
 * Keeps frames as records, a length followed by padded bytes, each contiguous in the buffer. Push
 * writes at the tail and goes back to offset 0 when the upper end is too short; Front reads at the
 * head, and Pop frees that record. The class does no locking.
 */
#include "framering.h"

#include <cstring>

// Rounds the frame up to a multiple of 4 and adds the length field: 61 bytes take 4 + 64 = 68.
size_t CFrameRing::RecordSize(unsigned nLength)
{
    return sizeof(unsigned) + ((static_cast<size_t>(nLength) + 3) & ~static_cast<size_t>(3));
}

bool CFrameRing::Push(const unsigned char* pFrame, unsigned nLength)
{
    size_t nRecord = RecordSize(nLength);
    if (nRecord > m_nCapacity)
        return false;
    if (m_buffer.empty())
        m_buffer.resize(m_nCapacity);
    size_t nAt;
    if (!m_bWrapped) {
        if (m_nCapacity - m_nTail >= nRecord) {
            nAt = m_nTail;
        } else if (m_nHead >= nRecord) {
            // Marks where the upper records stop, so that Pop knows when to follow the wrap to
            // offset 0.
            m_nEnd = m_nTail;
            m_bWrapped = true;
            nAt = 0;
        } else {
            return false;
        }
    } else if (m_nHead - m_nTail >= nRecord) {
        nAt = m_nTail;
    } else {
        return false;
    }
    std::memcpy(&m_buffer[nAt], &nLength, sizeof(nLength));
    if (nLength > 0)
        std::memcpy(&m_buffer[nAt + sizeof(nLength)], pFrame, nLength);
    m_nTail = nAt + nRecord;
    ++m_nCount;
    return true;
}

bool CFrameRing::Front(const unsigned char** ppFrame, unsigned* pnLength) const
{
    if (m_nCount == 0)
        return false;
    std::memcpy(pnLength, &m_buffer[m_nHead], sizeof(unsigned));
    *ppFrame = &m_buffer[m_nHead + sizeof(unsigned)];
    return true;
}

void CFrameRing::Pop()
{
    if (m_nCount == 0)
        return;
    unsigned nLength;
    std::memcpy(&nLength, &m_buffer[m_nHead], sizeof(nLength));
    m_nHead += RecordSize(nLength);
    // An empty ring starts over at offset 0, which makes the full capacity available in one piece
    // again.
    if (--m_nCount == 0) {
        m_nHead = m_nTail = m_nEnd = 0;
        m_bWrapped = false;
    } else if (m_bWrapped && m_nHead == m_nEnd) {
        m_nHead = 0;
        m_bWrapped = false;
    }
}

void CFrameRing::Clear()
{
    m_nHead = m_nTail = m_nEnd = 0;
    m_bWrapped = false;
    m_nCount = 0;
}
