// wifi-set: the set-wireless request, with the key from a file, the
// environment or a prompt.
#include "clicontext.h"
#include "commandoptions.h"
#include "commands.h"
#include "networkchange.h"
#include "recordtexts.h"
#include "settingsrules.h"

#include <CLI/CLI.hpp>
#include <cstring>
#include <memory>

// The engine's names this file uses.
using kestrova::cli::Clock;
using kestrova::cli::CameraMacKey;
using kestrova::cli::DiscoverOptions;

namespace {

const char* const WIFI_NOTE =
    "The wireless key is never taken from the command line: it comes from --key-file, from KESTROVA_WIFI_KEY, "
    "or from a prompt without echo.";

// Holds only the path of a key file, not the key, which has its place in WifiSetState where it is
// wiped.
struct WifiSetOptions {
    std::string adapter;
    std::string mac, ssid, enc, keyFile;
    bool bAdhoc = false;
    bool bNoVerify = false;
    double timeoutS = 10;
    int nWaitMs = 3000;
};

// The key rule's verdict in this program's words. The rule counts the key
// in bytes; the user typed characters (a file saved as UTF-8 holds two
// bytes for an "é"), so the count is said in characters, and a key that is
// not all ASCII says so. The message says what the key must be, never what
// it is.
std::string KeyRefusal(const WirelessEncryption& encryption, const KeyVerdict& verdict, const char* pszKey)
{
    if (verdict.problem == KeyProblem::NONE)
        return std::string();
    // In UTF-8 every byte after a character's first has the form 10xxxxxx, so counting the others
    // counts characters: "é" is C3 A9, C3 counts and A9 does not, which gives 1. The bytes are
    // read as unsigned char because a signed one would make the comparison with 0x7F fail for
    // them.
    size_t nCharacters = 0;
    bool bNotAscii = false;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(pszKey); *p != 0; ++p) {
        nCharacters += (*p & 0xC0) != 0x80 ? 1 : 0;
        // Control characters and DEL are reported as not ASCII too, though strictly they belong to
        // it.
        bNotAscii = bNotAscii || *p >= 0x7F || *p < 0x20;
    }
    const std::string given = std::to_string(nCharacters);
    std::string text = std::string("the wireless key: with ") + encryption.pszLabel + " the key must be ";
    // Comes first because a type that takes no key has no length to name.
    if (encryption.nMaxKey == 0)
        return text + "empty; choose an encryption type or clear the key.";
    if (encryption.bHexKey) {
        // The bracket opened here is closed by whichever return follows. Eight digits where ten
        // are needed read "exactly 10 hexadecimal digits, 0-9 and A-F (8 characters were given)."
        text += "exactly " + std::to_string(encryption.nMinKey) + " hexadecimal digits, 0-9 and A-F (" + given +
                " characters were given";
        // Returns here so that the remark about ASCII is not added to the one about hexadecimal
        // digits.
        if (verdict.problem == KeyProblem::NOT_HEX)
            return text + ", not all of them hexadecimal).";
    } else if (encryption.nMinKey == encryption.nMaxKey) {
        text += "exactly " + std::to_string(encryption.nMinKey) + " ASCII characters (" + given + " were given";
    } else {
        text += std::to_string(encryption.nMinKey) + " to " + std::to_string(encryption.nMaxKey) +
                " ASCII characters (" + given + " were given";
    }
    if (bNotAscii)
        text += nCharacters == 1 ? ", and it is not ASCII" : ", not all of them ASCII";
    return text + ").";
}

// What wifi-set checked before the link: the camera, the encryption and
// the key, which is wiped as soon as the request is built and at the latest
// when the command's state goes.
struct WifiSetState {
    WifiSetOptions options;
    unsigned char mac[6] = {0, 0, 0, 0, 0, 0};
    // Borrowed from FindWirelessEncryptionWord and not freed here; null until CheckWifiSet has
    // found the word.
    const WirelessEncryption* pEncryption = nullptr;
    // Zeroed from the start: this gives the copied key its terminator, and leaves an empty key for
    // a type that needs none. The size must therefore leave room for at least one byte beyond
    // MAX_KEY_CHARS.
    char key[KEY_BUFFER_SIZE] = {};

