/*
 * Turns one received Ethernet frame into the replies a segment of cameras would send. HandleFrame
 * sorts frames by type, sender and opcode: discovery and access-point requests are put to the
 * whole segment and pass through FinishBurst, while a set request concerns the one camera whose
 * MAC is the destination and yields a plain reply. The two paths meet in m_silentUntil: a network
 * set can start a restart there, and a restarting camera then drops out of bursts and refuses
 * further sets. Replies are only collected, in sending order; the caller sends them.
 */
#include "camerasimulator.h"

#include "arpframes.h"
#include "cameraframes.h"

#include <cstring>

// The segment is copied, so sets change this simulator's cameras and not the caller's.
// m_silentUntil gets one entry per camera, where 0 stands for no restart.
CCameraSimulator::CCameraSimulator(const SimSegment& segment, const SimBehaviour& behaviour)
    : m_segment(segment), m_behaviour(behaviour), m_nAppliedSets(0), m_clock(MonotonicMs),
      m_silentUntil(segment.cameras.size(), 0)
{
    // emplace keeps an existing entry, so if two cameras share a MAC address, requests reach the
    // one with the lower index.
    for (size_t i = 0; i < m_segment.cameras.size(); ++i)
        m_cameraIndex.emplace(MacKey(m_segment.cameras[i].record.mac), static_cast<int>(i));
}

int CCameraSimulator::FindCamera(const unsigned char* pMac) const
{
    auto it = m_cameraIndex.find(MacKey(pMac));
    return it == m_cameraIndex.end() ? -1 : it->second;
}

// Only the hosts in arpHosts answer here; the cameras' own IP addresses are not looked up.
void CCameraSimulator::AnswerArp(int nLength, const unsigned char* pFrame, FrameResult* pResult) const
{
    ArpMessage message;
    // Operation 1 is a request in ARP; replies seen on the wire end here.
    if (!ParseArp(nLength, pFrame, &message) || message.op != 1) {
        pResult->note = "address resolution, not a request";
        return;
    }
    for (const SimArpHost& host : m_behaviour.arpHosts) {
        // Its own requests come back on a shared segment.
        if (std::memcmp(host.mac, message.senderMac, 6) == 0)
            continue;
        // The loop goes on after a match: two hosts configured with the same address both answer,
        // as in a real address conflict.
        if (host.address == message.targetIp) {
            pResult->replies.push_back(BuildArpReply(host.mac, host.address, message.senderMac, message.senderIp));
            pResult->outcome = OUTCOME_ARP_ANSWERED;
        }
    }
    pResult->note = pResult->replies.empty() ? "address resolution for no played host" : "address resolution answered";
}

void CCameraSimulator::HandleFrame(int nLength, const unsigned char* pFrame, FrameResult* pResult)
{
    *pResult = FrameResult();
    // Comes before the sender check, so an ARP request sent from a camera's own MAC address is
    // still answered.
    if (IsArpFrame(nLength, pFrame)) {
        AnswerArp(nLength, pFrame, pResult);
        return;
    }
    // Must precede the reads of the sender at byte 6 and of the frame type at bytes 12 and 13.
    if (nLength < MIN_PROTOCOL_FRAME) {
        pResult->note = "too short";
        return;
    }
    // Our own replies come back on a shared segment; they are never requests.
    if (FindCamera(pFrame + 6) >= 0) {
        pResult->outcome = OUTCOME_OWN_FRAME;
        pResult->note = "from one of our cameras";
        return;
    }
    if (pFrame[12] != FRAME_TYPE_0 || pFrame[13] != FRAME_TYPE_1) {
        pResult->note = "not a protocol frame";
        return;
    }
    // The opcode is the byte at index OPCODE_OFFSET, so a frame of exactly that length is still
    // one byte short.
    if (nLength <= OPCODE_OFFSET) {
        pResult->note = "no opcode";
        return;
    }
    unsigned char op = pFrame[OPCODE_OFFSET];
    // Discovery and scan ignore the destination address; the two set handlers check it themselves
    // through AddressedCamera.
    if (op == OP_DISCOVER)
        AnswerDiscovery(pFrame + 6, pResult);
    else if (op == OP_SCAN_AP)
        AnswerAccessPointScan(pFrame + 6, pResult);
    else if (IsSetNetworkOpcode(op) || op == OP_INVALID_SET_NETWORK)
        ApplySetNetwork(nLength, pFrame, pResult);
    else if (op == OP_SET_WLAN)
        ApplySetWireless(nLength, pFrame, pResult);
    else
        pResult->note = "not a request";
}

