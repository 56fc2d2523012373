#include "camerascanner.h"

#include "cameraframes.h"
#include "rawio.h"
#include "scanpacket.h"
#include "trace.h"

#include <cstdio>
#include <cstring>

CCameraScanner::CCameraScanner() : m_bAccessPointList(0), m_nPhase(PHASE_IDLE) {}

CCameraScanner::~CCameraScanner()
{
    // The lists may only go once no worker can append to them: also a
    // worker that the stop gave up on must have left first.
    StopThread();
    WaitForAbandonedWorker();
    m_cameras.Clear();
    m_accessPoints.Clear();
}

void CCameraScanner::Run()
{
    // The adapter the worker was started on, whatever the selection has
    // become since: the user-interface thread may be changing it.
    int nAdapter = GetWorkerAdapter();
    if (nAdapter < 0 || static_cast<size_t>(nAdapter) >= m_entries.size())
        nAdapter = 0;
    m_receiveLoop.Run(m_entries[static_cast<size_t>(nAdapter)].pszDeviceName, ScanFrameCallback, this);
    m_nStopPending = 0;
}

bool CCameraScanner::ScanFrameCallback(void* pContext, int nLength, unsigned char* pFrame)
{
    static_cast<CCameraScanner*>(pContext)->OnFrame(nLength, pFrame);
    return true;
}

void CCameraScanner::OnFrame(int nLength, const unsigned char* pFrame)
{
    // Unrelated traffic leaves here after the length test and two byte
    // comparisons.
    if (!IsProtocolFrame(nLength, pFrame))
        return;

    TraceFrame(nLength, pFrame);

    IScanListener* pListener = m_pListener.load();
    if (pListener == nullptr)
        return;
    int nPhase = m_nPhase.load();
    // Replies the phase does not expect, and discovery replies from a group
    // or all-zero MAC (no camera), go no further.
    if (FilterReply(nPhase, nLength, pFrame) != REPLY_TAKEN)
        return;

    if (nPhase == PHASE_DISCOVERY) {
        ParseScanReply(nLength, pFrame);
        pListener->OnFrameReceived(nLength, pFrame);
        pListener->OnScanReply();
    } else if (nPhase == PHASE_VERIFY && FrameOpcode(nLength, pFrame) != OP_SET_REPLY) {
        // An answer to asking again after a set: judged by the listener,
        // never merged, so the list keeps showing what was found.
        pListener->OnFrameReceived(nLength, pFrame);
    } else {
        pListener->OnFrameReceived(nLength, pFrame);
        pListener->OnSetReply();
    }
}

void CCameraScanner::ParseScanReply(int nLength, const unsigned char* pFrame)
{
    if (FrameOpcode(nLength, pFrame) == OP_AP_LIST) {
        MergeAccessPointList(m_accessPoints, nLength, pFrame);
        m_bAccessPointList = 1;
    } else {
        m_bAccessPointList = 0;
        MergeDiscoveryReply(m_cameras, nLength, pFrame, GetWorkerAdapter());
    }
}

void CCameraScanner::TraceFrame(int nLength, const unsigned char* pFrame) const
{
    // "Read n: " and the bytes in hexadecimal, cut before any credentials,
    // written in pieces that each fit one trace line. Formatting a few
    // hundred bytes per frame is skipped when no one reads the trace.
    if (!KTraceEnabled())
        return;
    const int PIECE = 480;
    char szLine[PIECE + 16];
    int nTraceable = TraceableLength(nLength, pFrame);
    int nUsed = std::snprintf(szLine, sizeof(szLine), "Read %d: ", nLength);
    for (int i = 0; i < nTraceable; ++i) {
        if (nUsed > PIECE - 3) {
            KTrace("%s", szLine);
            nUsed = 0;
        }
        nUsed += std::snprintf(szLine + nUsed, sizeof(szLine) - static_cast<size_t>(nUsed), "%02X ", pFrame[i]);
    }
    KTrace("%s\n", szLine);
}

bool CCameraScanner::Send(int nPhase, unsigned char* pFrame, int nLength, DWORD* pdwError)
{
    // The phase changes before the frame leaves, so that the quickest answer
    // is already expected.
    m_nPhase = nPhase;
    return SendFrame(m_entries[GetSelection()].pszDeviceName, pFrame, nLength, pdwError);
}

bool CCameraScanner::Discover(DWORD* pdwError)
{
    CDiscoveryPacket packet;
    BuildDiscoveryRequest(packet);
    return Send(PHASE_DISCOVERY, packet.GetData(), packet.m_nLength, pdwError);
}

bool CCameraScanner::ScanAccessPoints(DWORD* pdwError)
{
    CDiscoveryPacket packet;
    BuildAccessPointScanRequest(packet);
    return Send(PHASE_DISCOVERY, packet.GetData(), packet.m_nLength, pdwError);
}

bool CCameraScanner::DiscoverToVerify(DWORD* pdwError)
{
    CDiscoveryPacket packet;
    BuildDiscoveryRequest(packet);
    return Send(PHASE_VERIFY, packet.GetData(), packet.m_nLength, pdwError);
}

bool CCameraScanner::SetNetwork(const CameraRecord& record, DWORD* pdwError)
{
    CNetworkPacket packet;
    BuildSetNetworkRequest(packet, record);
    return Send(PHASE_CONFIG, packet.GetData(), packet.m_nLength, pdwError);
}

bool CCameraScanner::SetWireless(int nCamera, unsigned char networkType, const char* pszSsid,
                                 unsigned char encryption, const char* pKey, DWORD* pdwError)
{
    CWlanPacket packet;
    CameraRecord camera;
    if (!m_cameras.GetAt(nCamera, &camera)) {
        // The list changed under the caller (emptied by a new discovery):
        // there is no camera to address.
        KTrace("SetWireless: no camera %d\n", nCamera);
        m_nPhase = PHASE_CONFIG;
        if (pdwError != nullptr)
            *pdwError = ERROR_NOT_FOUND;
        return false;
    }
    BuildSetWirelessRequest(packet, camera.mac, networkType, encryption, pszSsid, pKey);
    return Send(PHASE_CONFIG, packet.GetData(), packet.m_nLength, pdwError);
}

void CCameraScanner::ClearCameras()
{
    m_cameras.Clear();
}

void CCameraScanner::ClearAccessPoints()
{
    m_accessPoints.Clear();
}

bool CCameraScanner::IsAccessPointList() const
{
    return m_bAccessPointList.load() != 0;
}

int CCameraScanner::GetPhase() const
{
    return m_nPhase.load();
}
