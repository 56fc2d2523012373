// camsim_client: the host side of the simulator's wire test. Sends one
// request on a private segment, checks every frame that comes back against
// what the simulator's dump says its cameras are, and for set requests waits
// until the dump shows the change.
//
//   camsim_client --iface IF --dump FILE [--duplicates] [--malformed] [--flood N] COMMAND
//   COMMAND: discover | scan-ap | set-network INDEX INTERFACE MODE |
//            set-wireless INDEX TYPE ENCRYPTION SSID KEY | foreign-set |
//            send-discover (sends the request and checks nothing)
#include "camerasimulator.h"
#include "packetsocket.h"
#include "scannermodel.h"
#include "segmentfile.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <net/if.h>
#include <poll.h>
#include <sstream>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace {

// A steady clock, so that setting the system time during a run neither stretches nor cuts a
// timeout.
typedef std::chrono::steady_clock Clock;

// Generous bounds: the machine may be loaded, and 5,000 replies take a while.
const int REPLY_TIMEOUT_MS = 30000;
// Bounds the polling in CheckDumpedCamera, which begins only after the replies have been checked.
const int DUMP_TIMEOUT_MS = 15000;
// After the last expected frame: anything arriving this soon is a stray frame.
const int QUIET_CHECK_MS = 300;

// The behaviour switches feed the model that predicts the replies, so they have to match those of
// the simulator that answers on the wire. The first word of command is the verb, the rest are its
// arguments.
struct ClientOptions {
    std::string iface;
    std::string dumpFile;
    SimBehaviour behaviour;
    std::vector<std::string> command;
};

// Prints the reason and returns the exit status 1, so a check can end with return Fail(...) and
// its callers pass any nonzero status on up to main.
int Fail(const std::string& message)
{
    std::fprintf(stderr, "camsim_client: FAIL: %s\n", message.c_str());
    return 1;
}

// Reads the state the simulator wrote: the header's count of applied sets goes to *pSets, the
// cameras and access points to *pSegment. *pSets is already written when ParseSegment refuses the
// text, so the outputs count only when the result is true.
bool ReadDump(const std::string& path, SimSegment* pSegment, int* pSets, std::string* pError)
{
    std::ifstream file(path);
    if (!file) {
        *pError = path + ": cannot read";
        return false;
    }
    std::stringstream text;
    text << file.rdbuf();
    std::string content = text.str();
    // The leading space is part of the search, and the 6 characters found are skipped before atoi,
    // which stops at the first non-digit: " sets=12 " gives 12.
    size_t at = content.find(" sets=");
    if (content.compare(0, 16, "# camsim dump se") != 0 || at == std::string::npos) {
        *pError = path + ": no dump header";
        return false;
    }
    *pSets = std::atoi(content.c_str() + at + 6);
    return ParseSegment(content, pSegment, pError);
}

// Asks the kernel for the interface's hardware address. The datagram socket only serves as a
// handle for the ioctl; nothing is sent through it.
bool InterfaceMac(const std::string& iface, unsigned char* pMac)
{
    int fd = socket(AF_INET, SOCK_DGRAM, 0);
    if (fd < 0)
        return false;
    ifreq request;
    std::memset(&request, 0, sizeof(request));
    // At most IFNAMSIZ - 1 characters are copied into the zeroed structure, so the name stays
    // terminated even when it is cut.
    std::strncpy(request.ifr_name, iface.c_str(), IFNAMSIZ - 1);
    bool bOk = ioctl(fd, SIOCGIFHWADDR, &request) == 0;
    // Closed before the result is looked at, so that success and failure both release the
    // descriptor.
    close(fd);
    if (bOk)
        std::memcpy(pMac, request.ifr_hwaddr.sa_data, 6);
    return bOk;
}

long long MillisecondsSince(Clock::time_point start)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

