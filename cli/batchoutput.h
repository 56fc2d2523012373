// Where the results of set, assign and apply go: one record per camera on
// standard output, as the result lines of a table (the default) or in the
// --format asked, and the --report file, which holds the same records as
// CSV. Both come from PrintResults (setbatch.h), so they never differ.
#pragma once

#include "clicontext.h"
#include "recordoutput.h"
#include "setbatch.h"

#include <ostream>
#include <string>
#include <vector>

class CBatchOutput {
public:
    // Takes the format and the report's path before anything is sent;
    // false with the message written when the format is unknown or the
    // report cannot be written or is the plan itself.
    bool Check(CommandContext& context, const std::string& format, const std::string& report,
               const std::string& plan);
    // A format other than the table's: standard output then holds the
    // records alone.
    bool IsData() const { return m_format != FORMAT_TABLE; }
    // Lines a table shows among its results that are no camera's record
    // (an address passed over): standard output for the table, standard
    // error beside data.
    std::ostream& Aside(CommandContext& context) const { return IsData() ? context.err : context.out; }
    // The records on standard output (in a table only with bTableLines:
    // some callers print lines of their own there) and the report. False
    // with the message written when the report could not be written.
    bool Finish(CommandContext& context, const std::vector<SetJob>& jobs, bool bTableLines = true) const;

private:
    OutputFormat m_format = FORMAT_TABLE;
    std::string m_report;
};
