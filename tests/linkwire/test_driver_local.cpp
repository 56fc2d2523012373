// The real driver library without a segment: in a namespace that holds only
// loopback, and with the capture library missing.
#include "adapterlist.h"
#include "linktesthooks.h"
#include "rawio.h"
#include "w32ndriver.h"

#include <gtest/gtest.h>

namespace {

bool FrameCallback(void*, int, unsigned char*)
{
    return true;
}

class LoopbackOnly : public ::testing::Test {
protected:
    // The trace counts below are exact, so lines left by an earlier test have to go first.
    void SetUp() override { ClearTrace(); }
};

TEST_F(LoopbackOnly, NoAdapterIsListed)
{
    HANDLE hList = W32N_OpenAdapterList();
    ASSERT_NE(hList, INVALID_HANDLE_VALUE) << "the capture library is there";
    // An empty list is not a failure: the list handle is valid, and only the first step through it
    // finds nothing.
    EXPECT_EQ(W32N_GetFirstAdapter(hList), INVALID_HANDLE_VALUE);
    W32N_CloseAdapterList(hList);
    CAdapterList list;
    EXPECT_EQ(list.GetCount(), 0);
    EXPECT_EQ(list.GetSelectedItem(), nullptr);
}

TEST_F(LoopbackOnly, AnUnknownDeviceDoesNotOpen)
{
    const char* pszDevice = "\\Device\\NPF_{00000000-DEAD-BEEF-0000-000000000000}";
    EXPECT_EQ(W32N_OpenAdapter(pszDevice), INVALID_HANDLE_VALUE);
    EXPECT_NE(W32N_GetLastError(), 0u);
    // Run and SendFrame open the device on their own, so both meet the same failure. Their trace
    // lines differ at the start, \"Could Not\" against \"Driver Could Not\", so neither is counted
    // for the other.
    EXPECT_EQ(CReceiveLoop().Run(pszDevice, FrameCallback, nullptr), 0);
    EXPECT_EQ(CountTracePrefix("Could Not Open Adapter; Error 0x"), 1);
    unsigned char frame[60] = {};
    SendFrame(pszDevice, frame, sizeof(frame));
    EXPECT_EQ(CountTracePrefix("Driver Could Not Open Adapter; Error 0x"), 1);
}

TEST_F(LoopbackOnly, UnknownHandlesAreRefused)
{
    // A made-up value that no open call returned. The calls with a result must report the failure;
    // the three closing calls at the end have none to check and only need to come back.
    HANDLE hBogus = reinterpret_cast<HANDLE>(static_cast<ULONG_PTR>(0x4321));
    DRIVER_REQUEST request = {};
    OVERLAPPED overlapped = {};
    EXPECT_EQ(W32N_MakeNdisRequest(hBogus, &request, &overlapped, TRUE), NDIS_STATUS_FAILURE);
    DWORD dwSize = 0;
    EXPECT_EQ(W32N_GetAdapterLabel(hBogus, nullptr, &dwSize), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    EXPECT_EQ(W32N_GetFirstAdapter(hBogus), INVALID_HANDLE_VALUE);
    unsigned char frame[60] = {};
    DWORD dwSent = 0;
    EXPECT_FALSE(W32N_PacketSend(hBogus, frame, sizeof(frame), &dwSent, &overlapped));
    EXPECT_EQ(W32N_GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    W32N_CloseAdapter(hBogus);
    W32N_ReleaseAdapter(hBogus);
    W32N_CloseAdapterList(hBogus);
}

// Run with the capture library switched off (WINEDLLOVERRIDES=wpcap=d).
class NoCaptureLibrary : public ::testing::Test {
protected:
    void SetUp() override { ClearTrace(); }
};

TEST_F(NoCaptureLibrary, NoAdaptersAndTheLastErrorSaysWhy)
{
    // Unlike the loopback-only case, here the list itself cannot be opened, and the error code
    // tells the two apart.
    EXPECT_EQ(W32N_OpenAdapterList(), INVALID_HANDLE_VALUE);
    EXPECT_EQ(W32N_GetLastError(), static_cast<DWORD>(ERROR_MOD_NOT_FOUND));
    CAdapterList list;
    EXPECT_EQ(list.GetCount(), 0);
    // An index past the end gives null, and in an empty list row 0 is already past it.
    EXPECT_EQ(list.GetItem(0), nullptr);
}

TEST_F(NoCaptureLibrary, NothingOpensNothingIsSent)
{
    const char* pszDevice = "\\Device\\NPF_{00000008-0000-0000-0000-4E6574446576}";
    EXPECT_EQ(W32N_OpenAdapter(pszDevice), INVALID_HANDLE_VALUE);
    EXPECT_EQ(W32N_GetLastError(), static_cast<DWORD>(ERROR_MOD_NOT_FOUND));
    EXPECT_EQ(CReceiveLoop().Run(pszDevice, FrameCallback, nullptr), 0);
    // 0x7E is 126, ERROR_MOD_NOT_FOUND, so the traced text carries the same reason as the last
    // error.
    EXPECT_EQ(CountTrace("Could Not Open Adapter; Error 0x0000007E\n"), 1);
    unsigned char frame[155] = {};
    SendFrame(pszDevice, frame, sizeof(frame));
    EXPECT_EQ(CountTrace("Driver Could Not Open Adapter; Error 0x0000007E\n"), 1);
}

}  // namespace
