// The few things the program needs from the terminal and the process:
// whether standard error is a terminal, a prompt without echo, and a stop
// request from Ctrl+C. One file per platform implements them.
#pragma once

#include <string>

bool IsStderrTerminal();
bool IsStdoutTerminal();
// The width of the terminal standard output is, in columns; 0 when it is
// no terminal or does not say.
int StdoutColumns();
// Standard output is systemd's journal (JOURNAL_STREAM names it): lines may
// then carry their priority as a "<N>" prefix.
bool IsStdoutJournal();
// A prompt asks on the terminal itself (/dev/tty, the console's CONIN$ and
// CONOUT$), never on standard input or output: a plan may come in on
// standard input and records go out on standard output.
enum PromptOutcome {
    PROMPT_READ,         // a line was typed (it may be empty)
    PROMPT_ENDED,        // end of input (Ctrl+D, Ctrl+Z) or a stop at the prompt: nothing typed
    PROMPT_NO_TERMINAL,  // no terminal to ask on (a service, cron, a pipe from ssh without -t)
};
// Reads one line on the terminal with echo off; the line never appears.
PromptOutcome PromptHidden(const char* pszPrompt, std::string* pLine);
// Ctrl+C (and SIGTERM natively) from now on set the stop request instead of
// ending the process.
void InstallStopHandler();
bool StopRequested();
// The exit code a stop request ends a command with: 130 for Ctrl+C (SIGINT),
// 143 for SIGTERM (and for closing the console on Windows); 0 without one.
int StopExitCode();
// Once a command has written everything after a stop request: natively the
// signal's default action is restored and the signal raised again, so the
// caller sees a death by that signal (a shell's loop stops, $? is 130 or
// 143); on Windows nothing happens and the exit code tells.
void EndByStopSignal();
// True once standard output is a pipe whose reader has gone away, so that a
// program waiting for news (watch | head -n 2) ends without another write.
bool OutputClosed();
