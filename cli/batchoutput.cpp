/*
 * Settles the result format and tries the report path before a batch, then writes the records out
 * after it. Check stores both choices in the members that Finish reads, so it has to run first.
 */
#include "batchoutput.h"

#include <cstdio>
#include <filesystem>
#include <fstream>

bool CBatchOutput::Check(CommandContext& context, const std::string& format, const std::string& report,
                         const std::string& plan)
{
    if (!ParseOutputFormat(format, &m_format)) {
        context.Error("--format must be table, csv, json or jsonl");
        return false;
    }
    m_report = report;
    if (report.empty())
        return true;
    std::error_code error;
    // The text comparison misses a second spelling such as ./plan.csv for plan.csv, which
    // equivalent catches; a report that does not exist yet counts as different.
    if (!plan.empty() && (report == plan || std::filesystem::equivalent(report, plan, error))) {
        context.Error("--report: " + report + " is the plan itself; name another file");
        return false;
    }
    // Asked before the trial open, which itself creates a missing file.
    bool bExisted = std::filesystem::exists(report, error);
    {
        // Appending creates the file without touching an earlier report.
        std::ofstream probe(report, std::ios::binary | std::ios::app);
        if (!probe) {
            context.Error("--report: " + report + ": cannot be written; nothing was sent");
            return false;
        }
    }
    if (!bExisted)
        std::remove(report.c_str());
    return true;
}

bool CBatchOutput::Finish(CommandContext& context, const std::vector<SetJob>& jobs, bool bTableLines) const
{
    if (IsData() || bTableLines) {
        PrintResults(context.out, jobs, m_format, context.env.bOutTerminal);
        context.out.flush();
    }
    if (m_report.empty())
        return true;
    std::ofstream report(m_report, std::ios::binary | std::ios::trunc);
    WriteReport(report, jobs);
    // Buffered data may fail only when it is written out, so the flush comes before the stream's
    // state is tested.
    report.flush();
    if (!report) {
        context.Error(m_report + ": cannot write the report");
        return false;
    }
    return true;
}