// The end time is exclusive and needs no clearing: with a restart of 500 ms begun at 1000, the
// camera is silent at 1499 and answers at 1500.
bool CCameraSimulator::IsRestarting(int nCamera) const
{
    long long nUntil = m_silentUntil[static_cast<size_t>(nCamera)];
    return nUntil != 0 && m_clock() < nUntil;
}

// ARP replies, malformed frames and flood frames do not pass through here, so bDuplicates leaves
// them single.
void CCameraSimulator::AddReply(const Frame& frame, std::vector<Frame>* pFrames) const
{
    pFrames->push_back(frame);
    if (m_behaviour.bDuplicates)
        pFrames->push_back(frame);
}

// The order of the steps shapes the burst. With replies A and B, duplicates and malformed frames
// on, it becomes A A, the malformed frames, B B; the flood is mixed into that result last.
void CCameraSimulator::FinishBurst(BurstKind kind, const std::vector<Frame>& valid, const unsigned char* pRequester,
                                   FrameResult* pResult) const
{
    std::vector<Frame> frames;
    frames.reserve(valid.size() * 2 + 32);
    for (size_t i = 0; i < valid.size(); ++i) {
        AddReply(valid[i], &frames);
        // Malformed frames go right behind the first reply, so they arrive in
        // the middle of the burst.
        if (i == 0 && m_behaviour.bMalformed) {
            std::vector<Frame> malformed = BuildMalformedFrames(kind, &valid[0], pRequester);
            frames.insert(frames.end(), malformed.begin(), malformed.end());
        }
    }
    // When no camera answers, the malformed frames still go out, built without a valid reply as
    // their model.
    if (valid.empty() && m_behaviour.bMalformed)
        frames = BuildMalformedFrames(kind, nullptr, pRequester);
    if (m_behaviour.nFlood > 0)
        pResult->replies = InterleaveFlood(frames, m_behaviour.nFlood, pRequester);
    else
        pResult->replies.swap(frames);
}

void CCameraSimulator::AnswerDiscovery(const unsigned char* pRequester, FrameResult* pResult) const
{
    std::vector<Frame> valid;
    valid.reserve(m_segment.cameras.size());
    for (size_t i = 0; i < m_segment.cameras.size(); ++i) {
        if (!IsRestarting(static_cast<int>(i)))
            valid.push_back(BuildDiscoveryReply(m_segment.cameras[i], pRequester));
    }
    // Cameras that changed their address answer a second time, after everyone.
    for (size_t i = 0; i < m_segment.cameras.size(); ++i) {
        // A separate loop puts the second answers behind all first ones: cameras A and B, with B
        // changed, give A, B, then B with altIp.
        const SimCamera& camera = m_segment.cameras[i];
        if (camera.hasAltIp && !IsRestarting(static_cast<int>(i)))
            valid.push_back(BuildDiscoveryReply(camera, pRequester, camera.altIp));
    }
    // Set even when every camera is restarting and the burst is empty, so the outcome tells what
    // was asked, not that something was sent.
    pResult->outcome = OUTCOME_DISCOVERY;
    FinishBurst(BURST_DISCOVERY, valid, pRequester, pResult);
}

void CCameraSimulator::AnswerAccessPointScan(const unsigned char* pRequester, FrameResult* pResult) const
{
    std::vector<Frame> valid;
    for (size_t i = 0; i < m_segment.cameras.size(); ++i) {
        const SimCamera& camera = m_segment.cameras[i];
        // Cameras without wireless hardware stay silent instead of sending an empty list.
        if (camera.record.wifiCapability != 0 && !IsRestarting(static_cast<int>(i)))
            valid.push_back(BuildAccessPointList(m_segment, camera, pRequester));
    }
    pResult->outcome = OUTCOME_ACCESS_POINTS;
    FinishBurst(BURST_ACCESS_POINTS, valid, pRequester, pResult);
}

// Gatekeeper of both set handlers. They return at once on -1, so a refused request leaves the
// outcome at OUTCOME_IGNORED, sends no reply and changes no camera. The first failing check
// decides the note: a short request to a restarting camera is logged as short.
int CCameraSimulator::AddressedCamera(int nLength, const unsigned char* pFrame, int nMinLength,
                                      FrameResult* pResult) const
{
    int nCamera = FindCamera(pFrame);
    if (nCamera < 0) {
        pResult->note = "not addressed to one of our cameras";
        return -1;
    }
    // A cut request would wipe the fields it lacks; a camera does not guess.
    if (nLength < nMinLength) {
        pResult->note = "request shorter than " + std::to_string(nMinLength) + " bytes";
        return -1;
    }
    if (IsRestarting(nCamera)) {
        pResult->note = "camera restarting";
        return -1;
    }
    return nCamera;
}

