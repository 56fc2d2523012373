// The scanner's receive filter and the merging of replies into its record
// lists, free of platform code so that they run natively under sanitizers
// and fuzzers as well as in the program.
#pragma once

#include "recordlist.h"
#include "records.h"

#include <string>

// PHASE_VERIFY: asking the cameras again after a set, to see whether it
// took; their answers are judged, not merged into the lists.
enum ScannerPhase { PHASE_IDLE = 0, PHASE_DISCOVERY = 1, PHASE_CONFIG = 2, PHASE_VERIFY = 3 };

// Whether an opcode is accepted in a phase: discovery replies and access-point
// lists while discovering, set replies and set-network echoes while
// configuring, discovery replies and set replies while verifying, nothing
// while idle.
bool IsAcceptedInPhase(int nPhase, unsigned char opcode);

// The receive filter of both programs, for a protocol frame (IsProtocolFrame):
// taken when its opcode is accepted in the phase, except a discovery reply
// whose camera MAC (its source address) is a group address or all zeros.
// Any station can send one; it is no camera, and a set request sent back to
// it would reach every camera that accepts a group address.
enum ReplyVerdict { REPLY_TAKEN, REPLY_NOT_EXPECTED, REPLY_FROM_GROUP_MAC };
ReplyVerdict FilterReply(int nPhase, int nLength, const unsigned char* pFrame);

// A camera list holds one row per MAC and IP address: a camera that answers
// from two addresses is two rows, the same pair heard again is no new one.
// The row's key: the MAC's six bytes and the address's four.
std::string CameraRowKey(const CameraRecord& record);

// Discovery reply: appended unless a record with the same row key (MAC and
// IP address) is already listed (existing records are never updated) or its
// MAC is no station's (FilterReply), noting nAdapter, the row of the adapter
// it came in on (-1: not known). Returns whether it appended.
bool MergeDiscoveryReply(CRecordList<CameraRecord>& cameras, int nLength, const unsigned char* pFrame,
                         int nAdapter = -1);

// Access-point list: each entry that fits in the received bytes, in frame
// order, appended unless its MAC address is already listed. Returns how many
// it appended.
int MergeAccessPointList(CRecordList<AccessPointRecord>& accessPoints, int nLength, const unsigned char* pFrame);
