// What set, assign and apply share: the --report file, the discovery of the
// cameras a batch names, the checks, sending and verifying of the batch with
// its result lines, the secrets and name servers of a change, and the ARP
// probe of the addresses a batch gives.
#pragma once

#include "addressplan.h"
#include "arpprobe.h"
#include "clicontext.h"
#include "recordoutput.h"
#include "setbatch.h"

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

// Where a batch's results go: one record per camera on standard output, as
// the result lines of a table (the default) or in the --format asked, and
// the --report file, which holds the same records as CSV. Both come from
// PrintResults (setbatch.h), so they never differ. The report is checked for
// writing before anything is sent and written whatever way the command ends
// once it has results.
class CBatchOutput {
public:
    // Takes the format the dispatcher checked (context.format); false with
    // the message written when the report cannot be written or is the plan
    // itself.
    bool Check(CommandContext& context, const std::string& report, const std::string& plan);
    // A format other than the table's: standard output then holds the
    // records alone.
    bool IsData() const { return m_format != FORMAT_TABLE; }
    // A line a table shows among its results that is no camera's record (an
    // address passed over): on standard output in a table, a note of the
    // reporter's beside data.
    void Aside(CommandContext& context, const std::string& line) const;
    // The records on standard output (in a table only with bTableLines, as
    // some callers print lines of their own there), then the report. False
    // with the message written when the report could not be written.
    bool Finish(CommandContext& context, const std::vector<kestrova::cli::SetJob>& jobs, bool bTableLines = true) const;

private:
    OutputFormat m_format = FORMAT_TABLE;
    std::string m_report;
};

// The lines, the report and the exit code of a batch that a stop request
// ended before anything was sent.
int StoppedBeforeSending(CommandContext& context, std::vector<kestrova::cli::SetJob>* pJobs, const CBatchOutput& output);

// Discovers until every job's camera answered (or, with bFull, until the
// wait is over, so that every camera's address is known); false with the
// message written when the link failed.
bool FindJobCameras(CommandContext& context, int nWaitMs, bool bFull, std::vector<kestrova::cli::SetJob>* pJobs,
                    std::vector<CameraRecord>* pCameras);

// Checks the requests, sends them, verifies them and prints a record per
// camera; writes the report; the exit code by the one rule (or 130/143 when
// stopped).
// A camera whose own values cannot go back is refused (its line says what
// to give, in hint's words) and the others go on.
int SendJobs(CommandContext& context, std::vector<kestrova::cli::SetJob>* pJobs, bool bVerify, double timeoutS,
             const CBatchOutput& output, kestrova::cli::GiveHint hint);

// A plan that sends nothing: the requests checked, each camera's record (a
// request that breaks a rule is "refused" with the rule; in a table only
// with bTableLines), the report. Nothing is done either way, so never 3:
// done when every camera was found and may be sent, bad input when a value
// given breaks a rule, failed otherwise (a camera not found, or refused for
// its own values).
int ShowPlan(CommandContext& context, std::vector<kestrova::cli::SetJob>* pJobs, const CBatchOutput& output,
             bool bTableLines, kestrova::cli::GiveHint hint);

// --dns A[,B[,C]]: the camera's name servers become exactly these, the
// slots not given none (0.0.0.0). The rule's message, empty when taken.
std::string TakeNameServers(const std::string& text, NetworkChange* pChange);

// The PPPoE password from its file, the environment or the prompt; false
// with the message written when the file cannot be read, the password breaks
// a rule, or bRequired and no source gave one (switching to PPPoE without a
// password would leave the camera unable to dial).
// where: what needs it, for the message when there is no terminal to ask
// ("standard input, line 3"); empty for set.
bool TakePassword(CommandContext& context, const std::string& file, bool bRequired, NetworkChange* pChange,
                  const std::string& where = std::string());

// The adapter's own addresses (every one), which no camera may be given.
std::vector<uint32_t> OwnAddresses(const CommandContext& context);
// The addresses the discovered cameras hold.
std::vector<kestrova::cli::HeldAddress> HeldAddresses(const std::vector<CameraRecord>& cameras);

// Asks over ARP who holds the addresses, all at once. ARP_PROBE_DONE with
// the holders; a link that cannot carry ARP gives no holders and a warning
// (ARP_PROBE_UNSUPPORTED); a failed link is named (ARP_PROBE_LINK_FAILED).
kestrova::cli::ArpProbeStatus ProbeHolders(CommandContext& context, const std::vector<uint32_t>& addresses,
                                           kestrova::cli::ArpHolders* pHolders);

// "10.1.2.3 is held by 02:...:0a (it answers ARP)"
std::string HeldText(uint32_t address, const std::vector<uint64_t>& holders);
