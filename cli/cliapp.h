// The command line of kestrova-cli: its commands, flags and exit codes, over
// whatever link and terminal the environment supplies, so that the very same
// code runs natively, on Windows and in tests.
#pragma once

#include "clienvironment.h"

int RunCli(int argc, const char* const* argv, CliEnvironment& env);
