// kestrova-cli: finds cameras and changes their settings from scripts.
#include "cliapp.h"
#include "console.h"

#include <cstdlib>
#include <iostream>

int main(int argc, char** argv)
{
    CliEnvironment env;
    env.listAdapters = ListAdapters;
    env.openLink = OpenLink;
    env.getEnv = [](const char* pszName, bool* pSet) {
        const char* pszValue = std::getenv(pszName);
        *pSet = pszValue != nullptr;
        return std::string(pszValue != nullptr ? pszValue : "");
    };
    env.promptHidden = PromptHidden;
    env.pOut = &std::cout;
    env.pErr = &std::cerr;
    env.bProgress = IsStderrTerminal();
    env.bOutTerminal = IsStdoutTerminal();
    const unsigned char nameServer[4] = {KESTROVA_DNS_1, KESTROVA_DNS_2, KESTROVA_DNS_3, KESTROVA_DNS_4};
    for (int i = 0; i < 4; ++i)
        env.nameServer[i] = nameServer[i];
    return RunCli(argc, argv, env);
}