// Receives until nCount frames arrived or the bound passed.
std::vector<Frame> ReceiveFrames(CPacketSocket& socket, size_t nCount, int nTimeoutMs)
{
    // The time limit covers the whole batch, not each frame. When it passes, the frames received
    // so far are returned, and the caller tells a shortfall from the size.
    std::vector<Frame> frames;
    std::vector<unsigned char> buffer(65536);
    Clock::time_point start = Clock::now();
    while (frames.size() < nCount) {
        long long nLeft = nTimeoutMs - MillisecondsSince(start);
        if (nLeft <= 0)
            break;
        pollfd waiter = {socket.GetDescriptor(), POLLIN, 0};
        // A poll that ends with nothing, by timeout or interruption, goes back to the top, where
        // the time left is worked out again and decides whether to go on.
        if (poll(&waiter, 1, static_cast<int>(nLeft)) <= 0)
            continue;
        int nLength = 0;
        // Takes what is already queued before polling again. The count is tested before Receive,
        // so a frame beyond nCount stays in the socket, where the quiet check in Exchange can find
        // it. A reported length above the buffer size is cut, which keeps the copy inside the
        // buffer.
        while (frames.size() < nCount && socket.Receive(buffer.data(), static_cast<int>(buffer.size()), &nLength) == 1)
            frames.emplace_back(buffer.begin(), buffer.begin() + std::min<int>(nLength, static_cast<int>(buffer.size())));
    }
    return frames;
}

// Runs one command against the simulator. The dump read at the start is the baseline: replies are
// predicted from it, and for set requests the later dump is compared with it. The object keeps a
// reference to the options, so they must outlive it.
class CWireClient {
public:
    explicit CWireClient(const ClientOptions& options) : m_options(options), m_nSets(0) {}

    int Run()
    {
        std::string error;
        // Has to come before any request is sent: m_segment must show the cameras as they were,
        // and m_nSets must be the count before this client's own set, or CheckDumpedCamera would
        // wait for one set too many.
        if (!ReadDump(m_options.dumpFile, &m_segment, &m_nSets, &error))
            return Fail(error);
        if (!InterfaceMac(m_options.iface, m_mac))
            return Fail("no MAC address for " + m_options.iface);
        if (!m_socket.Open(m_options.iface, &error))
            return Fail(error);
        // main lets no empty command through, so element 0 exists. Each verb is matched together
        // with its argument count, which keeps the indexes used below within the vector.
        const std::string& verb = m_options.command[0];
        size_t nArgs = m_options.command.size() - 1;
        if (verb == "discover" && nArgs == 0)
            return Discover();
        if (verb == "scan-ap" && nArgs == 0)
            return ScanAccessPoints();
        if (verb == "set-network" && nArgs == 3)
            return SetNetwork(Arg(1), Arg(2), Arg(3));
        // The SSID and the key are passed on as text, because going through Arg would change them:
        // a key of "007" would become 7.
        if (verb == "set-wireless" && nArgs == 5)
            return SetWireless(Arg(1), Arg(2), Arg(3), m_options.command[4], m_options.command[5]);
        if (verb == "foreign-set" && nArgs == 0)
            return ForeignSet();
        if (verb == "send-discover" && nArgs == 0)
            return SendOnly(Request(OP_DISCOVER));
        return Fail("unknown command or wrong arguments: " + verb);
    }

private:
    // Index 0 is the verb, so arguments count from 1. Text that does not start with a number gives
    // 0.
    int Arg(size_t i) const { return std::atoi(m_options.command[i].c_str()); }

    // What the simulator must send for this request, from the dumped state.
    std::vector<Frame> ExpectedReplies(const std::vector<unsigned char>& request) const
    {
        // A new model is built from the dumped state for each request, so one request's effect
        // does not carry over into the prediction for the next, as with the two that ForeignSet
        // sends.
        CCameraSimulator model(m_segment, m_options.behaviour);
        FrameResult result;
        model.HandleFrame(static_cast<int>(request.size()), request.data(), &result);
        return result.replies;
    }

