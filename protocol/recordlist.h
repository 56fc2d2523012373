// A growable list of plain records shared by the worker thread (appends) and
// the user-interface thread (clears and reads). Every operation holds the
// list's own lock for its whole length and readers get copies, so no caller
// ever sees a record while it is being written or a list being emptied.
#pragma once

#include <mutex>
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

    void Append(const T& item)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_items.push_back(item);
    }

    void Clear()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        std::vector<T>().swap(m_items);
    }

private:
    mutable std::mutex m_mutex;
    std::vector<T> m_items;
};
