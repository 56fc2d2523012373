// Whether a camera took a set request. After a set, the tools ask the
// cameras again; what a camera then reports is compared with what was sent,
// field by field, and the rounds of asking decide what its silence means.
// The window and the command line both verify through this, and each words
// the fields in its own terms.
#pragma once

#include "records.h"
#include "setnetwork.h"

#include <string>
#include <vector>

// The fields a discovery reply carries back, in the order they are compared.
enum SetField {
    SET_FIELD_IP,
    SET_FIELD_NET_MASK,
    SET_FIELD_GATEWAY,
    SET_FIELD_DNS1,
    SET_FIELD_DNS2,
    SET_FIELD_DNS3,
    SET_FIELD_CAMERA_NAME,
    SET_FIELD_PORT1,
    SET_FIELD_PORT2,
    SET_FIELD_PPPOE_USER,
    SET_FIELD_STATUS,
};

// One field whose reported value is not the one sent. The values are given
// as texts: addresses dotted, ports in decimal, the camera name as its bytes
// (a caller that shows it makes it safe to show), the status by its name.
// The PPPoE user name's values are left empty: the account is not repeated.
struct FieldDifference {
    SetField field;
    std::string reported;
    std::string wanted;
};

// Every field the camera reports back is compared: name, ports and mode
// always; address, mask, gateway and name servers with manual addressing,
// and under DHCP or PPPoE those the change gave (otherwise the network hands
// them out); under PPPoE the user name. The password is never compared.
// Empty when the camera reports every value sent.
std::vector<FieldDifference> CompareWithRequest(const CameraRecord& reported, const CameraRecord& sent,
                                                const NetworkChange& change);

// What became of one camera's set-network request at the end of verifying.
enum VerifyOutcome {
    VERIFY_PENDING,      // still being asked
    VERIFY_APPLIED,      // it reports every value sent
    VERIFY_NOT_APPLIED,  // it still answers, with other values
    VERIFY_NO_ANSWER,    // it was silent at the end (a restart that outlasts the wait, or gone)
};

// One camera's verification: the request sent, and what its answers to the
// rounds of discovery that follow said. A camera counts as still answering
// when it answered one of the last two rounds (the last may be cut short by
// the deadline, and a reply may come in the round after its request);
// counted in rounds, not in time, so a busy machine does not turn one into
// the other.
class CSetVerification {
public:
    CSetVerification() = default;
    CSetVerification(const CameraRecord& sent, const NetworkChange& change);

    const unsigned char* Mac() const { return m_sent.mac; }
    // Discovery was asked again.
    void NewRound() { ++m_nRound; }
    int Round() const { return m_nRound; }
    // A discovery reply, parsed. False when it is another camera's (or the
    // outcome is already known); then nothing changes.
    bool Take(const CameraRecord& reply);

    bool IsApplied() const { return m_bApplied; }
    // Answered at least once with other values (and not applied since).
    bool IsHeard() const { return m_bHeard; }
    // The fields that differed at its last answer.
    const std::vector<FieldDifference>& Differences() const { return m_differences; }
    // The outcome now, the time being up: applied, not applied, no answer.
    VerifyOutcome OutcomeAtDeadline() const;

private:
    CameraRecord m_sent{};
    NetworkChange m_change;
    int m_nRound = 0;
    int m_nLastRound = 0;  // the round it last answered with other values
    bool m_bHeard = false;
    bool m_bApplied = false;
    std::vector<FieldDifference> m_differences;
};

// A camera's acknowledgement of a set request: a set reply whose sender is
// pMac. Discovery replies carry no wireless settings, so this is all that
// can be checked of a set-wireless request.
bool IsSetAcknowledgement(int nLength, const unsigned char* pFrame, const unsigned char* pMac);
