// Times on the command line: a bare number in the option's own unit (--wait
// in milliseconds, --timeout in seconds), or a number with its unit, the
// same forms for every time option: 500ms, 3s, 1.5s, 2m, 1h.
#pragma once

#include <CLI/CLI.hpp>

#include <string>

// The time in units of unitSeconds (0.001 for milliseconds, 1 for
// seconds); false when the text is not a time.
bool ParseDuration(const std::string& text, double unitSeconds, double* pValue);

// Checks a time option and hands it on as a plain number in the option's
// unit, rounded to whole units when bWhole. The message names the forms
// and the bounds, never the value typed.
CLI::Validator DurationOption(double unitSeconds, bool bWhole, double minimum, double maximum);