    ~WifiSetState() { WipeKey(); }
    // Clears the whole buffer whatever the key's length, and may be called more than once.
    void WipeKey()
    {
        // Through a volatile pointer, so that the stores are not dropped as dead.
        volatile char* p = key;
        for (size_t i = 0; i < sizeof(key); ++i)
            p[i] = 0;
    }
};

// Checks the MAC address, the encryption and the network name before the key, so that nobody is
// asked to type a key for a command that would be refused anyway. On success pState holds all that
// RunWifiSet needs.
int CheckWifiSet(CommandContext& context, WifiSetState* pState)
{
    const WifiSetOptions& options = pState->options;
    CliEnvironment& env = context.env;
    unsigned char* mac = pState->mac;
    char* key = pState->key;
    if (!ParseMacText(options.mac, mac)) {
        context.Error("\"" + options.mac + "\" is not a MAC address such as 02:4B:00:00:00:0A");
        return EXIT_USAGE;
    }
    // The text parsed as an address but may still be one no camera can have; an empty reason means
    // it is accepted.
    if (!NotCameraMacReason(mac).empty()) {
        context.Error(NotCameraMacReason(mac) + "; nothing was sent");
        return EXIT_USAGE;
    }
    // A reference to the pointer in the state, so the assignment below is what RunWifiSet later
    // reads.
    const WirelessEncryption*& pEncryption = pState->pEncryption;
    pEncryption = FindWirelessEncryptionWord(options.enc);
    if (pEncryption == nullptr) {
        context.Error("--enc must be " + WirelessEncryptionWords());
        return EXIT_USAGE;
    }
    // This check sees the whole string with its length, while CheckSsid gets a C string that would
    // end at an embedded zero byte.
    SettingVerdict verdict = CheckGivenText(SettingField::SSID, options.ssid, MAX_SSID_CHARS);
    if (!verdict.Refused())
        verdict = CheckSsid(options.ssid.c_str());
    std::string error = context.Worded(ProblemOf(verdict));
    if (!error.empty()) {
        context.Error(error);
        return EXIT_USAGE;
    }
    // Without encryption no source of a key is consulted, and the empty key goes on to the same
    // judgement below.
    if (pEncryption->code != WLAN_ENC_NONE) {
        std::string secret;
        SecretOutcome outcome = GetSecret(env, options.keyFile, "KESTROVA_WIFI_KEY", "Wireless key: ", &secret, &error);
        if (outcome != SECRET_GIVEN) {
            // At the prompt, Ctrl+D (end of input) gives no key.
            context.Error(outcome == SECRET_REFUSED ? error
                          : outcome == SECRET_NOT_TYPED
                              ? "no key was typed (the prompt ended); nothing was sent"
                              : "--enc " + options.enc + " needs the wireless key: give --key-file FILE, set "
                                "KESTROVA_WIFI_KEY, or run on a terminal to be asked; nothing was sent");
            return EXIT_USAGE;
        }
        // The length is tested before the copy because the buffer is fixed. A zero byte is refused
        // because the key is later read as a C string, which would silently cut it there.
        if (secret.size() > size_t(MAX_KEY_CHARS) || secret.find('\0') != std::string::npos)
            error = "the wireless key: must be at most " + std::to_string(MAX_KEY_CHARS) + " characters.";
        else
            std::memcpy(key, secret.data(), secret.size());
        std::fill(secret.begin(), secret.end(), '\0');
    }
    // Judged only if the key was copied; otherwise the message about its length would be replaced
    // by a verdict on an empty buffer.
    if (error.empty())
        error = KeyRefusal(*pEncryption, JudgeWirelessKey(pEncryption->code, key), key);
    if (!error.empty()) {
        pState->WipeKey();
        context.Error(error);
        return EXIT_USAGE;
    }
    return EXIT_DONE;
}

