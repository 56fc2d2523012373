// What the scanner would keep of a stream of frames: the same filter (length,
// frame type, opcode per phase) and the same merge, from the protocol
// library. Tests feed the simulator's output through it.
#pragma once

#include "cameraframes.h"
#include "recordlist.h"
#include "scanmerge.h"

#include <vector>

class CScannerModel {
public:
    explicit CScannerModel(int nPhase) : m_nPhase(nPhase), m_nAccepted(0) {}

    // True when the scanner would accept the frame.
    bool Feed(const std::vector<unsigned char>& frame)
    {
        int n = static_cast<int>(frame.size());
        const unsigned char* p = frame.data();
        if (!IsProtocolFrame(n, p) || !IsAcceptedInPhase(m_nPhase, FrameOpcode(n, p)))
            return false;
        ++m_nAccepted;
        if (m_nPhase == PHASE_DISCOVERY) {
            if (FrameOpcode(n, p) == OP_AP_LIST)
                MergeAccessPointList(m_accessPoints, n, p);
            else
                MergeDiscoveryReply(m_cameras, n, p);
        }
        return true;
    }

    std::vector<CameraRecord> Cameras() const
    {
        std::vector<CameraRecord> items;
        m_cameras.Snapshot(&items);
        return items;
    }
    std::vector<AccessPointRecord> AccessPoints() const
    {
        std::vector<AccessPointRecord> items;
        m_accessPoints.Snapshot(&items);
        return items;
    }
    int Accepted() const { return m_nAccepted; }

private:
    int m_nPhase;
    int m_nAccepted;
    CRecordList<CameraRecord> m_cameras;
    CRecordList<AccessPointRecord> m_accessPoints;
};
