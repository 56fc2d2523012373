/*
 * Takes a batch of camera changes from user input to exit code. Input text becomes NetworkChange
 * fields, one discovery ties each job to its camera, and then the jobs are either sent and
 * verified or only shown as a plan. The job vector is the shared state: each step writes outcomes
 * and details into it, and the result output and exit code are read from it. CBatchOutput::Check
 * has to run before Finish, since it stores the format and report path Finish uses, and
 * FindJobCameras before SendJobs or ShowPlan, since CheckJobs judges found jobs.
 */
#include "setcommon.h"

#include "adapterinfo.h"
#include "recordtexts.h"
#include "settingsrules.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

// The engine's names this file uses.
using kestrova::cli::CameraMacKey;
using kestrova::cli::DiscoverOptions;
using kestrova::cli::SetJob;
using kestrova::cli::MatchJobs;
using kestrova::cli::CheckJobs;
using kestrova::cli::BrokenJob;
using kestrova::cli::GiveHint;
using kestrova::cli::BatchEnd;
using kestrova::cli::RunJobs;
using kestrova::cli::ResultLine;
using kestrova::cli::WriteReport;
using kestrova::cli::JobsExitCode;
using kestrova::cli::SET_REFUSED;
using kestrova::cli::SET_NOT_SENT;
using kestrova::cli::BATCH_LINK_FAILED;
using kestrova::cli::BATCH_STOPPED;
using kestrova::cli::AddressText;
using kestrova::cli::CheckNameServer;
using kestrova::cli::HeldAddress;
using kestrova::cli::ArpHolders;
using kestrova::cli::ArpProbeStatus;
using kestrova::cli::ARP_PROBE_UNSUPPORTED;
using kestrova::cli::ARP_PROBE_LINK_FAILED;
using kestrova::cli::ProbeAddresses;
using kestrova::cli::MacKeysText;

namespace {

// Converts seconds to whole milliseconds, dropping any fraction: 0.25 gives 250.
int Millis(double seconds)
{
    // Zero and negative times both become 0.
    if (seconds <= 0)
        return 0;
    // The cap of 86400 s is applied before the multiplication, so the result is at most 86400000
    // and fits an int; 90000 s also gives 86400000.
    return seconds > 86400 ? 86400000 : static_cast<int>(seconds * 1000);
}

}  // namespace

// Proves the report can be written while nothing has been sent yet, because a failure found
// afterwards would lose the record of changes already made. With no report path there is nothing
// to test and only the format is kept.
bool CBatchOutput::Check(CommandContext& context, const std::string& report, const std::string& plan)
{
    m_format = context.format;
    m_report = report;
    if (report.empty())
        return true;
    std::error_code error;
    // The text comparison catches identical spellings; equivalent() catches two spellings or links
    // that lead to one file. The error_code overload makes a report that does not exist yet count
    // as different instead of throwing.
    if (!plan.empty() && (report == plan || std::filesystem::equivalent(report, plan, error))) {
        context.Error("--report: " + report + " is the plan itself; name another file");
        return false;
    }
    // Remembered before the probe, which creates a missing file and would make this answer always
    // true.
    bool bExisted = std::filesystem::exists(report, error);
    {
        // Appending creates the file without touching an earlier report.
        errno = 0;
        // The inner block closes the probe before the removal below; some platforms refuse to
        // delete an open file.
        std::ofstream probe(report, std::ios::binary | std::ios::app);
        if (!probe) {
            int nError = errno;
            context.Error("--report: " + report + ": cannot be written" +
                          (nError != 0 ? std::string(" (") + std::strerror(nError) + ")" : std::string()) +
                          "; nothing was sent");
            return false;
        }
    }
    // Only a file the probe itself created is removed, so an earlier report survives until Finish
    // truncates it.
    if (!bExisted)
        std::remove(report.c_str());
    return true;
}

// When the results are data, side remarks go to context.report, so that context.out holds nothing
// a parser would trip over.
void CBatchOutput::Aside(CommandContext& context, const std::string& line) const
{
    if (IsData())
        context.report.Note(line);
    else
        context.out << line << "\n";
}

// Prints the results before writing the report, so the outcomes are visible even if the file
// fails. A table is printed only when bTableLines asks for it. Returns false only for a failed
// report.
bool CBatchOutput::Finish(CommandContext& context, const std::vector<SetJob>& jobs, bool bTableLines) const
{
    if (IsData() || bTableLines) {
        PrintResults(context.out, jobs, m_format, context.env.bOutTerminal);
        context.out.flush();
    }
    if (m_report.empty())
        return true;
    errno = 0;
    std::ofstream report(m_report, std::ios::binary | std::ios::trunc);
    if (report) {
        WriteReport(report, jobs);
        // Closing flushes the buffer, so a write error such as a full disk shows up in the stream
        // state tested next. A failed open sets the same state.
        report.close();
    }
    if (!report) {
        int error = errno;
        context.Error("--report: " + m_report + ": cannot write the report" +
                      (error != 0 ? std::string(" (") + std::strerror(error) + ")" : std::string()));
        return false;
    }
    return true;
}

