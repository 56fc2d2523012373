// A link over an in-memory segment of simulated cameras: what is sent goes
// to the simulator, its replies come back through Receive. The command
// line runs against it exactly as against a real adapter.
#pragma once

#include "camerasimulator.h"
#include "cliapp.h"

#include <chrono>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

const unsigned char FAKE_ADAPTER_MAC[6] = {0x52, 0x54, 0x00, 0xAB, 0xCD, 0xEF};

class CFakeSegment {
public:
    CFakeSegment(const SimSegment& segment, const SimBehaviour& behaviour) : m_simulator(segment, behaviour)
    {
        // A camera's restart lasts by the segment's clock too.
        m_simulator.SetClock([this]() {
            return static_cast<long long>(
                std::chrono::duration_cast<std::chrono::milliseconds>(m_now.time_since_epoch()).count());
        });
    }

    CCameraSimulator& Simulator() { return m_simulator; }
    // Every frame the program sent, in order, as it left the adapter.
    const std::vector<std::vector<unsigned char>>& Sent() const { return m_sent; }
    int SentWithOpcode(unsigned char opcode) const;

    std::unique_ptr<ILink> OpenLink();

    // The segment's clock: it moves on only when a receive finds nothing
    // waiting (by the whole wait, as if it had passed) or a test moves it.
    std::chrono::steady_clock::time_point Now() const { return m_now; }
    void Advance(std::chrono::milliseconds d) { m_now += d; }

    // A link that fails at step k: send number nFailSendAt (counted from 1
    // over the segment's life) and every later one fail, as on an adapter
    // taken down; likewise receive number nFailReceiveAt. 0: never.
    int nFailSendAt = 0;
    int nFailReceiveAt = 0;
    // The failure ends before send (receive) number nFailSendUntil
    // (nFailReceiveUntil): an adapter that comes back. 0: it stays down.
    int nFailSendUntil = 0;
    int nFailReceiveUntil = 0;
    int Sends() const { return m_nSends; }
    int Receives() const { return m_nReceives; }
    // Cameras (MAC keys) that, once a set-network request reached them,
    // answer this many discoveries more and then fall silent (a restart
    // that outlasts the wait).
    std::map<uint64_t, int> silentAfterSet;
    // Called with each discovery reply before the program receives it: a
    // test cuts or changes replies on their way (a cut frame, a station
    // that fills every byte of a text).
    std::function<void(std::vector<unsigned char>*)> editReply;
    // False: a link that cannot carry address resolution frames.
    bool bArpCarried = true;
    // Address resolution frames the program sent.
    int SentArp() const;
    // Another host that answers address resolution for its address.
    void AddArpHost(const char* pszAddress, const unsigned char mac[6]);

private:
    friend class CFakeLink;
    CCameraSimulator m_simulator;
    std::vector<std::vector<unsigned char>> m_sent;
    std::deque<std::vector<unsigned char>> m_waiting;
    int m_nSends = 0;
    int m_nReceives = 0;
    std::map<uint64_t, int> m_repliesLeft;  // of the cameras in silentAfterSet that got a set
    std::chrono::steady_clock::time_point m_now{};
};

// The command line's environment over a fake segment, its output captured.
struct FakeRun {
    explicit FakeRun(CFakeSegment& segment, int nAdapters = 1);
    int Run(const std::vector<std::string>& args);

    CFakeSegment& segment;
    CliEnvironment env;
    std::ostringstream out;
    std::ostringstream err;
    std::map<std::string, std::string> environment;
    std::vector<AdapterInfo> adapters;
};

SimSegment TestSegment(int nCount, uint64_t seed = 3);
std::string MacText(const unsigned char* pMac);
// A case's description as a test name: letters and digits, the rest '_'.
std::string CaseName(const char* pszDescription);
