/*
 * Decides which replies count in a scanner phase and adds them to the record lists. FilterReply
 * judges phase and sender, while the merge functions know nothing of the phase, so a caller has to
 * filter before it merges. Cameras already listed are recognised by a key, access points by
 * comparing MACs.
 */
#include "scanmerge.h"

#include "cameraframes.h"
#include "macaddress.h"

#include <cstring>
#include <string>

bool IsAcceptedInPhase(int nPhase, unsigned char opcode)
{
    switch (nPhase) {
    case PHASE_DISCOVERY:
        return IsDiscoverReplyOpcode(opcode) || opcode == OP_AP_LIST;
    case PHASE_CONFIG:
        return opcode == OP_SET_REPLY || IsSetNetworkOpcode(opcode);
    case PHASE_VERIFY:
        return IsDiscoverReplyOpcode(opcode) || opcode == OP_SET_REPLY;
    default:
        return false;
    }
}

ReplyVerdict FilterReply(int nPhase, int nLength, const unsigned char* pFrame)
{
    unsigned char opcode = FrameOpcode(nLength, pFrame);
    if (!IsAcceptedInPhase(nPhase, opcode))
        return REPLY_NOT_EXPECTED;
    // Only discovery replies are held to a station MAC, read from bytes 6 to 11.
    if (IsDiscoverReplyOpcode(opcode) && !IsStationMac(pFrame + 6))
        return REPLY_FROM_GROUP_MAC;
    return REPLY_TAKEN;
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
    // The length is tested first, since a shorter frame might end before the MAC does.
    if (nLength < MIN_PROTOCOL_FRAME || !IsStationMac(pFrame + 6))
        return false;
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
        // Entries appended earlier in this loop are searched too, so a MAC that occurs twice in
        // one frame is added once.
        if (accessPoints.AppendIfNew(record, [](const AccessPointRecord& a, const AccessPointRecord& b) {
                return std::memcmp(a.mac, b.mac, 6) == 0;
            }))
            ++appended;
    }
    return appended;
}
