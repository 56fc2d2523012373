/*
 * Stands in for the network under the command line: a sent frame goes straight to the camera
 * simulator, and its replies wait in a queue until Receive hands them to the handlers. The
 * counters, the queue, the sent frames and the clock belong to CFakeSegment, so all links opened
 * on one segment share them. FakeRun connects such a segment to the command line's environment,
 * with its clock as the time source, so waits take no real time.
 */
#include "fakesegment.h"

#include "arpframes.h"
#include "cameraframes.h"
#include "recordtexts.h"
#include "segmentgenerator.h"

#include <cctype>
#include <cstdio>
#include <chrono>
#include <cstring>

// Holds a reference to the segment, which must outlive it. Only the last error and the address
// resolution handler are the link's own.
class CFakeLink : public ILink {
public:
    explicit CFakeLink(CFakeSegment& segment) : m_segment(segment) {}

    bool Send(unsigned char* pFrame, int nLength) override
    {
        // Failed sends count too, which is what lets a failure end: with nFailSendAt 3 and
        // nFailSendUntil 5, sends 3 and 4 fail and send 5 works.
        ++m_segment.m_nSends;
        if (m_segment.nFailSendAt > 0 && m_segment.m_nSends >= m_segment.nFailSendAt &&
            (m_segment.nFailSendUntil == 0 || m_segment.m_nSends < m_segment.nFailSendUntil)) {
            m_lastError = "fake0: cannot send: the adapter went down (test)";
            return false;
        }
        // Writes the source address into the caller's buffer, before the frame is recorded and
        // simulated, so both see it as it leaves the adapter.
        std::memcpy(pFrame + 6, FAKE_ADAPTER_MAC, 6);
        m_segment.m_sent.emplace_back(pFrame, pFrame + nLength);
        if (nLength > OPCODE_OFFSET && IsSetNetworkOpcode(pFrame[OPCODE_OFFSET])) {
            // The key is the destination address, the frame's first six bytes. The count is set
            // before the simulator answers, and a further set request to the same camera starts it
            // again.
            auto it = m_segment.silentAfterSet.find(MacKey(pFrame));
            if (it != m_segment.silentAfterSet.end())
                m_segment.m_repliesLeft[it->first] = it->second;
        }
        FrameResult result;
        m_segment.m_simulator.HandleFrame(nLength, pFrame, &result);
        for (const Frame& reply : result.replies) {
            if (reply.size() > OPCODE_OFFSET && IsDiscoverReplyOpcode(FrameOpcode(static_cast<int>(reply.size()), reply.data()))) {
                auto it = m_segment.m_repliesLeft.find(MacKey(reply.data() + 6));
                // With a count of 2, two discovery replies pass (2, then 1) and each later one is
                // dropped. A camera without an entry is not limited.
                if (it != m_segment.m_repliesLeft.end() && it->second-- <= 0)
                    continue;  // restarting: silent
                if (m_segment.editReply) {
                    Frame edited = reply;
                    m_segment.editReply(&edited);
                    m_segment.m_waiting.push_back(edited);
                    continue;
                }
            }
            m_segment.m_waiting.push_back(reply);
        }
        return true;
    }

    bool Receive(int nTimeoutMs, const FrameHandler& handler) override
    {
        ++m_segment.m_nReceives;
        if (m_segment.nFailReceiveAt > 0 && m_segment.m_nReceives >= m_segment.nFailReceiveAt &&
            (m_segment.nFailReceiveUntil == 0 || m_segment.m_nReceives < m_segment.nFailReceiveUntil)) {
            m_lastError = "fake0: cannot receive: the adapter went down (test)";
            return false;
        }
        if (m_segment.m_waiting.empty()) {
            // Nothing on the wire: the wait runs out as it would on an
            // adapter, by the segment's clock, at once.
            m_segment.m_now += std::chrono::milliseconds(nTimeoutMs > 0 ? nTimeoutMs : 1);
            return true;
        }
        while (!m_segment.m_waiting.empty()) {
            // The frame is copied and removed before the handler runs, because the handler may
            // send and so add to the queue. Replies added that way are delivered in this same
            // call.
            std::vector<unsigned char> frame = m_segment.m_waiting.front();
            m_segment.m_waiting.pop_front();
            // The kernel filter passes only the protocol's frames and address
            // resolution's, each to its own handler.
            if (frame.size() >= 14 && frame[12] == FRAME_TYPE_0 && frame[13] == FRAME_TYPE_1)
                handler(static_cast<int>(frame.size()), frame.data());
            else if (IsArpFrame(static_cast<int>(frame.size()), frame.data()) && m_arpHandler)
                m_arpHandler(static_cast<int>(frame.size()), frame.data());
        }
        return true;
    }

