/*
 * Sends requests over the link and gathers the replies on the calling thread. The waiting loops go
 * through ReceiveSlice, which hands arriving frames to a local handler and returns soon enough for
 * the stop request and the deadline to be checked between slices. Discover sends one request and
 * then calls Collect repeatedly, keeping its row and MAC sets across the calls. Deadlines are
 * measured by the session's clock, so a caller must build them from Now().
 */
#include "camerasession.h"

#include "cameraframes.h"
#include "scanmerge.h"
#include "setverify.h"

#include <cstring>
#include <unordered_set>

namespace kestrova::cli {

Clock::time_point NowBy(const ClockSource& clock)
{
    return clock ? clock() : Clock::now();
}

// The cast drops part of a millisecond, so 0.9 ms left gives 0 although the deadline has not quite
// come.
int CCameraSession::MillisecondsLeft(Clock::time_point deadline) const
{
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
}

bool CCameraSession::ReceiveSlice(Clock::time_point deadline, const FrameHandler& handler)
{
    const int SLICE_MS = 200;
    // With 450 ms left, successive calls wait at most 200, 200 and 50 ms.
    int nLeft = MillisecondsLeft(deadline);
    return m_link.Receive(nLeft < SLICE_MS ? nLeft : SLICE_MS, handler);
}

bool CCameraSession::SendDiscovery()
{
    CDiscoveryPacket packet;
    BuildDiscoveryRequest(packet);
    return m_link.Send(packet.GetData(), packet.GetLength());
}

bool CCameraSession::Collect(Clock::time_point deadline, const std::function<bool(const CameraRecord&)>& onReply)
{
    bool bMore = true;
    // Should one receive deliver several frames, bMore makes the handler skip those after onReply
    // has returned false.
    FrameHandler handler = [&](int nLength, const unsigned char* pFrame) {
        if (!bMore || !IsProtocolFrame(nLength, pFrame) || !IsDiscoverReplyOpcode(FrameOpcode(nLength, pFrame)))
            return;
        // The window's filter: a group or all-zero MAC is no camera.
        if (FilterReply(PHASE_DISCOVERY, nLength, pFrame) == REPLY_FROM_GROUP_MAC) {
            ++m_nGroupReplies;
            return;
        }
        CameraRecord record;
        ParseDiscoveryReply(nLength, pFrame, &record);
        bMore = onReply(record);
    };
    // The receive comes before the tests, so even a deadline already past gets one look at the
    // link.
    do {
        if (!ReceiveSlice(deadline, handler))
            return false;
    } while (bMore && !Stopped() && Now() < deadline);
    return true;
}

bool CCameraSession::Discover(const DiscoverOptions& options, std::vector<CameraRecord>* pCameras)
{
    pCameras->clear();
    m_nGroupReplies = 0;
    if (!SendDiscovery())
        return false;
    Clock::time_point deadline = Now() + std::chrono::milliseconds(options.nWaitMs);
    std::unordered_set<std::string> heard;
    std::unordered_set<uint64_t> macs;
    // Sized for a large segment up front, so a burst does not rehash as it arrives.
    const size_t nRoom = options.nExpected > 0 ? static_cast<size_t>(options.nExpected) : 1024;
    heard.reserve(nRoom);
    if (options.pWanted != nullptr)
        macs.reserve(nRoom);
    pCameras->reserve(nRoom);
    Clock::time_point lastReply;
    size_t nWantedHeard = 0;
    bool bMore = true;
    auto onReply = [&](const CameraRecord& record) {
        // A repeat of a known row neither ends the search nor renews lastReply, so a camera that
        // keeps answering cannot stretch the quiet time.
        if (!heard.insert(CameraRowKey(record)).second)
            return true;
        pCameras->push_back(record);
        if (options.nQuietMs > 0)
            lastReply = Now();
        // Only a search for wanted cameras counts MACs (a camera at two addresses once).
        if (options.pWanted != nullptr && macs.insert(CameraMacKey(record.mac)).second &&
            options.pWanted->count(CameraMacKey(record.mac)) != 0)
            ++nWantedHeard;
        // With 3 MACs wanted, the third distinct one heard makes 3 == 3 and ends the search;
        // cameras outside the set stay in the list but are not counted here.
        bool bAllWanted = options.pWanted != nullptr && nWantedHeard == options.pWanted->size();
        // --expect counts what will be printed: a camera at two addresses is two rows.
        bMore = !bAllWanted && (options.nExpected <= 0 || pCameras->size() < static_cast<size_t>(options.nExpected));
        return bMore;
    };
    while (bMore && !Stopped() && Now() < deadline) {
        Clock::time_point until = deadline;
        if (options.nQuietMs > 0) {
            // Short receives, so that the quiet time is measured from the
            // newest camera and not from before the first one came.
            until = std::min(until, Now() + std::chrono::milliseconds(50));
            // lastReply holds no real time until the first camera is in the list.
            if (!pCameras->empty()) {
                Clock::time_point quietEnd = lastReply + std::chrono::milliseconds(options.nQuietMs);
                if (quietEnd <= Now())
                    break;
                // With nQuietMs 300 and the newest camera at 1000 ms, quietEnd is 1300; at 1270
                // the 50 ms step would reach 1320 and is cut to 1300.
                until = std::min(until, quietEnd);
            }
        }
        if (!Collect(until, onReply))
            return false;
    }
    return true;
}

bool CCameraSession::ScanAccessPoints(int nWaitMs, std::vector<AccessPointRecord>* pAccessPoints)
{
    CDiscoveryPacket packet;
    BuildAccessPointScanRequest(packet);
    if (!m_link.Send(packet.GetData(), packet.GetLength()))
        return false;
    CRecordList<AccessPointRecord> merged;
    FrameHandler handler = [&](int nLength, const unsigned char* pFrame) {
        if (IsProtocolFrame(nLength, pFrame) && FrameOpcode(nLength, pFrame) == OP_AP_LIST)
            MergeAccessPointList(merged, nLength, pFrame);
    };
    Clock::time_point deadline = Now() + std::chrono::milliseconds(nWaitMs);
    bool bLinkOk = true;
    // No reply ends this loop early: it listens until the deadline, a stop or a link failure, and
    // with nWaitMs 0 it still receives once.
    do {
        bLinkOk = ReceiveSlice(deadline, handler);
    } while (bLinkOk && !Stopped() && Now() < deadline);
    // Also after a failure: what was heard until then.
    merged.Snapshot(pAccessPoints);
    return bLinkOk;
}

// True says only that the link took the frame; the camera's own answer is waited for separately,
// in WaitForSetReply.
bool CCameraSession::SendSetNetwork(const CameraRecord& record)
{
    CNetworkPacket packet;
    BuildSetNetworkRequest(packet, record);
    return m_link.Send(packet.GetData(), packet.GetLength());
}

bool CCameraSession::SendSetWireless(const unsigned char* pMac, unsigned char networkType, unsigned char encryption,
                                     const char* pszSsid, const char* pKey)
{
    CWlanPacket packet;
    BuildSetWirelessRequest(packet, pMac, networkType, encryption, pszSsid, pKey);
    bool bSent = m_link.Send(packet.GetData(), packet.GetLength());
    // The frame held the key: it does not stay in memory longer than needed.
    std::memset(packet.GetData(), 0, static_cast<size_t>(packet.GetLength()));
    return bSent;
}

// False covers a time-out, a stop and a link failure alike. Unlike in Collect the tests come
// first, so a deadline already past returns false without a receive.
bool CCameraSession::WaitForSetReply(const unsigned char* pMac, Clock::time_point deadline)
{
    bool bAcknowledged = false;
    FrameHandler handler = [&](int nLength, const unsigned char* pFrame) {
        if (IsSetAcknowledgement(nLength, pFrame, pMac))
            bAcknowledged = true;
    };
    while (!bAcknowledged && !Stopped() && Now() < deadline) {
        if (!ReceiveSlice(deadline, handler))
            return false;
    }
    return bAcknowledged;
}

}  // namespace kestrova::cli
