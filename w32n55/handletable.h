// The handles the driver gives out, and the objects behind them. A handle
// that is not in the table is refused, never followed.
#pragma once

#include <windows.h>

#include <map>
#include <memory>

class CDriverObject {
public:
    enum KIND { ADAPTER_LIST, ADAPTER_INFO, OPEN_ADAPTER };

    explicit CDriverObject(KIND kind) : m_kind(kind) {}
    virtual ~CDriverObject() = default;
    CDriverObject(const CDriverObject&) = delete;
    CDriverObject& operator=(const CDriverObject&) = delete;

    KIND GetKind() const { return m_kind; }

private:
    KIND m_kind;
};

class CHandleTable {
public:
    static CHandleTable& Instance();

    void Insert(HANDLE hHandle, std::shared_ptr<CDriverObject> pObject);
    // The object of that kind behind the handle, or null.
    std::shared_ptr<CDriverObject> Find(HANDLE hHandle, CDriverObject::KIND kind);
    // Takes the object out of the table; null when the handle is unknown.
    std::shared_ptr<CDriverObject> Remove(HANDLE hHandle, CDriverObject::KIND kind);

private:
    CHandleTable() = default;

    SRWLOCK m_lock = SRWLOCK_INIT;
    std::map<HANDLE, std::shared_ptr<CDriverObject>> m_objects;
};

// Finds an object of type T (whose KIND is T::OBJECT_KIND) behind a handle.
template <typename T>
std::shared_ptr<T> FindObject(HANDLE hHandle)
{
    return std::static_pointer_cast<T>(CHandleTable::Instance().Find(hHandle, T::OBJECT_KIND));
}