    // Sends the request, then checks that exactly the expected frames arrive,
    // byte for byte and in order, and nothing after them.
    int Exchange(const std::vector<unsigned char>& request, const char* pszName, std::vector<Frame>* pReceived)
    {
        // Predicted before the clock starts and the request leaves, so that the model's own
        // running time is not part of the milliseconds printed at the end.
        std::vector<Frame> expected = ExpectedReplies(request);
        Clock::time_point start = Clock::now();
        if (!m_socket.Send(request.data(), static_cast<int>(request.size())))
            return Fail(std::string(pszName) + ": send failed");
        *pReceived = ReceiveFrames(m_socket, expected.size(), REPLY_TIMEOUT_MS);
        long long nMs = MillisecondsSince(start);
        // The counts are compared first; the loop below relies on both vectors having the same
        // length.
        if (pReceived->size() != expected.size())
            return Fail(std::string(pszName) + ": " + std::to_string(pReceived->size()) + " of " +
                        std::to_string(expected.size()) + " frames arrived");
        for (size_t i = 0; i < expected.size(); ++i) {
            if ((*pReceived)[i] != expected[i])
                return Fail(std::string(pszName) + ": frame " + std::to_string(i) + " differs (length " +
                            std::to_string((*pReceived)[i].size()) + ", expected " +
                            std::to_string(expected[i].size()) + ")");
        }
        // With no reply predicted, the first receive returns at once and this short listen is the
        // whole test of silence. After a normal burst it catches a duplicate or stray frame that
        // follows the last expected one.
        std::vector<Frame> extra = ReceiveFrames(m_socket, 1, QUIET_CHECK_MS);
        if (!extra.empty())
            return Fail(std::string(pszName) + ": a frame beyond the expected ones arrived (length " +
                        std::to_string(extra[0].size()) + ")");
        std::printf("%s: %zu frames as expected, the last %lld ms after the request\n", pszName, expected.size(), nMs);
        return 0;
    }

    // Discovery and access-point scan share one frame layout and differ here in the opcode alone.
    // The opcode and this interface's MAC are written after BuildDiscoveryRequest, so that they
    // replace whatever it put there.
    std::vector<unsigned char> Request(unsigned char opcode) const
    {
        CDiscoveryPacket packet;
        BuildDiscoveryRequest(packet);
        packet.SetOpcode(opcode);
        std::memcpy(packet.GetSourceAddress(), m_mac, 6);
        return std::vector<unsigned char>(packet.GetData(), packet.GetData() + packet.GetLength());
    }

    // Checks twice: the frames byte for byte against the model, then the camera list that the
    // scanner makes of those frames against the dump.
    int Discover()
    {
        std::vector<Frame> received;
        if (int status = Exchange(Request(OP_DISCOVER), "discover", &received))
            return status;
        // Independently of the simulator's code: the scanner's filter and
        // merge must list every dumped camera (and each changed address) with
        // every field as dumped.
        CScannerModel scanner(PHASE_DISCOVERY);
        for (const Frame& frame : received)
            scanner.Feed(frame);
        std::vector<CameraRecord> listed = scanner.Cameras();
        std::vector<CameraRecord> expected;
        for (const SimCamera& camera : m_segment.cameras)
            expected.push_back(camera.record);
        // The changed addresses follow after all the dumped records, not next to their own camera:
        // with three cameras of which camera 1 has a second address, the order is 0, 1, 2, 1 again
        // with altIp. The lists are compared by position, so this order is part of the test.
        for (const SimCamera& camera : m_segment.cameras) {
            if (camera.hasAltIp) {
                expected.push_back(camera.record);
                std::memcpy(expected.back().ip, camera.altIp, 4);
            }
        }
        if (listed.size() != expected.size())
            return Fail("discover: scanner lists " + std::to_string(listed.size()) + " cameras, expected " +
                        std::to_string(expected.size()));
        for (size_t i = 0; i < listed.size(); ++i) {
            std::string diff = Difference(expected[i], listed[i]);
            if (!diff.empty())
                return Fail("discover: camera " + std::to_string(i) + " differs in" + diff);
        }
        if (!scanner.AccessPoints().empty())
            return Fail("discover: access points listed from a discovery burst");
        std::printf("discover: scanner lists exactly the %zu dumped cameras\n", listed.size());
        return 0;
    }

