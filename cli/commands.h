// The commands of kestrova-cli: their options as the command line fills
// them, and their bodies, which return the process exit code.
#pragma once

#include "clicontext.h"

#include <string>
#include <vector>

struct ListOptions {
    std::string adapter;
    int nWaitMs = 3000;
    int nExpected = 0;
    int nQuietMs = 0;
    std::string format = "table";
    std::string sort;
    bool bProbe = false;  // ask over ARP who answers for each address
    bool bNoHeader = false;
};

struct SetOptions {
    std::string adapter;
    std::string mac;
    std::string ip, mask, gateway, dns, name, port, pppoeUser, pppoePasswordFile;
    std::string report;
    bool bStatic = false, bDhcp = false, bPppoe = false;
    bool bNoVerify = false;
    bool bNoProbe = false, bForce = false;
    double timeoutS = 60;
    int nWaitMs = 3000;
};

struct AssignOptions {
    std::string adapter;
    std::string range, mask, gateway, dns;
    std::vector<std::string> only;
    std::string report;
    bool bApply = false;
    bool bNoVerify = false;
    bool bNoProbe = false;
    double timeoutS = 60;
    int nWaitMs = 3000;
};

struct ApplyOptions {
    std::string adapter;
    std::string plan;
    std::string report;
    std::string pppoePasswordFile;
    bool bDryRun = false;
    bool bNoVerify = false;
    bool bNoProbe = false, bForce = false;
    double timeoutS = 60;
    int nWaitMs = 3000;
};

struct WifiScanOptions {
    std::string adapter;
    int nWaitMs = 3000;
    std::string format = "table";
    bool bNoHeader = false;
};

struct WifiSetOptions {
    std::string adapter;
    std::string mac, ssid, enc, keyFile;
    bool bAdhoc = false;
    bool bNoVerify = false;
    double timeoutS = 10;
    int nWaitMs = 3000;
};

struct WatchOptions {
    std::string adapter;
    double intervalS = 5;
    double offlineAfterS = 0;  // 0: three intervals
    std::string format = "text";
};

int RunAdapters(CliEnvironment& env, const std::string& format, bool bNoHeader = false);
int RunList(CliEnvironment& env, const ListOptions& options);
int RunSet(CliEnvironment& env, const SetOptions& options);
int RunAssign(CliEnvironment& env, const AssignOptions& options);
int RunApply(CliEnvironment& env, const ApplyOptions& options);
int RunWifiScan(CliEnvironment& env, const WifiScanOptions& options);
int RunWifiSet(CliEnvironment& env, const WifiSetOptions& options);
int RunWatch(CliEnvironment& env, const WatchOptions& options);
