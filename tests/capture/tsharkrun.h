// Runs tshark with the dissector on a capture and reads what it shows: the
// fields of every packet (from PDML) or the packets a display filter selects.
#pragma once

#include <string>
#include <vector>

struct ShownField {
    std::string name;      // "kestrova.ip", "_ws.expert", ...
    std::string show;      // the value as text
    std::string showname;  // the whole line of the packet tree
};

struct ShownPacket {
    std::vector<ShownField> fields;
    bool bLuaError = false;
};

class CTshark {
public:
    CTshark(const std::string& tshark, const std::string& dissector, const std::string& capture)
        : m_tshark(tshark), m_dissector(dissector), m_capture(capture)
    {
    }

    // Every packet of the capture, in order. False (with a message) when
    // tshark fails or reports anything on standard error but its root notice.
    bool ReadPackets(std::vector<ShownPacket>* pPackets, std::string* pError) const;
    // Numbers (from 1) of the packets the display filter selects.
    bool Select(const std::string& filter, std::vector<int>* pNumbers, std::string* pError) const;

private:
    bool Run(const std::string& arguments, std::string* pOutput, std::string* pError) const;

    std::string m_tshark;
    std::string m_dissector;
    std::string m_capture;
};