// Looks for the camera first and sends the request only if it answered, then waits for the
// acknowledgement unless --no-verify was given. Each failure sets status instead of returning, so
// that every path reaches the wipe at the end.
int RunWifiSet(CommandContext& context, WifiSetState* pState)
{
    const WifiSetOptions& options = pState->options;
    const unsigned char* mac = pState->mac;
    const WirelessEncryption* pEncryption = pState->pEncryption;
    const char* key = pState->key;
    int status = EXIT_DONE;
    {
        std::unordered_set<uint64_t> wanted = {CameraMacKey(mac)};
        DiscoverOptions discover;
        discover.nWaitMs = options.nWaitMs;
        discover.pWanted = &wanted;
        std::vector<CameraRecord> cameras;
        bool bFound = false;
        bool bLinkOk = context.session->Discover(discover, &cameras);
        if (!bLinkOk)
            context.LinkFailed();
        if (bLinkOk) {
            for (const CameraRecord& camera : cameras) {
                // Only the first record of the wanted camera is used, so a second one does not
                // repeat the warning.
                if (std::memcmp(camera.mac, mac, 6) != 0 || bFound)
                    continue;
                bFound = true;
                // Only a warning: the request is still sent.
                if (camera.wifiCapability == 0)
                    context.report.Warning(FormatMacColons(mac) + " reports no wireless interface");
            }
        }
        if (!bLinkOk) {
            status = EXIT_FAILED;
        } else if (!bFound) {
            context.Error("camera " + FormatMacColons(mac) + " did not answer");
            status = EXIT_FAILED;
        } else {
            unsigned char type = options.bAdhoc ? WLAN_TYPE_ADHOC : WLAN_TYPE_INFRASTRUCTURE;
            // Taken before sending, so the time spent sending counts against the timeout; the
            // default of 10 s gives 10000 ms.
            Clock::time_point deadline =
                context.session->Now() + std::chrono::milliseconds(static_cast<long long>(options.timeoutS * 1000));
            if (!context.session->SendSetWireless(mac, type, pEncryption->code, options.ssid.c_str(), key)) {
                context.out << FormatMacColons(mac) << "  not sent: the link failed\n";
                context.LinkFailed();
                status = EXIT_FAILED;
            } else if (options.bNoVerify) {
                // Ends with EXIT_DONE although nothing was confirmed, since the user asked not to
                // wait.
                context.out << FormatMacColons(mac) << "  sent\n";
            } else if (context.session->WaitForSetReply(mac, deadline)) {
                // Discovery replies carry no wireless settings: the camera's
                // acknowledgement is all that can be checked.
                context.out << FormatMacColons(mac) << "  acknowledged\n";
            } else {
                // One camera, nothing confirmed: nothing was done as far as anyone can tell.
                context.out << FormatMacColons(mac) << "  no answer\n";
                status = EXIT_FAILED;
            }
        }
    }
    // The key is not needed after SendSetWireless has returned; a new early return above would
    // leave it in memory until the state is destroyed.
    pState->WipeKey();
    return status;
}

}  // namespace

Command AddWifiSetCommand(CLI::App& app)
{
    // The parser and both lambdas work on this one state. It is destroyed, and the key wiped, when
    // the last holder of the pointer goes.
    auto pState = std::make_shared<WifiSetState>();
    WifiSetOptions& wifiSet = pState->options;
    CLI::App* pWifiSet = app.add_subcommand("wifi-set", "send one camera a set-wireless request");
    pWifiSet->footer(WIFI_NOTE);
    pWifiSet->add_option("MAC", wifiSet.mac, "the camera's MAC address")->required();
    AdapterOption(pWifiSet, &wifiSet.adapter);
    pWifiSet->add_option("--ssid", wifiSet.ssid, "network name")->type_name("SSID")->required();
    // The help text and the refusal in CheckWifiSet take their words from the same function, so
    // the two lists agree.
    pWifiSet->add_option("--enc", wifiSet.enc, WirelessEncryptionWords())->type_name("ENC")->required();
    pWifiSet->add_flag("--adhoc", wifiSet.bAdhoc, "ad-hoc network (default: infrastructure)");
    pWifiSet->add_option("--key-file", wifiSet.keyFile, "file whose first line is the key")->type_name("FILE");
    NoVerifyOption(pWifiSet, &wifiSet.bNoVerify, "do not wait for the camera's acknowledgement");
    TimeoutOption(pWifiSet, &wifiSet.timeoutS,
                  "how long to wait for the acknowledgement: seconds, or a time with its unit (10s, 1m)");
    WaitOption(pWifiSet, &wifiSet.nWaitMs);

    // No pFormat or formats are set, as the command has no --format option and prints one plain
    // line.
    Command command;
    command.pApp = pWifiSet;
    command.pAdapter = &wifiSet.adapter;
    command.setup = SETUP_LINK;
    command.check = [pState](CommandContext& context) { return CheckWifiSet(context, pState.get()); };
    command.run = [pState](CommandContext& context) { return RunWifiSet(context, pState.get()); };
    return command;
}
