#include "scanmerge.h"

#include "cameraframes.h"

#include <cstring>
#include <string>

bool IsAcceptedInPhase(int nPhase, unsigned char opcode)
{
    switch (nPhase) {
    case PHASE_DISCOVERY:
        return IsDiscoverReplyOpcode(opcode) || opcode == OP_AP_LIST;
    case PHASE_CONFIG:
        return opcode == OP_SET_REPLY || IsSetNetworkOpcode(opcode);
    default:
        return false;
    }
}

std::string CameraRowKey(const CameraRecord& record)
{
    std::string key(reinterpret_cast<const char*>(record.mac), sizeof(record.mac));
    key.append(reinterpret_cast<const char*>(record.ip), sizeof(record.ip));
    return key;
}

bool MergeDiscoveryReply(CRecordList<CameraRecord>& cameras, int nLength, const unsigned char* pFrame,
                         int nAdapter)
{
    CameraRecord record;
    ParseDiscoveryReply(nLength, pFrame, &record);
    record.adapter = nAdapter;
    return cameras.AppendIfNewKey(record, CameraRowKey(record));
}

int MergeAccessPointList(CRecordList<AccessPointRecord>& accessPoints, int nLength, const unsigned char* pFrame)
{
    int appended = 0;
    int count = AccessPointEntryCount(nLength, pFrame);
    for (int i = 0; i < count; ++i) {
        AccessPointRecord record;
        ReadAccessPointEntry(pFrame, i, &record);
        if (accessPoints.AppendIfNew(record, [](const AccessPointRecord& a, const AccessPointRecord& b) {
                return std::memcmp(a.mac, b.mac, 6) == 0;
            }))
            ++appended;
    }
    return appended;
}
