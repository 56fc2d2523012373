// kestrova-cli: finds cameras and changes their settings from scripts.
#include "cliapp.h"
#include "console.h"

#include <cstdlib>
#include <iostream>

#ifdef _WIN32
#include "systemdll.h"
#endif

int main(int argc, char** argv)
{
#ifdef _WIN32
    // Before anything is loaded at run time: nothing from the program's
    // folder or the current directory (W32N55.dll, imported, is loaded by
    // then, from beside the program as it must be).
    RestrictDllSearchToSystem();
#endif
    CliEnvironment env;
    env.listAdapters = ListAdapters;
    env.openLink = OpenLink;
    env.getEnv = [](const char* pszName, bool* pSet) {
        const char* pszValue = std::getenv(pszName);
        *pSet = pszValue != nullptr;
        return std::string(pszValue != nullptr ? pszValue : "");
    };
    env.promptHidden = PromptHidden;
    env.pIn = &std::cin;
    env.pOut = &std::cout;
    env.pErr = &std::cerr;
    env.bProgress = IsStderrTerminal();
    env.bOutTerminal = IsStdoutTerminal();
    env.nOutColumns = env.bOutTerminal ? StdoutColumns() : 0;
    env.bOutJournal = IsStdoutJournal();
    env.installStop = InstallStopHandler;
    env.stop = StopRequested;
    env.stopExitCode = StopExitCode;
    env.outputClosed = OutputClosed;
    int code = RunCli(argc, argv, env);
    // A command that a stop request ended has written its lines and its
    // report; the calling script is told it was interrupted the way it
    // expects, so that `for m in ...; do kestrova-cli set $m ...; done`
    // stops too.
    if (StopRequested() && code == StopExitCode()) {
        std::cout.flush();
        std::cerr.flush();
        EndByStopSignal();
    }
    return code;
}
