// A bounded first-in first-out store of whole frames in one byte buffer:
// frames captured while no read is posted wait here, in arrival order.
#pragma once

#include <cstddef>
#include <vector>

class CFrameRing {
public:
    explicit CFrameRing(size_t nCapacityBytes) : m_nCapacity(nCapacityBytes) {}

    // False when the frame does not fit now (or never would).
    bool Push(const unsigned char* pFrame, unsigned nLength);
    // The oldest frame; false when empty.
    bool Front(const unsigned char** ppFrame, unsigned* pnLength) const;
    void Pop();
    void Clear();
    bool IsEmpty() const { return m_nCount == 0; }
    size_t GetCount() const { return m_nCount; }

private:
    static size_t RecordSize(unsigned nLength);

    size_t m_nCapacity;
    std::vector<unsigned char> m_buffer;  // allocated by the first push
    size_t m_nHead = 0;                   // oldest record
    size_t m_nTail = 0;                   // where the next record goes
    size_t m_nEnd = 0;                    // end of the upper part while wrapped
    bool m_bWrapped = false;              // records at [head, end) and [0, tail)
    size_t m_nCount = 0;
};
