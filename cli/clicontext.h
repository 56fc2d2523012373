// What every command shares: the environment, the reporter, the format
// asked, the chosen adapter and link (opened by the dispatcher for the
// commands whose table entry asks for it), and the secrets that never come
// from the command line.
#pragma once

#include "camerasession.h"
#include "clienvironment.h"
#include "optionwords.h"
#include "recordoutput.h"
#include "reporter.h"

#include <memory>
#include <string>

struct CommandContext {
    CliEnvironment& env;
    std::ostream& out;
    // Every message to standard error goes through it.
    CReporter report;
    // --format, checked by the dispatcher (the table's FormatWords).
    OutputFormat format = FORMAT_TABLE;
    AdapterInfo adapter;
    std::unique_ptr<ILink> link;
    std::unique_ptr<kestrova::cli::CCameraSession> session;
    // How messages name a value: by its option, or by its plan column (apply).
    Words words = Words::OPTIONS;

    explicit CommandContext(CliEnvironment& e) : env(e), out(*e.pOut), report(*e.pErr, e.nVerbosity, e.bProgress) {}

    // Finds the adapter by name, index or MAC (any, when only one is
    // offered) and opens the link; an exit code other than 0 on failure,
    // with the message written. With bStoppable, Ctrl+C and SIGTERM from
    // now on end the command's waits rather than the process.
    int Open(const std::string& adapterSpec, bool bStoppable = false);
    // The reporter's error.
    void Error(const std::string& message) const { report.Error(message); }
    // A field's problem, the field named by option or plan column (words).
    void Error(const FieldProblem& problem) const { report.Error(Worded(problem)); }
    std::string Worded(const FieldProblem& problem) const { return ::Worded(problem, words); }
    // The reporter's warning.
    void Warning(const std::string& message) const { report.Warning(message); }
    // Names the failed link on standard error: the adapter and the system's reason.
    void LinkFailed() const;
    bool Stopped() const { return env.stop && env.stop(); }
    // 130 (Ctrl+C) or 143 (SIGTERM) once stopped.
    int StopCode() const;
};

// Where a secret came from, or why none came.
enum SecretOutcome {
    SECRET_GIVEN,        // from the file, the environment or the prompt
    SECRET_REFUSED,      // the file cannot be read or is empty: *pError says so
    SECRET_NOT_TYPED,    // the prompt ended (Ctrl+D, Ctrl+Z, Ctrl+C) with nothing typed
    SECRET_NO_TERMINAL,  // neither file nor variable, and no terminal to ask on
};
// A secret from its file (first line), else the environment variable, else
// a prompt without echo on the terminal (not standard input, which may hold
// the plan). The secret itself is never part of a message.
SecretOutcome GetSecret(CliEnvironment& env, const std::string& file, const char* pszEnvName, const char* pszPrompt,
                        std::string* pSecret, std::string* pError);

