// How wide the program's output may be on a terminal: tables are fitted to
// it and the help is wrapped to it. Output to a pipe or a file is never
// fitted: scripts and manuals get every column and line whole, as ever.
#pragma once

#include "clienvironment.h"
#include "recordoutput.h"
#include "reporter.h"

#include <cstddef>

// 0 when standard output is no terminal; else the width COLUMNS gives (as
// in most programs, it overrides the terminal's own), else the terminal's
// own width, else 80.
size_t OutputColumns(const CliEnvironment& env);

// The fit of a table written in format: the terminal's width for an
// aligned table without --wide (bWide), else none (every column whole).
TableFit OutputTableFit(const CliEnvironment& env, OutputFormat format, bool bWide);

// Says on standard error what fitting the table left out or cut, so that
// a missing column or a cut name is never taken for the whole; nothing when
// it did neither, or with -q (a hint, as the counts are).
void TellTableFit(const CReporter& report, const TableFit& fit);
