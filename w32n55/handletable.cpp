/*
 * Maps handle values to shared objects in one process-wide table. Lookups share the lock while
 * changes take it exclusively, and the reference handed out keeps an object usable after the lock
 * is released or the entry removed.
 */
#include "handletable.h"

CHandleTable& CHandleTable::Instance()
{
    static CHandleTable s_table;
    return s_table;
}

void CHandleTable::Insert(HANDLE hHandle, std::shared_ptr<CDriverObject> pObject)
{
    AcquireSRWLockExclusive(&m_lock);
    m_objects[hHandle] = std::move(pObject);
    ReleaseSRWLockExclusive(&m_lock);
}

std::shared_ptr<CDriverObject> CHandleTable::Find(HANDLE hHandle, CDriverObject::KIND kind)
{
    std::shared_ptr<CDriverObject> pObject;
    AcquireSRWLockShared(&m_lock);
    auto it = m_objects.find(hHandle);
    if (it != m_objects.end() && it->second->GetKind() == kind)
        pObject = it->second;
    ReleaseSRWLockShared(&m_lock);
    return pObject;
}

std::shared_ptr<CDriverObject> CHandleTable::Remove(HANDLE hHandle, CDriverObject::KIND kind)
{
    std::shared_ptr<CDriverObject> pObject;
    AcquireSRWLockExclusive(&m_lock);
    auto it = m_objects.find(hHandle);
    if (it != m_objects.end() && it->second->GetKind() == kind) {
        // Moved out before the erase, so the object's destructor cannot run while the lock is
        // held.
        pObject = std::move(it->second);
        m_objects.erase(it);
    }
    ReleaseSRWLockExclusive(&m_lock);
    return pObject;
}
