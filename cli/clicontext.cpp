/*
 * Turns an adapter choice into an open link and a camera session, words link failures and stop
 * codes, and fetches secrets. Open fills adapter, link and session in that order, and LinkFailed
 * later draws on the session's error and the adapter's name. GetSecret needs none of these: it
 * tries file, environment variable and prompt in turn, and a named file that fails ends the search
 * there.
 */
#include "clicontext.h"

#include "networkchange.h"
#include "recordtexts.h"

#include <cctype>
#include <cerrno>
#include <cstring>
#include <fstream>

// The engine's names this file uses.
using kestrova::cli::CCameraSession;

void CommandContext::LinkFailed() const
{
    // Without a session the reason stays empty, and the message falls back to the adapter's name.
    std::string reason = session ? session->LinkError() : std::string();
    Error("the link failed: " + (reason.empty() ? adapter.name + ": the system gave no reason" : reason));
}

int CommandContext::StopCode() const
{
    int code = env.stopExitCode ? env.stopExitCode() : 0;
    // 130 is 128 plus SIGINT's number 2. It also replaces a 0 from the callback, so a stopped
    // command does not exit as if it had succeeded.
    return code != 0 ? code : 130;
}

int CommandContext::Open(const std::string& adapterSpec, bool bStoppable)
{
    std::string error;
    std::vector<AdapterInfo> adapters = env.listAdapters(&error);
    if (adapters.empty()) {
        Error(error.empty() ? "no network adapter found" : error);
        return EXIT_FAILED;
    }
    const AdapterInfo* pChosen = nullptr;
    if (adapterSpec.empty()) {
        if (adapters.size() > 1) {
            Error("there are " + std::to_string(adapters.size()) +
                  " adapters; choose one with -i (see kestrova-cli adapters)");
            return EXIT_USAGE;
        }
        pChosen = &adapters[0];
    } else {
        unsigned char mac[6];
        bool bIsMac = ParseMacText(adapterSpec, mac);
        // At most three digits count as an index, so std::stoi below can neither throw nor
        // overflow: "12" is index 12, "1000" is no index.
        bool bIsIndex = !adapterSpec.empty() && adapterSpec.size() < 4 &&
                        adapterSpec.find_first_not_of("0123456789") == std::string::npos;
        // An exact name wins over an index, and an index over a MAC: with an adapter named "1",
        // the text "1" picks it and not the second entry of the list.
        for (size_t i = 0; i < adapters.size() && pChosen == nullptr; ++i) {
            if (adapters[i].name == adapterSpec)
                pChosen = &adapters[i];
        }
        if (pChosen == nullptr && bIsIndex && static_cast<size_t>(std::stoi(adapterSpec)) < adapters.size())
            pChosen = &adapters[static_cast<size_t>(std::stoi(adapterSpec))];
        for (size_t i = 0; i < adapters.size() && pChosen == nullptr && bIsMac; ++i) {
            if (adapters[i].hasMac && std::equal(mac, mac + 6, adapters[i].mac))
                pChosen = &adapters[i];
        }
        if (pChosen == nullptr) {
            Error("no adapter \"" + adapterSpec + "\" (see kestrova-cli adapters)");
            return EXIT_FAILED;
        }
    }
    adapter = *pChosen;
    link = env.openLink(adapter, &error);
    if (!link) {
        // The link's reason names the adapter already.
        bool bNamed = error.compare(0, adapter.name.size() + 2, adapter.name + ": ") == 0;
        Error("cannot open " + (bNamed ? error : adapter.name + ": " + error));
        return EXIT_FAILED;
    }
    report.Verbose("adapter " + adapter.name);
    // Done only once the link is open, so a failed open leaves the handling of Ctrl+C as it was.
    if (bStoppable && env.installStop)
        env.installStop();
    session.reset(new CCameraSession(*link, env.stop, env.now));
    return EXIT_DONE;
}

SecretOutcome GetSecret(CliEnvironment& env, const std::string& file, const char* pszEnvName, const char* pszPrompt,
                        std::string* pSecret, std::string* pError)
{
    pError->clear();
    if (!file.empty()) {
        // Cleared so that the message below quotes an error from this file and not one left by an
        // earlier call.
        errno = 0;
        std::ifstream in(file, std::ios::binary);
        const char* pszOption =
            std::strcmp(pszEnvName, "KESTROVA_WIFI_KEY") == 0 ? "--key-file" : "--pppoe-password-file";
        // An empty file opens without error and shows itself only at the first peek. A read error
        // sets bad() and is left to the next check.
        if (in && in.peek() == std::char_traits<char>::eof() && !in.bad()) {
            *pError = std::string(pszOption) + ": the file is empty; its first line must hold the " +
                      (std::strcmp(pszOption, "--key-file") == 0 ? "key" : "password") + "; nothing was sent";
            return SECRET_REFUSED;
        }
        if (!in || !std::getline(in, *pSecret)) {
            // The name is not repeated: a secret typed where its file
            // belongs would be printed otherwise.
            *pError = std::string(pszOption) + ": the file cannot be read" +
                      (errno != 0 ? std::string(" (") + std::strerror(errno) + ")" : std::string()) +
                      "; its name is not repeated here, in case a secret was typed in its place";
            return SECRET_REFUSED;
        }
        // Binary mode keeps the carriage return of a CRLF file: "abc\r\n" is read as "abc\r" and
        // becomes "abc". Other spaces are kept as part of the secret.
        if (!pSecret->empty() && pSecret->back() == '\r')
            pSecret->pop_back();
        // Editors on Windows start a UTF-8 file with a byte-order mark; it
        // marks the file, it is no part of the secret.
        if (pSecret->compare(0, 3, "\xEF\xBB\xBF") == 0)
            pSecret->erase(0, 3);
        return SECRET_GIVEN;
    }
    bool bSet = false;
    std::string value = env.getEnv(pszEnvName, &bSet);
    // A variable that is set but empty still counts as given, and no prompt follows.
    if (bSet) {
        *pSecret = value;
        return SECRET_GIVEN;
    }
    if (!env.promptHidden)
        return SECRET_NO_TERMINAL;
    switch (env.promptHidden(pszPrompt, pSecret)) {
    case PROMPT_READ: return SECRET_GIVEN;
    case PROMPT_ENDED: return SECRET_NOT_TYPED;
    case PROMPT_NO_TERMINAL: break;
    }
    return SECRET_NO_TERMINAL;
}
