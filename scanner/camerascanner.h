// The camera protocol engine: sends the four requests on the selected
// adapter, receives on the adapter list's worker thread, filters frames by
// length, frame type, opcode and phase, and merges replies into the camera
// and access-point lists.
#pragma once

#include "adapterlist.h"
#include "recordlist.h"
#include "records.h"
#include "scanlistener.h"
#include "scanmerge.h"

#include <atomic>

class CCameraScanner : public CAdapterList {
public:
    CCameraScanner();
    ~CCameraScanner() override;

    // Each request is true when its frame left the selected adapter; when it
    // did not, false with the system's reason in *pdwError (may be null). The
    // request's phase is entered either way.
    bool Discover(DWORD* pdwError = nullptr);
    bool ScanAccessPoints(DWORD* pdwError = nullptr);
    // The discovery request again after a set (PHASE_VERIFY): the answers
    // go to the listener's OnFrameReceived only and leave both lists as
    // the last search made them.
    bool DiscoverToVerify(DWORD* pdwError = nullptr);
    bool SetNetwork(const CameraRecord& record, DWORD* pdwError = nullptr);
    // nCamera names an element of m_cameras; pKey is a 65-byte zero-padded buffer.
    bool SetWireless(int nCamera, unsigned char networkType, const char* pszSsid, unsigned char encryption,
                     const char* pKey, DWORD* pdwError = nullptr);

    void ClearCameras();
    void ClearAccessPoints();
    bool IsAccessPointList() const;
    int GetPhase() const;

    // Worker thread: the receive filter and dispatcher, and the merge of a
    // discovery-phase reply.
    void OnFrame(int nLength, const unsigned char* pFrame);
    void ParseScanReply(int nLength, const unsigned char* pFrame);

    // The receive loop's callback; its context is the scanner.
    static bool ScanFrameCallback(void* pContext, int nLength, unsigned char* pFrame);

    CRecordList<CameraRecord> m_cameras;
    CRecordList<AccessPointRecord> m_accessPoints;

protected:
    void Run() override;

private:
    // Enters nPhase, then sends.
    bool Send(int nPhase, unsigned char* pFrame, int nLength, DWORD* pdwError);
    void TraceFrame(int nLength, const unsigned char* pFrame) const;

    std::atomic<int32_t> m_bAccessPointList;
    std::atomic<int32_t> m_nPhase;
};
