// A growable array of plain values (pointers, handles, small records) that
// reports allocation failure through its result instead of throwing.
#pragma once

#include <cstdlib>
#include <type_traits>

template <class T>
class CGrowArray {
    static_assert(std::is_trivially_copyable<T>::value, "CGrowArray holds plain values only");

public:
    CGrowArray() : m_pData(0), m_nSize(0), m_nCapacity(0) {}
    ~CGrowArray() { std::free(m_pData); }

    int GetSize() const { return m_nSize; }
    T& operator[](int i) { return m_pData[i]; }
    const T& operator[](int i) const { return m_pData[i]; }

    // Appends a value; false when no memory could be had (the array is unchanged).
    bool Add(const T& value)
    {
        if (m_nSize == m_nCapacity && !Grow())
            return false;
        m_pData[m_nSize++] = value;
        return true;
    }

    // Position of the first element equal to value, or -1.
    int Find(const T& value) const
    {
        for (int i = 0; i < m_nSize; ++i) {
            if (m_pData[i] == value)
                return i;
        }
        return -1;
    }

    void RemoveAll()
    {
        std::free(m_pData);
        m_pData = 0;
        m_nSize = 0;
        m_nCapacity = 0;
    }

private:
    bool Grow()
    {
        const int MAX_CAPACITY = 1 << 24;
        if (m_nCapacity >= MAX_CAPACITY)
            return false;
        int nNew = m_nCapacity == 0 ? 8 : m_nCapacity * 2;
        T* pNew = static_cast<T*>(std::realloc(m_pData, sizeof(T) * (std::size_t)nNew));
        if (pNew == 0)
            return false;
        m_pData = pNew;
        m_nCapacity = nNew;
        return true;
    }

    CGrowArray(const CGrowArray&) = delete;
    CGrowArray& operator=(const CGrowArray&) = delete;

    T* m_pData;
    int m_nSize;
    int m_nCapacity;
};
