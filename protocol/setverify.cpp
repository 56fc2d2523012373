/*
 * Decides from discovery replies whether a camera took the request sent to it. The caller
 * announces each asking with NewRound and passes replies to Take, which runs CompareWithRequest
 * and stores the result. OutcomeAtDeadline then weighs the stored flags and round numbers. Once
 * applied, a verification is final: later replies change nothing.
 */
#include "setverify.h"

#include "cameraframes.h"
#include "fieldtext.h"
#include "recordtexts.h"
#include "statustable.h"

#include <cstring>

std::vector<FieldDifference> CompareWithRequest(const CameraRecord& reported, const CameraRecord& sent,
                                                const NetworkChange& change)
{
    std::vector<FieldDifference> fields;
    const bool bManual = sent.addressMode == ADDRESS_MANUAL;
    // With DHCP and only the first name server given, a different IP address adds nothing, but a
    // different first name server adds an entry.
    auto address = [&](SetField field, bool bGiven, const unsigned char* pGot, const unsigned char* pWanted) {
        if ((bManual || bGiven) && std::memcmp(pGot, pWanted, 4) != 0)
            fields.push_back({field, FormatIPv4(pGot), FormatIPv4(pWanted)});
    };
    address(SET_FIELD_IP, change.hasIp, reported.ip, sent.ip);
    address(SET_FIELD_NET_MASK, change.hasMask, reported.netMask, sent.netMask);
    address(SET_FIELD_GATEWAY, change.hasGateway, reported.gateway, sent.gateway);
    address(SET_FIELD_DNS1, change.hasDns[0], reported.dns1, sent.dns1);
    address(SET_FIELD_DNS2, change.hasDns[1], reported.dns2, sent.dns2);
    address(SET_FIELD_DNS3, change.hasDns[2], reported.dns3, sent.dns3);
    // strncmp ends at the first zero byte or at the field's size, so leftover bytes behind the
    // terminator do not count as a difference.
    if (std::strncmp(reported.cameraName, sent.cameraName, TEXT_FIELD_SIZE) != 0)
        fields.push_back({SET_FIELD_CAMERA_NAME, FieldText(reported.cameraName), FieldText(sent.cameraName)});
    if (reported.port1 != sent.port1)
        fields.push_back({SET_FIELD_PORT1, std::to_string(reported.port1), std::to_string(sent.port1)});
    if (reported.port2 != sent.port2)
        fields.push_back({SET_FIELD_PORT2, std::to_string(reported.port2), std::to_string(sent.port2)});
    if (sent.addressMode == ADDRESS_PPPOE && std::strncmp(reported.userName, sent.userName, TEXT_FIELD_SIZE) != 0)
        fields.push_back({SET_FIELD_PPPOE_USER, std::string(), std::string()});
    int wanted = StatusOfMode(sent.interfaceType, sent.addressMode);
    // A pair outside the status table yields 0, which no report could be held against, so the
    // status is then left out.
    if (wanted != 0 && reported.currentStatus != wanted) {
        // Only the status is swapped in this copy, so CameraCellText words both sides in the same
        // way.
        CameraRecord want = reported;
        want.currentStatus = static_cast<unsigned char>(wanted);
        fields.push_back({SET_FIELD_STATUS, CameraCellText(reported, 5), CameraCellText(want, 5)});
    }
    return fields;
}

CSetVerification::CSetVerification(const CameraRecord& sent, const NetworkChange& change)
    : m_sent(sent), m_change(change)
{
}

bool CSetVerification::Take(const CameraRecord& reply)
{
    if (m_bApplied || std::memcmp(reply.mac, m_sent.mac, sizeof(m_sent.mac)) != 0)
        return false;
    std::vector<FieldDifference> differences = CompareWithRequest(reply, m_sent, m_change);
    if (differences.empty()) {
        m_bApplied = true;
        m_bHeard = false;
        m_differences.clear();
        return true;
    }
    m_bHeard = true;
    // Kept so that OutcomeAtDeadline can tell a recent answer from an old one.
    m_nLastRound = m_nRound;
    m_differences = std::move(differences);
    return true;
}

VerifyOutcome CSetVerification::OutcomeAtDeadline() const
{
    if (m_bApplied)
        return VERIFY_APPLIED;
    // At round 5, an answer in round 4 or 5 means not applied, and one in round 3 means no answer.
    // m_bHeard is needed as well, because m_nLastRound starts at 0 and would look recent in rounds
    // 0 and 1.
    if (m_bHeard && m_nLastRound >= m_nRound - 1)
        return VERIFY_NOT_APPLIED;
    return VERIFY_NO_ANSWER;
}

bool IsSetAcknowledgement(int nLength, const unsigned char* pFrame, const unsigned char* pMac)
{
    // The frame and opcode tests run first, and the sender's address at offset 6 is read only when
    // both hold.
    return IsProtocolFrame(nLength, pFrame) && FrameOpcode(nLength, pFrame) == OP_SET_REPLY &&
           std::memcmp(pFrame + 6, pMac, 6) == 0;
}
