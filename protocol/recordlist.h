// A growable list of plain records shared by the worker thread (appends) and
// the user-interface thread (clears and reads). Every operation holds the
// list's own lock for its whole length and readers get copies, so no caller
// ever sees a record while it is being written or a list being emptied.
#pragma once

#include <cstddef>
#include <mutex>
#include <string>
#include <unordered_set>
#include <vector>

template <typename T>
class CRecordList {
public:
    int GetCount() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return static_cast<int>(m_items.size());
    }

    // Copies element i; false (and *pItem untouched) when i names no element.
    bool GetAt(int i, T* pItem) const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (i < 0 || static_cast<size_t>(i) >= m_items.size())
            return false;
        *pItem = m_items[static_cast<size_t>(i)];
        return true;
    }

    // For a reader that must never wait for a writer: unless another thread
    // holds the list at this moment (then -1, nothing copied), appends the
    // elements from nFirst on to *pItems and returns the element count.
    int TryCopyFrom(size_t nFirst, std::vector<T>* pItems) const
    {
        std::unique_lock<std::mutex> lock(m_mutex, std::try_to_lock);
        if (!lock.owns_lock())
            return -1;
        if (nFirst < m_items.size())
            pItems->insert(pItems->end(), m_items.begin() + static_cast<std::ptrdiff_t>(nFirst), m_items.end());
        return static_cast<int>(m_items.size());
    }

    // Copies the whole list in one step, so a reader sees one consistent state.
    void Snapshot(std::vector<T>* pItems) const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        *pItems = m_items;
    }

    // Appends unless an element equal under isSame is already there; the
    // search and the append are one step. Returns whether it appended.
    template <typename Same>
    bool AppendIfNew(const T& item, Same isSame)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        for (const T& existing : m_items) {
            if (isSame(existing, item))
                return false;
        }
        m_items.push_back(item);
        return true;
    }

    // Appends unless an element with the same key was appended before (since
    // the last Clear); the look-up costs the same however long the list is,
    // so a burst of thousands of replies is merged in linear time. A list is
    // filled either by key or by AppendIfNew, never by both.
    bool AppendIfNewKey(const T& item, const std::string& key)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!m_keys.insert(key).second)
            return false;
        m_items.push_back(item);
        return true;
    }

    void Append(const T& item)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_items.push_back(item);
    }

    void Clear()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        std::vector<T>().swap(m_items);
        std::unordered_set<std::string>().swap(m_keys);
    }

private:
    mutable std::mutex m_mutex;
    std::vector<T> m_items;
    std::unordered_set<std::string> m_keys;
};
