// The few things the program needs from the terminal and the process:
// whether standard error is a terminal, a prompt without echo, and a stop
// request from Ctrl+C. One file per platform implements them.
#pragma once

#include <string>

bool IsStderrTerminal();
bool IsStdoutTerminal();
bool IsStdinTerminal();
// Reads one line from the terminal with echo off; false when there is none.
bool PromptHidden(const char* pszPrompt, std::string* pLine);
// Ctrl+C (and SIGTERM natively) from now on set the stop request instead of
// ending the process.
void InstallStopHandler();
bool StopRequested();
