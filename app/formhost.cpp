/*
 * Formats the adapter box's row text through a fixed buffer, where snprintf cuts whatever does not
 * fit.
 */
#include "formhost.h"

#include <cstdio>

std::string AdapterItemText(CAdapterList& adapters, int nIndex)
{
    AdapterEntry* pEntry = adapters.GetItem(nIndex);
    char szItem[ADAPTER_STRING_SIZE + 16];
    std::snprintf(szItem, sizeof(szItem), "[%d] %s", nIndex, pEntry != nullptr ? pEntry->pszDisplayName : "");
    return szItem;
}
