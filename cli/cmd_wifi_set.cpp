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

struct WifiSetOptions {
    std::string adapter;
    std::string mac, ssid, enc, keyFile;
    bool bAdhoc = false;
    bool bNoVerify = false;
    double timeoutS = 10;
    int nWaitMs = 3000;
};

struct EncryptionWord {
    const char* pszWord;
    unsigned char code;
};

const EncryptionWord ENCRYPTIONS[] = {
    {"none", WLAN_ENC_NONE},         {"wep5", WLAN_ENC_WEP_5_ASCII},   {"wep13", WLAN_ENC_WEP_13_ASCII},
    {"wep10hex", WLAN_ENC_WEP_10_HEX}, {"wep26hex", WLAN_ENC_WEP_26_HEX}, {"wpa-tkip", WLAN_ENC_WPA_TKIP},
    {"wpa-aes", WLAN_ENC_WPA_AES},
};

// The shared rule counts the key in bytes; the user typed characters (a
// file saved as UTF-8 holds two bytes for an "é"). The count is said in
// characters, and a key that is not all ASCII says so.
std::string KeyInCharacters(const std::string& message, const char* pszKey)
{
    if (message.empty())
        return message;
    size_t nBytes = 0, nCharacters = 0;
    bool bNotAscii = false;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(pszKey); *p != 0; ++p, ++nBytes) {
        nCharacters += (*p & 0xC0) != 0x80 ? 1 : 0;
        bNotAscii = bNotAscii || *p >= 0x7F || *p < 0x20;
    }
    std::string text = message;
    const std::string bytes = "(" + std::to_string(nBytes) + " ";
    size_t n = text.find(bytes);
    if (n != std::string::npos)
        text.replace(n + 1, bytes.size() - 2, std::to_string(nCharacters));
    size_t nEnd = text.rfind(").");
    if (bNotAscii && nEnd != std::string::npos && text.find("not all of them") == std::string::npos)
        text.insert(nEnd, nCharacters == 1 ? ", and it is not ASCII" : ", not all of them ASCII");
    return text;
}

// What wifi-set checked before the link: the camera, the encryption and
// the key, which is wiped as soon as the request is built and at the latest
// when the command's state goes.
struct WifiSetState {
    WifiSetOptions options;
    unsigned char mac[6] = {0, 0, 0, 0, 0, 0};
    const EncryptionWord* pEncryption = nullptr;
    char key[KEY_BUFFER_SIZE] = {};

    ~WifiSetState() { WipeKey(); }
    void WipeKey()
    {
        // Through a volatile pointer, so that the stores are not dropped as dead.
        volatile char* p = key;
        for (size_t i = 0; i < sizeof(key); ++i)
            p[i] = 0;
    }
};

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
    if (!NotCameraMacReason(mac).empty()) {
        context.Error(NotCameraMacReason(mac) + "; nothing was sent");
        return EXIT_USAGE;
    }
    const EncryptionWord*& pEncryption = pState->pEncryption;
    for (const EncryptionWord& entry : ENCRYPTIONS) {
        if (options.enc == entry.pszWord)
            pEncryption = &entry;
    }
    if (pEncryption == nullptr) {
        context.Error("--enc must be none, wep5, wep13, wep10hex, wep26hex, wpa-tkip or wpa-aes");
        return EXIT_USAGE;
    }
    std::string error = CheckSsid(options.ssid.c_str());
    if (error.empty() && options.ssid.find('\0') != std::string::npos)
        error = "SSID: must not contain a zero byte.";
    if (!error.empty()) {
        context.Error(error);
        return EXIT_USAGE;
    }
    if (pEncryption->code != WLAN_ENC_NONE) {
        std::string secret;
        if (!GetSecret(env, options.keyFile, "KESTROVA_WIFI_KEY", "Wireless key: ", &secret, &error)) {
            // At the prompt, Ctrl+D (end of input) gives no key.
            context.Error(!error.empty() ? error
                          : env.bInTerminal
                              ? "no key was typed (the prompt ended); nothing was sent"
                              : "--enc " + options.enc + " needs the wireless key: give --key-file FILE, set "
                                "KESTROVA_WIFI_KEY, or run on a terminal to be asked; nothing was sent");
            return EXIT_USAGE;
        }
        if (secret.size() > size_t(MAX_KEY_CHARS) || secret.find('\0') != std::string::npos)
            error = std::string(FIELD_KEY) + ": must be at most " + std::to_string(MAX_KEY_CHARS) + " characters.";
        else
            std::memcpy(key, secret.data(), secret.size());
        std::fill(secret.begin(), secret.end(), '\0');
    }
    if (error.empty())
        error = KeyInCharacters(CheckWirelessKey(pEncryption->code, key), key);
    if (!error.empty()) {
        pState->WipeKey();
        context.Error(error);
        return EXIT_USAGE;
    }
    return EXIT_DONE;
}

int RunWifiSet(CommandContext& context, WifiSetState* pState)
{
    const WifiSetOptions& options = pState->options;
    const unsigned char* mac = pState->mac;
    const EncryptionWord* pEncryption = pState->pEncryption;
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
                if (std::memcmp(camera.mac, mac, 6) != 0 || bFound)
                    continue;
                bFound = true;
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
            Clock::time_point deadline =
                context.session->Now() + std::chrono::milliseconds(static_cast<long long>(options.timeoutS * 1000));
            if (!context.session->SendSetWireless(mac, type, pEncryption->code, options.ssid.c_str(), key)) {
                context.out << FormatMacColons(mac) << "  not sent: the link failed\n";
                context.LinkFailed();
                status = EXIT_FAILED;
            } else if (options.bNoVerify) {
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
    pState->WipeKey();
    return status;
}

}  // namespace

Command AddWifiSetCommand(CLI::App& app)
{
    auto pState = std::make_shared<WifiSetState>();
    WifiSetOptions& wifiSet = pState->options;
    CLI::App* pWifiSet = app.add_subcommand("wifi-set", "send one camera a set-wireless request");
    pWifiSet->footer(WIFI_NOTE);
    pWifiSet->add_option("MAC", wifiSet.mac, "the camera's MAC address")->required();
    AdapterOption(pWifiSet, &wifiSet.adapter);
    pWifiSet->add_option("--ssid", wifiSet.ssid, "network name")->type_name("SSID")->required();
    pWifiSet->add_option("--enc", wifiSet.enc, "none, wep5, wep13, wep10hex, wep26hex, wpa-tkip or wpa-aes")->type_name("ENC")->required();
    pWifiSet->add_flag("--adhoc", wifiSet.bAdhoc, "ad-hoc network (default: infrastructure)");
    pWifiSet->add_option("--key-file", wifiSet.keyFile, "file whose first line is the key")->type_name("FILE");
    NoVerifyOption(pWifiSet, &wifiSet.bNoVerify, "do not wait for the camera's acknowledgement");
    TimeoutOption(pWifiSet, &wifiSet.timeoutS,
                  "how long to wait for the acknowledgement: seconds, or a time with its unit (10s, 1m)");
    WaitOption(pWifiSet, &wifiSet.nWaitMs);

    Command command;
    command.pApp = pWifiSet;
    command.pAdapter = &wifiSet.adapter;
    command.setup = SETUP_LINK;
    command.check = [pState](CommandContext& context) { return CheckWifiSet(context, pState.get()); };
    command.run = [pState](CommandContext& context) { return RunWifiSet(context, pState.get()); };
    return command;
}