    int ScanAccessPoints()
    {
        std::vector<Frame> received;
        if (int status = Exchange(Request(OP_SCAN_AP), "scan-ap", &received))
            return status;
        // The scanner sends its access-point scan in the discovery phase as well; the opcode of
        // the reply decides which list it goes to.
        CScannerModel scanner(PHASE_DISCOVERY);
        for (const Frame& frame : received)
            scanner.Feed(frame);
        // First report order over the wireless cameras' lists, each BSSID once.
        std::vector<int> expected;
        // Counts the entries with repeats, for the message only. Cameras reporting {2, 5} and {5,
        // 1} give 4 entries, while expected becomes 2, 5, 1.
        size_t nEntries = 0;
        for (const SimCamera& camera : m_segment.cameras) {
            // A camera without wireless adds nothing to the expected list, even if the dump gives
            // it access points.
            if (camera.record.wifiCapability == 0)
                continue;
            nEntries += camera.accessPoints.size();
            for (int j : camera.accessPoints) {
                if (std::find(expected.begin(), expected.end(), j) == expected.end())
                    expected.push_back(j);
            }
        }
        std::vector<AccessPointRecord> listed = scanner.AccessPoints();
        if (listed.size() != expected.size())
            return Fail("scan-ap: scanner lists " + std::to_string(listed.size()) + " access points, expected " +
                        std::to_string(expected.size()));
        for (size_t i = 0; i < listed.size(); ++i) {
            // expected holds indexes into the dumped access points. The entries are compared as
            // raw bytes, so bytes behind the end of a text have to match too, unlike in
            // Difference.
            if (std::memcmp(&listed[i], &m_segment.accessPoints[static_cast<size_t>(expected[i])], AP_ENTRY_SIZE) != 0)
                return Fail("scan-ap: access point " + std::to_string(i) + " differs");
        }
        if (!scanner.Cameras().empty())
            return Fail("scan-ap: cameras listed from an access-point burst");
        std::printf("scan-ap: scanner merges %zu reported entries into exactly %zu access points\n", nEntries,
                    listed.size());
        return 0;
    }

    // Gives one camera a full set of new values, checks the reply, then waits for the dump to show
    // them. The request starts as a copy of the dumped record, so the MAC that addresses the
    // camera is kept.
    int SetNetwork(int nCamera, int interfaceType, int addressMode)
    {
        if (nCamera < 0 || static_cast<size_t>(nCamera) >= m_segment.cameras.size())
            return Fail("no camera " + std::to_string(nCamera));
        const CameraRecord before = m_segment.cameras[static_cast<size_t>(nCamera)].record;
        CameraRecord request = before;
        const unsigned char ip[4] = {172, 16, static_cast<unsigned char>(nCamera >> 8),
                                     static_cast<unsigned char>(nCamera)};
        const unsigned char mask[4] = {255, 255, 0, 0}, gateway[4] = {172, 16, 255, 254};
        const unsigned char dns1[4] = {172, 16, 0, 53}, dns2[4] = {0, 0, 0, 0}, dns3[4] = {208, 67, 220, 220};
        std::memcpy(request.ip, ip, 4);
        std::memcpy(request.netMask, mask, 4);
        std::memcpy(request.gateway, gateway, 4);
        std::memcpy(request.dns1, dns1, 4);
        std::memcpy(request.dns2, dns2, 4);
        std::memcpy(request.dns3, dns3, 4);
        // The remainder keeps the port between 49152 and 50151 however many cameras there are:
        // camera 1234 gets 49386.
        request.port1 = 49152 + nCamera % 1000;
        request.port2 = 554;
        // Cleared first, so that no rest of a longer old name stays behind the new one's
        // terminator.
        std::memset(request.cameraName, 0, sizeof(request.cameraName));
        std::snprintf(request.cameraName, sizeof(request.cameraName), "Set by test %d", nCamera);
        std::memset(request.userName, 0, sizeof(request.userName));
        std::snprintf(request.userName, sizeof(request.userName), "dialer%d", nCamera);
        // 32 characters: the whole password field on the wire.
        std::string password = "PwSecret" + std::to_string(nCamera) + "x" + std::string(32, 'p');
        // For camera 7 the text is "PwSecret7x" and 32 times p, of which the first 32 characters
        // are copied: the ten and 22 of the p. memcpy adds no terminator; the zero behind them
        // comes from this memset.
        std::memset(request.password, 0, sizeof(request.password));
        std::memcpy(request.password, password.data(), 32);
        request.interfaceType = interfaceType;
        request.addressMode = addressMode;

        CNetworkPacket packet;
        BuildSetNetworkRequest(packet, request);
        std::memcpy(packet.GetSourceAddress(), m_mac, 6);
        std::vector<unsigned char> frame(packet.GetData(), packet.GetData() + packet.GetLength());
        std::vector<Frame> received;
        if (int status = Exchange(frame, "set-network", &received))
            return status;

        CameraRecord expected = request;
        expected.wifiCapability = before.wifiCapability;
        int status = StatusOfMode(interfaceType, addressMode);
        // A status of 0 from StatusOfMode stands for a pair of values that sets no status, and the
        // camera is then expected to keep the one it had.
        expected.currentStatus = static_cast<unsigned char>(status != 0 ? status : before.currentStatus);
        // The check returns an empty text when the camera is as expected, otherwise the words that
        // CheckDumpedCamera puts behind the camera's number.
        return CheckDumpedCamera(nCamera, [&](const SimCamera& camera) {
            std::string diff = Difference(expected, camera.record);
            return diff.empty() ? std::string() : "differs in" + diff;
        });
    }

