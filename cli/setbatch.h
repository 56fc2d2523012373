// Sending set-network requests to a batch of cameras and checking that each
// took its new values: after the requests, discovery is repeated until every
// camera reports them or the time is up.
#pragma once

#include "camerasession.h"
#include "networkchange.h"
#include "progress.h"
#include "recordoutput.h"

#include <ostream>
#include <string>
#include <vector>

// The engine: its names stay out of the global namespace, which the
// commands, the console and the protocol share.
namespace kestrova::cli {

enum SetOutcome {
    SET_PLANNED,      // nothing sent yet (a dry run or a plan)
    SET_REFUSED,      // a dry run's request that breaks a rule (the detail says which)
    SET_NOT_FOUND,    // the camera did not answer the first discovery
    SET_NOT_SENT,     // never sent: a stop request or a failed link came first
    SET_SENT,         // sent, not checked
    SET_VERIFIED,     // the camera reports the new values
    SET_NOT_APPLIED,  // the camera still answers with other values at the end
    SET_NO_ANSWER,    // the camera was silent at the end (the detail says when it was last heard)
    SET_NOT_YET,      // sent; stopped before the camera reported the new values
    SET_LINK_FAILED,  // sent; the link failed before the outcome was known
};

// "planned", "refused", "not found", "not sent", "sent", "verified", "not applied",
// "no answer", "not yet answered", "unknown: the link failed"
const char* SetOutcomeText(SetOutcome outcome);

struct SetJob {
    unsigned char mac[6] = {0, 0, 0, 0, 0, 0};
    NetworkChange change;
    bool bFound = false;
    CameraRecord camera{};  // as discovered
    CameraRecord sent{};    // the request's record
    SetOutcome outcome = SET_PLANNED;
    std::string detail;     // the fields that differ, when last heard, or why not sent
    bool bReported = false; // the camera answered after the set:
    CameraRecord reported{};  // its last answer
};

// Fills camera, bFound and sent of every job from the discovered cameras
// (the first record of each MAC); jobs whose camera is missing become "not found".
void MatchJobs(const std::vector<CameraRecord>& cameras, std::vector<SetJob>* pJobs);

// How a refusal tells the user to give a value the camera's own cannot
// stand in for: by the command's options, by the plan's cells, or (assign,
// which sets addresses only) by set's options.
enum GiveHint { GIVE_OPTIONS, GIVE_PLAN_CELLS, GIVE_WITH_SET };

// What a camera's discovery reply did not carry whole, in words: "the
// name, the PPPoE user name and the PPPoE password were not received",
// "its name is 33 bytes long; the first 32 are shown"; empty for a whole
// reply.
std::vector<std::string> ReplyLacksNotes(uint32_t replyLacks);

// A value the user gave that breaks a rule for the camera of job nJob.
struct BrokenJob {
    size_t nJob = 0;
    std::string message;  // in the command line's words: the option or plan column it is about
};

// Checks every found job's request. What the user gave that breaks a rule
// (the shared rules, the addresses a camera can use, an address under DHCP
// or PPPoE, PPPoE without a user name) comes back: the batch is bad input
// and nothing may be sent. Values the user did not give are the camera's
// own and are sent back as they are, not judged as if typed; a job whose
// camera's own value cannot go back as it is (port 0, a mask that cannot
// judge a new address, fields its discovery reply did not carry, a 33-byte
// text) becomes SET_REFUSED with the reason and what to give as its detail,
// and the other jobs go on. Warnings (a gateway outside the address's
// subnet) go to *pWarnings.
std::vector<BrokenJob> CheckJobs(std::vector<SetJob>* pJobs, GiveHint hint,
                                 std::vector<std::string>* pWarnings = nullptr);

enum BatchEnd {
    BATCH_DONE,         // every request sent and, when asked, verified or timed out
    BATCH_LINK_FAILED,  // the link failed on the way (session's link LastError says why)
    BATCH_STOPPED,      // the stop request came
};

// Sends the found jobs' requests (not those refused) and, unless bVerify is false, verifies them
// within nTimeoutMs, asking again every nRoundMs. Every found job ends with
// an outcome, also when the link fails or the stop request comes.
BatchEnd RunJobs(CCameraSession& session, std::vector<SetJob>* pJobs, bool bVerify, int nTimeoutMs, int nRoundMs,
                 CProgress& progress);

// "02:4B:00:00:00:0A  10.1.2.3  verified" with the detail after a colon.
std::string ResultLine(const SetJob& job);
// The result lines: in a table, ResultLine's; in CSV, JSON or JSON Lines the
// fields mac, ip (where the camera was last heard: its answer after the set,
// else its discovery; empty for a camera not found), result
// (SetOutcomeText), detail and wanted_ip (the address the request carries),
// each text kept exactly (recordoutput.h). bTerminal: CSV is shown escaped.
void PrintResults(std::ostream& out, const std::vector<SetJob>& jobs, OutputFormat format, bool bTerminal = false);
// The --report file: the results as CSV with a header line.
void WriteReport(std::ostream& out, const std::vector<SetJob>& jobs);

// 0 when every job is verified (or sent without verification), 1 when none
// is, 3 when some are and some are not.
int JobsExitCode(const std::vector<SetJob>& jobs);

}  // namespace kestrova::cli
