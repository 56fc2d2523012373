/*
 * Settles the width that output is fitted to and words the note on what the fitting cost.
 * OutputTableFit sets the width before the table is written; TellTableFit then reads the dropped
 * columns and cut cells from the same TableFit, so it must come after the writing.
 */
#include "outputwidth.h"

#include <string>

namespace {

const size_t DEFAULT_COLUMNS = 80;

// COLUMNS as a width: digits only, and a width a terminal can have.
size_t ColumnsVariable(const CliEnvironment& env)
{
    if (!env.getEnv)
        return 0;
    bool bSet = false;
    std::string value = env.getEnv("COLUMNS", &bSet);
    // These tests keep std::stoul from throwing: it gets one to five digits, never an overflowing
    // number. 99999 passes here and is refused by the limit below.
    if (!bSet || value.empty() || value.size() > 5 || value.find_first_not_of("0123456789") != std::string::npos)
        return 0;
    size_t nColumns = std::stoul(value);
    return nColumns <= 10000 ? nColumns : 0;
}

}  // namespace

size_t OutputColumns(const CliEnvironment& env)
{
    if (!env.bOutTerminal)
        return 0;
    size_t nColumns = ColumnsVariable(env);
    // COLUMNS unset, malformed or 0 falls through to the terminal's own width.
    if (nColumns > 0)
        return nColumns;
    return env.nOutColumns > 0 ? static_cast<size_t>(env.nOutColumns) : DEFAULT_COLUMNS;
}

TableFit OutputTableFit(const CliEnvironment& env, OutputFormat format, bool bWide)
{
    TableFit fit;
    if (format == FORMAT_TABLE && !bWide)
        fit.nColumns = OutputColumns(env);
    return fit;
}

void TellTableFit(const CReporter& report, const TableFit& fit)
{
    if (fit.dropped.empty() && fit.nCutCells == 0)
        return;
    std::string what;
    if (!fit.dropped.empty()) {
        what = fit.dropped.size() == 1 ? "the column " : "the columns ";
        for (size_t i = 0; i < fit.dropped.size(); ++i) {
            // Three dropped columns read "a, b and c", two read "a and b".
            if (i > 0)
                what += i + 1 == fit.dropped.size() ? " and " : ", ";
            what += fit.dropped[i];
        }
        what += fit.dropped.size() == 1 ? " is left out" : " are left out";
    }
    if (fit.nCutCells > 0) {
        if (!what.empty())
            what += " and ";
        what += std::to_string(fit.nCutCells) + (fit.nCutCells == 1 ? " cell is cut" : " cells are cut") +
                " (ending in \"...\")";
    }
    report.Count("note: to fit " + std::to_string(fit.nColumns) + " columns, " + what + "; --wide shows the whole table");
}
