// The scanner's receive filter and the merging of replies into its record
// lists, free of platform code so that they run natively under sanitizers
// and fuzzers as well as in the program.
#pragma once

#include "recordlist.h"
#include "records.h"

#include <string>

enum ScannerPhase { PHASE_IDLE = 0, PHASE_DISCOVERY = 1, PHASE_CONFIG = 2 };

// Whether an opcode is accepted in a phase: discovery replies and access-point
// lists while discovering, set replies and set-network echoes while
// configuring, nothing while idle.
bool IsAcceptedInPhase(int nPhase, unsigned char opcode);

// A camera list holds one row per MAC and IP address: a camera that answers
// from two addresses is two rows, the same pair heard again is no new one.
// The row's key: the MAC's six bytes and the address's four.
std::string CameraRowKey(const CameraRecord& record);

// Discovery reply: appended unless a record with the same row key (MAC and
// IP address) is already listed (existing records are never updated), noting nAdapter,
// the row of the adapter it came in on (-1: not known). Returns whether it
// appended.
bool MergeDiscoveryReply(CRecordList<CameraRecord>& cameras, int nLength, const unsigned char* pFrame,
                         int nAdapter = -1);

// Access-point list: each entry that fits in the received bytes, in frame
// order, appended unless its MAC address is already listed. Returns how many
// it appended.
int MergeAccessPointList(CRecordList<AccessPointRecord>& accessPoints, int nLength, const unsigned char* pFrame);