// Gives every job the same outcome, replacing any earlier one, and still produces the usual
// results. The stop code is returned whether or not the report could be written.
int StoppedBeforeSending(CommandContext& context, std::vector<SetJob>* pJobs, const CBatchOutput& output)
{
    for (SetJob& job : *pJobs) {
        job.outcome = SET_NOT_SENT;
        job.detail = "stopped before it was sent";
    }
    output.Finish(context, *pJobs);
    return context.StopCode();
}

bool FindJobCameras(CommandContext& context, int nWaitMs, bool bFull, std::vector<SetJob>* pJobs,
                    std::vector<CameraRecord>* pCameras)
{
    // A set, so jobs that name the same MAC add one entry. It must outlive the Discover call,
    // which receives its address.
    std::unordered_set<uint64_t> wanted;
    for (const SetJob& job : *pJobs)
        wanted.insert(CameraMacKey(job.mac));
    DiscoverOptions discover;
    discover.nWaitMs = nWaitMs;
    discover.pWanted = bFull ? nullptr : &wanted;
    if (!context.session->Discover(discover, pCameras)) {
        context.LinkFailed();
        return false;
    }
    MatchJobs(*pCameras, pJobs);
    return true;
}

// Any broken value stops the whole batch before RunJobs, without results or a report. Otherwise
// the run's end decides the code: a stop comes first, then a missing report, then the jobs' own
// outcomes.
int SendJobs(CommandContext& context, std::vector<SetJob>* pJobs, bool bVerify, double timeoutS,
             const CBatchOutput& output, GiveHint hint)
{
    if (context.Stopped())
        return StoppedBeforeSending(context, pJobs, output);
    std::vector<std::string> warnings;
    std::vector<BrokenJob> broken = CheckJobs(pJobs, hint, &warnings);
    if (!broken.empty()) {
        for (const BrokenJob& b : broken)
            context.Error(FormatMacColons((*pJobs)[b.nJob].mac) + ": " + b.message);
        context.Error("nothing was sent");
        return EXIT_USAGE;
    }
    for (const std::string& warning : warnings)
        context.Warning(warning);
    BatchEnd end;
    {
        // The block ends the progress object's life before Finish prints the results.
        CProgress progress(context.report);
        end = RunJobs(*context.session, pJobs, bVerify, Millis(timeoutS), context.env.nVerifyRoundMs, progress);
    }
    bool bReported = output.Finish(context, *pJobs);
    // No return here: a failed link is reported, and the exit code still comes from the jobs, some
    // of which may have been verified before the failure.
    if (end == BATCH_LINK_FAILED)
        context.LinkFailed();
    if (end == BATCH_STOPPED)
        return context.StopCode();
    int status = JobsExitCode(*pJobs);
    // The report the user asked for is missing: a script that reads it must
    // not take the run for a success, whatever the cameras did.
    return bReported ? status : EXIT_FAILED;
}

// Sends nothing. Unlike SendJobs, it turns broken values into refused jobs, so the results show
// every job with its reason rather than stopping at the errors.
int ShowPlan(CommandContext& context, std::vector<SetJob>* pJobs, const CBatchOutput& output, bool bTableLines,
             GiveHint hint)
{
    std::vector<std::string> warnings;
    std::vector<BrokenJob> broken = CheckJobs(pJobs, hint, &warnings);
    for (const BrokenJob& b : broken) {
        SetJob& job = (*pJobs)[b.nJob];
        job.outcome = SET_REFUSED;
        job.detail = b.message;
    }
    for (const std::string& warning : warnings)
        context.Warning(warning);
    output.Finish(context, *pJobs, bTableLines);
    if (!broken.empty())
        return EXIT_USAGE;
    // With no broken values, a job can still be refused by CheckJobs over the camera's own values,
    // or be missing its camera; either gives EXIT_FAILED. An empty job list gives EXIT_DONE.
    bool bAll = std::all_of(pJobs->begin(), pJobs->end(),
                            [](const SetJob& j) { return j.bFound && j.outcome != SET_REFUSED; });
    return bAll ? EXIT_DONE : EXIT_FAILED;
}