    std::string LastError() const override { return m_lastError; }

    bool SetArpHandler(const FrameHandler& handler) override
    {
        if (!m_segment.bArpCarried)
            return false;
        m_arpHandler = handler;
        return true;
    }

private:
    FrameHandler m_arpHandler;
    CFakeSegment& m_segment;
    std::string m_lastError;
};

int CFakeSegment::SentWithOpcode(unsigned char opcode) const
{
    int n = 0;
    // The length test comes first in the chain, since a short frame has no type or opcode bytes to
    // read.
    for (const auto& frame : m_sent)
        n += frame.size() > OPCODE_OFFSET && frame[12] == FRAME_TYPE_0 && frame[13] == FRAME_TYPE_1 &&
                     frame[OPCODE_OFFSET] == opcode
                 ? 1
                 : 0;
    return n;
}

int CFakeSegment::SentArp() const
{
    int n = 0;
    for (const auto& frame : m_sent)
        n += IsArpFrame(static_cast<int>(frame.size()), frame.data()) ? 1 : 0;
    return n;
}

void CFakeSegment::AddArpHost(const char* pszAddress, const unsigned char mac[6])
{
    unsigned int a = 0, b = 0, c = 0, d = 0;
    std::sscanf(pszAddress, "%u.%u.%u.%u", &a, &b, &c, &d);
    SimArpHost host;
    host.address = (a << 24) | (b << 16) | (c << 8) | d;
    std::memcpy(host.mac, mac, 6);
    m_simulator.AddArpHost(host);
}

std::unique_ptr<ILink> CFakeSegment::OpenLink()
{
    return std::unique_ptr<ILink>(new CFakeLink(*this));
}

// The lambdas keep this, so the object must stay where it was built, and the segment must outlive
// it.
FakeRun::FakeRun(CFakeSegment& s, int nAdapters) : segment(s)
{
    for (int i = 0; i < nAdapters; ++i) {
        AdapterInfo adapter;
        adapter.name = "fake" + std::to_string(i);
        adapter.device = adapter.name;
        std::memcpy(adapter.mac, FAKE_ADAPTER_MAC, 6);
        // Adapters differ in the last byte only: 0xEF for the first, 0xF0 for the second.
        adapter.mac[5] = static_cast<unsigned char>(adapter.mac[5] + i);
        adapter.hasMac = true;
        adapters.push_back(adapter);
    }
    // The list is read at the time of the call, so a test may change adapters before Run.
    env.listAdapters = [this](std::string*) { return adapters; };
    env.openLink = [this](const AdapterInfo&, std::string*) { return segment.OpenLink(); };
    env.getEnv = [this](const char* pszName, bool* pSet) {
        auto it = environment.find(pszName);
        *pSet = it != environment.end();
        return *pSet ? it->second : std::string();
    };
    env.promptHidden = nullptr;
    env.pOut = &out;
    env.pErr = &err;
    // The engine's time is the segment's: its waits pass without real time
    // passing. Short rounds keep the runs short; the outcome does not depend
    // on them.
    env.now = [this]() { return segment.Now(); };
    env.pause = [this](int nMs) { segment.Advance(std::chrono::milliseconds(nMs)); };
    // The probe has a clock of its own, copied from env.now, which must therefore be set first.
    env.arpProbe.now = env.now;
    env.nVerifyRoundMs = 50;
    env.arpProbe.nGapMs = 10;
    env.arpProbe.nLastWaitMs = 20;
}

int FakeRun::Run(const std::vector<std::string>& args)
{
    // Each run starts with empty output, so a test sees only the text of its latest run.
    out.str("");
    err.str("");
    std::vector<const char*> argv = {"kestrova-cli"};
    for (const std::string& arg : args)
        argv.push_back(arg.c_str());
    return RunCli(static_cast<int>(argv.size()), argv.data(), env);
}

SimSegment TestSegment(int nCount, uint64_t seed)
{
    SimSegment segment;
    GenerateSegment(nCount, seed, &segment);
    return segment;
}

std::string MacText(const unsigned char* pMac)
{
    return FormatMacColons(pMac);
}

std::string CaseName(const char* pszDescription)
{
    std::string name = pszDescription;
    for (char& c : name)
        c = std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    return name;
}
