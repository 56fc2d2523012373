// The finder view with the driver double as W32N55.dll: tests choose how
// many adapters it lists, hand frames to the worker's reads and see every
// frame the view sends and the adapter it went out on.
#pragma once

#include "fakedriver.h"
#include "finderharness.h"
#include "linkharness.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

class DriverView : public ::testing::Test {
protected:
    void SetUp() override { g_fake.Reset(); }
    void TearDown() override { g_fake.Reset(); }
};

// The double lists nCount adapters, "Adapter i" on device DeviceName(i).
void SetAdapters(int nCount);
std::string DeviceName(int nRow);

// Picks row nRow in the adapter box as the user does and waits until the
// worker receives on that adapter.
void ChooseAdapter(CFinderHarness& h, int nRow);

// A frame arriving on the adapter the worker receives on, and the wait
// until the camera (access-point) list shows nRows rows.
void DeliverFromDriver(CFinderHarness& h, const std::vector<unsigned char>& frame, int nRows);
void DeliverAccessPoints(CFinderHarness& h, const std::vector<unsigned char>& frame, int nRows);