// Returns an empty string on success, else the error text. After an error pChange may be partly
// filled and should not be used.
std::string TakeNameServers(const std::string& text, NetworkChange* pChange)
{
    std::vector<std::string> items;
    std::stringstream in(text);
    std::string item;
    while (std::getline(in, item, ','))
        items.push_back(item);
    // getline yields no item after a final comma, so "a,b," would pass as two without the last
    // test. The empty() test comes first because back() needs a non-empty string.
    if (items.empty() || items.size() > 3 || text.back() == ',')
        return "--dns takes one to three name servers, comma-separated";
    for (size_t i = 0; i < 3; ++i) {
        // All three slots are marked as given, so the list replaces the camera's servers as a
        // whole: with two items, slot 2 is sent as zeros instead of keeping its old server.
        pChange->hasDns[i] = true;
        std::memset(pChange->dns[i], 0, 4);
        if (i >= items.size())
            continue;
        FieldProblem problem = TakeAddress(SettingField::NAME_SERVER, items[i], pChange->dns[i]);
        if (problem.empty())
            problem = CheckNameServer(AddressValue(pChange->dns[i]), false);
        if (!problem.empty())
            return Worded(problem, Words::OPTIONS);
    }
    return std::string();
}

// True means go on, with hasPassword set only if one was given. False means either an error
// already reported or a stop at the prompt, which prints nothing here; the caller tells them apart
// with context.Stopped().
bool TakePassword(CommandContext& context, const std::string& file, bool bRequired, NetworkChange* pChange,
                  const std::string& where)
{
    std::string password, error;
    SecretOutcome outcome = GetSecret(context.env, file, "KESTROVA_PPPOE_PASSWORD", "PPPoE password: ", &password, &error);
    if (outcome == SECRET_REFUSED) {
        context.Error(error);
        return false;
    }
    if (outcome != SECRET_GIVEN) {
        // Ctrl+C at the prompt: the command ends as stopped, not refused.
        if (context.Stopped())
            return false;
        if (bRequired && outcome == SECRET_NOT_TYPED) {
            context.Error("no PPPoE password was typed (the prompt ended); nothing was sent");
            return false;
        }
        if (bRequired) {
            context.Error("PPPoE needs a password" + (where.empty() ? std::string() : " (" + where + ")") +
                          " and there is no terminal to ask for it: give --pppoe-password-file FILE (its first "
                          "line) or set KESTROVA_PPPOE_PASSWORD; nothing was sent");
            return false;
        }
        return true;  // none given: the camera's own goes back
    }
    // Emptiness is refused here only when a password is required; otherwise TakeText judges the
    // empty text like any other.
    if (bRequired && password.empty())
        error = "PPPoE needs a password; the one given is empty; nothing was sent";
    else
        error = context.Worded(TakeText(SettingField::PASSWORD, password, MAX_TEXT_CHARS, &pChange->password));
    std::fill(password.begin(), password.end(), '\0');
    if (!error.empty()) {
        context.Error(error);
        return false;
    }
    pChange->hasPassword = true;
    return true;
}

std::vector<uint32_t> OwnAddresses(const CommandContext& context)
{
    return AdapterAddressValues(context.adapter);
}

// Keeps one entry per record in the same order, so a camera listed twice appears twice.
std::vector<HeldAddress> HeldAddresses(const std::vector<CameraRecord>& cameras)
{
    std::vector<HeldAddress> held;
    held.reserve(cameras.size());
    for (const CameraRecord& camera : cameras) {
        HeldAddress h;
        h.macKey = CameraMacKey(camera.mac);
        h.address = AddressValue(camera.ip);
        held.push_back(h);
    }
    return held;
}

// An adapter that cannot send ARP brings only a warning, and a failed link is reported here. The
// status goes back in either case, so the caller decides whether to continue. The stop check is
// passed as a callback so that the probe can consult it while it runs.
ArpProbeStatus ProbeHolders(CommandContext& context, const std::vector<uint32_t>& addresses, ArpHolders* pHolders)
{
    ArpProbeStatus status = ProbeAddresses(*context.link, context.adapter.mac, addresses, context.env.arpProbe,
                                           [&context]() { return context.Stopped(); }, pHolders);
    if (status == ARP_PROBE_UNSUPPORTED)
        context.report.Warning(context.adapter.name + " cannot send ARP; the new addresses were not probed");
    else if (status == ARP_PROBE_LINK_FAILED)
        context.LinkFailed();
    return status;
}

// Takes a list because more than one device can answer ARP for the same address.
std::string HeldText(uint32_t address, const std::vector<uint64_t>& holders)
{
    return AddressText(address) + " is held by " + MacKeysText(holders) + " (it answers ARP)";
}

