// Sending set-network requests to a batch of cameras and checking that each
// took its new values: after the requests, discovery is repeated until every
// camera reports them or the time is up.
#pragma once

#include "camerasession.h"
#include "networkchange.h"
#include "progress.h"

#include <ostream>
#include <string>
#include <vector>

enum SetOutcome {
    SET_PLANNED,      // nothing sent yet (a dry run or a plan)
    SET_NOT_FOUND,    // the camera did not answer the first discovery
    SET_SEND_FAILED,  // the link refused the frame
    SET_SENT,         // sent, not checked
    SET_VERIFIED,     // the camera reports the new values
    SET_NOT_APPLIED,  // the camera answers with other values
    SET_NO_ANSWER,    // the camera stayed silent after the request
};

// "planned", "not found", "send failed", "sent", "verified", "not applied", "no answer"
const char* SetOutcomeText(SetOutcome outcome);

struct SetJob {
    unsigned char mac[6] = {0, 0, 0, 0, 0, 0};
    NetworkChange change;
    bool bFound = false;
    CameraRecord camera{};  // as discovered
    CameraRecord sent{};    // the request's record
    SetOutcome outcome = SET_PLANNED;
    std::string detail;     // the fields that differ, for "not applied"
};

// Fills camera, bFound and sent of every job from the discovered cameras
// (the first record of each MAC); jobs whose camera is missing become "not found".
void MatchJobs(const std::vector<CameraRecord>& cameras, const unsigned char nameServer[4], std::vector<SetJob>* pJobs);

// Every message of the shared rules that a found job's request breaks, as
// "MAC: message"; empty when all may be sent.
std::vector<std::string> CheckJobs(const std::vector<SetJob>& jobs);

// Sends the found jobs' requests and, unless bVerify is false, verifies them
// within nTimeoutMs, asking again every nRoundMs. False when the link failed.
bool RunJobs(CCameraSession& session, std::vector<SetJob>* pJobs, bool bVerify, int nTimeoutMs, int nRoundMs,
             CProgress& progress);

// "02:4b:00:00:00:0a  10.1.2.3  verified" with the detail after a colon.
std::string ResultLine(const SetJob& job);
// CSV: mac,ip,result,detail with a header line.
void WriteReport(std::ostream& out, const std::vector<SetJob>& jobs);

// 0 when every job is verified (or sent without verification), 1 when no
// job's camera was found, 3 otherwise.
int JobsExitCode(const std::vector<SetJob>& jobs);