void CCameraSimulator::ApplySetNetwork(int nLength, const unsigned char* pFrame, FrameResult* pResult)
{
    int nCamera = AddressedCamera(nLength, pFrame, SCAN_PACKET_SIZE, pResult);
    if (nCamera < 0)
        return;
    SimCamera& camera = m_segment.cameras[static_cast<size_t>(nCamera)];
    CameraRecord& r = camera.record;
    SetHandling handling = m_behaviour.quirks.HandlingOf(r.mac);
    if (handling == SET_IGNORED) {
        // Acknowledged, but nothing taken: only asking the camera again shows it.
        pResult->note = "set ignored (--ignore-sets)";
        // Returns before the counter, the outcome and the restart, so the result stays
        // OUTCOME_IGNORED although it carries a reply.
        AddReply(BuildSetReply(camera, pFrame + 6), &pResult->replies);
        return;
    }
    // The request is read into a copy of the record, so that only the fields chosen below reach
    // the camera itself.
    CameraRecord sent = r;
    ReadNetworkLayout(pFrame, &sent);
    // Source and target are paired by position; both arrays must list the fields in the same
    // order.
    const unsigned char* taken[] = {sent.ip, sent.netMask, sent.gateway, sent.dns1, sent.dns2, sent.dns3};
    unsigned char* addresses[] = {r.ip, r.netMask, r.gateway, r.dns1, r.dns2, r.dns3};
    for (int i = 0; i < 6; ++i)
        std::memcpy(addresses[i], taken[i], 4);
    // Under any other handling the ports, name and login keep their old values.
    if (handling == SET_FULL) {
        r.port1 = sent.port1;
        r.port2 = sent.port2;
        // The wireless capability describes hardware and is not taken over.
        std::memcpy(r.cameraName, sent.cameraName, sizeof(r.cameraName));
        std::memcpy(r.userName, sent.userName, sizeof(r.userName));
        std::memcpy(r.password, sent.password, sizeof(r.password));
    }

    const StatusMode* pMode = FindSetNetworkOpcode(pFrame[OPCODE_OFFSET]);
    if (pMode == nullptr) {
        // No interface/addressing pair: the fields are taken, the mode stays.
        pResult->note = "status kept";
    } else {
        r.currentStatus = static_cast<unsigned char>(pMode->status);
        pResult->note = "status " + std::to_string(r.currentStatus);
    }
    if (handling == SET_ADDRESSES_ONLY)
        pResult->note += ", addresses only (--partial-sets)";
    ++m_nAppliedSets;
    pResult->outcome = OUTCOME_SET_NETWORK;
    pResult->nCamera = nCamera;
    // Built after the record has changed, so the reply is made from the new state. It bypasses
    // FinishBurst: no malformed or flood frames accompany a set reply.
    AddReply(BuildSetReply(camera, pFrame + 6), &pResult->replies);
    // The reply goes out first; then the camera restarts and is silent.
    if (m_behaviour.quirks.nRestartMs > 0) {
        // Further sets are refused until this time, so they cannot prolong the restart.
        m_silentUntil[static_cast<size_t>(nCamera)] = m_clock() + m_behaviour.quirks.nRestartMs;
        pResult->note += ", restarting for " + std::to_string(m_behaviour.quirks.nRestartMs) + " ms";
    }
}

// The set quirks are not consulted here: a camera listed in --ignore-sets still takes wireless
// settings, and no restart follows.
void CCameraSimulator::ApplySetWireless(int nLength, const unsigned char* pFrame, FrameResult* pResult)
{
    int nCamera = AddressedCamera(nLength, pFrame, WLAN_PACKET_SIZE, pResult);
    if (nCamera < 0)
        return;
    SimCamera& camera = m_segment.cameras[static_cast<size_t>(nCamera)];
    WirelessRequest request;
    ReadSetWirelessRequest(pFrame, &request);
    camera.wlanType = request.networkType;
    camera.wlanEncryption = request.encryption;
    std::memcpy(camera.wlanSsid, request.ssid, sizeof(camera.wlanSsid));
    std::memcpy(camera.wlanKey, request.key, sizeof(camera.wlanKey));
    std::memset(request.key, 0, sizeof(request.key));
    ++m_nAppliedSets;
    pResult->outcome = OUTCOME_SET_WIRELESS;
    pResult->nCamera = nCamera;
    pResult->note = "wireless settings stored";
    AddReply(BuildSetReply(camera, pFrame + 6), &pResult->replies);
}