    // Sends wireless settings to one camera, checks the reply, then looks for the settings in the
    // dump. They are kept beside the camera's record, not in it, so they are compared here
    // directly and not through Difference.
    int SetWireless(int nCamera, int type, int encryption, const std::string& ssid, const std::string& key)
    {
        if (nCamera < 0 || static_cast<size_t>(nCamera) >= m_segment.cameras.size())
            return Fail("no camera " + std::to_string(nCamera));
        CWlanPacket packet;
        BuildSetWirelessRequest(packet, m_segment.cameras[static_cast<size_t>(nCamera)].record.mac,
                                static_cast<unsigned char>(type), static_cast<unsigned char>(encryption), ssid.c_str(),
                                key.c_str());
        std::memcpy(packet.GetSourceAddress(), m_mac, 6);
        std::vector<unsigned char> frame(packet.GetData(), packet.GetData() + packet.GetLength());
        std::vector<Frame> received;
        if (int status = Exchange(frame, "set-wireless", &received))
            return status;
        // Longer values are expected to be cut: of a 70-character key the first 64 remain. Shorter
        // ones are left whole by substr.
        std::string expectedSsid = ssid.substr(0, 32);
        std::string expectedKey = key.substr(0, 64);
        return CheckDumpedCamera(nCamera, [&](const SimCamera& camera) {
            if (camera.wlanType != type || camera.wlanEncryption != encryption || expectedSsid != camera.wlanSsid ||
                expectedKey != camera.wlanKey)
                return std::string("wireless settings differ");
            return std::string();
        });
    }

    // Only sends, for tests that watch the simulator rather than the replies.
    int SendOnly(const std::vector<unsigned char>& request)
    {
        if (!m_socket.Send(request.data(), static_cast<int>(request.size())))
            return Fail("send failed");
        return 0;
    }

    // Set requests for an address no camera has: no answer, no change.
    int ForeignSet()
    {
        // The first camera serves as the pattern for the request, so the dump must hold at least
        // one.
        CameraRecord request = m_segment.cameras[0].record;
        request.mac[0] = 0x0A;  // never a generated or stray address
        request.interfaceType = 1;
        request.addressMode = 1;
        CNetworkPacket network;
        BuildSetNetworkRequest(network, request);
        std::memcpy(network.GetSourceAddress(), m_mac, 6);
        CWlanPacket wireless;
        BuildSetWirelessRequest(wireless, request.mac, 1, 6, "x", "y");
        std::memcpy(wireless.GetSourceAddress(), m_mac, 6);
        std::vector<Frame> received;
        std::vector<unsigned char> first(network.GetData(), network.GetData() + network.GetLength());
        if (int status = Exchange(first, "foreign set-network", &received))
            return status;
        std::vector<unsigned char> second(wireless.GetData(), wireless.GetData() + wireless.GetLength());
        // Exchange assigns the received vector anew, so nothing from the first request is left in
        // it.
        return Exchange(second, "foreign set-wireless", &received);
    }

    // Waits for the dump to count one more applied set, then checks the
    // camera with check and every other camera against the earlier dump.
    template <typename Check>
    int CheckDumpedCamera(int nCamera, Check check)
    {
        Clock::time_point start = Clock::now();
        SimSegment after;
        int nSets = 0;
        std::string error;
        for (;;) {
            // A read that fails, for instance because the dump is not complete at that moment, is
            // simply tried again. If the count was 4 at the start, the wait ends at 5 or more; an
            // older dump could still show the camera unchanged.
            if (ReadDump(m_options.dumpFile, &after, &nSets, &error) && nSets > m_nSets)
                break;
            // Tested after the read, so the dump is looked at once at least. The message carries
            // the text of the last failed read, and nothing if no read failed.
            if (MillisecondsSince(start) > DUMP_TIMEOUT_MS)
                return Fail("the dump never counted the set request (" + error + ")");
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        // Cameras are matched by their position in the two dumps, which needs both lists to have
        // the same length.
        if (after.cameras.size() != m_segment.cameras.size())
            return Fail("the dump lost cameras");
        for (size_t i = 0; i < after.cameras.size(); ++i) {
            const SimCamera& camera = after.cameras[i];
            std::string problem;
            // The addressed camera is judged by the command's own check. The others must keep
            // their record, SSID and key, which shows a set applied to the wrong camera.
            if (i == static_cast<size_t>(nCamera))
                problem = check(camera);
            else if (!Difference(m_segment.cameras[i].record, camera.record).empty() ||
                     std::strcmp(m_segment.cameras[i].wlanSsid, camera.wlanSsid) != 0 ||
                     std::strcmp(m_segment.cameras[i].wlanKey, camera.wlanKey) != 0)
                problem = "changed although not addressed";
            if (!problem.empty())
                return Fail("dumped camera " + std::to_string(i) + ": " + problem);
        }
        std::printf("dump: camera %d changed exactly as requested, the others unchanged\n", nCamera);
        return 0;
    }

    // Names the fields that differ, each with a space in front so that callers can append the
    // result to "differs in"; empty means equal. interfaceType and addressMode are not compared:
    // SetNetwork sees their effect through currentStatus.
    static std::string Difference(const CameraRecord& a, const CameraRecord& b)
    {
        std::string diff;
        const unsigned char* x[] = {a.mac, a.ip, a.netMask, a.gateway, a.dns1, a.dns2, a.dns3};
        const unsigned char* y[] = {b.mac, b.ip, b.netMask, b.gateway, b.dns1, b.dns2, b.dns3};
        const char* names[] = {"mac", "ip", "mask", "gateway", "dns1", "dns2", "dns3"};
        // The three arrays run in parallel and must keep the same order. Entry 0 is the MAC with 6
        // bytes, the others are addresses with 4.
        for (int i = 0; i < 7; ++i) {
            if (std::memcmp(x[i], y[i], i == 0 ? 6 : 4) != 0)
                diff += std::string(" ") + names[i];
        }
        if (a.port1 != b.port1)
            diff += " port1";
        if (a.port2 != b.port2)
            diff += " port2";
        if (a.wifiCapability != b.wifiCapability)
            diff += " wifi";
        // 33 covers 32 characters and the terminator. The comparison stops at the terminator, so
        // bytes behind it do not count as a difference.
        if (std::strncmp(a.cameraName, b.cameraName, 33) != 0)
            diff += " name";
        if (std::strncmp(a.userName, b.userName, 33) != 0)
            diff += " user";
        if (std::strncmp(a.password, b.password, 33) != 0)
            diff += " password";
        if (a.currentStatus != b.currentStatus)
            diff += " status";
        return diff;
    }

    const ClientOptions& m_options;
    SimSegment m_segment;
    // Applied sets counted by the dump when Run began.
    int m_nSets;
    // Filled by Run before a request is built; each request carries it as its source address.
    unsigned char m_mac[6];
    CPacketSocket m_socket;
};

}  // namespace

// Exits with 0 when all checks of the command held, 1 when one failed and 2 when the command line
// is incomplete.
int main(int argc, char** argv)
{
    ClientOptions options;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        // Options may stand before, between or after the command's words. One that needs a value
        // but comes last is kept as a command word, so "discover --flood" has one argument too
        // many and Run refuses it.
        if (arg == "--iface" && i + 1 < argc)
            options.iface = argv[++i];
        else if (arg == "--dump" && i + 1 < argc)
            options.dumpFile = argv[++i];
        else if (arg == "--duplicates")
            options.behaviour.bDuplicates = true;
        else if (arg == "--malformed")
            options.behaviour.bMalformed = true;
        else if (arg == "--flood" && i + 1 < argc)
            options.behaviour.nFlood = std::atoi(argv[++i]);
        else
            options.command.push_back(arg);
    }
    if (options.iface.empty() || options.dumpFile.empty() || options.command.empty()) {
        std::fprintf(stderr, "usage: camsim_client --iface IF --dump FILE [--duplicates] [--malformed] [--flood N] "
                             "discover|scan-ap|set-network I IF MODE|set-wireless I TYPE ENC SSID KEY|foreign-set|send-discover\n");
        return 2;
    }
    // options lives until main returns, which the reference held by the client needs.
    return CWireClient(options).Run();
}
