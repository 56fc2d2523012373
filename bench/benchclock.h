// A monotonic microsecond clock for measurements (the performance counter).
#pragma once

#include <windows.h>

#include <cstdint>

inline int64_t BenchNowUs()
{
    // Queried once, since the frequency stays fixed while the system runs.
    static const int64_t s_nFrequency = [] {
        LARGE_INTEGER f;
        ::QueryPerformanceFrequency(&f);
        return static_cast<int64_t>(f.QuadPart);
    }();
    LARGE_INTEGER now;
    ::QueryPerformanceCounter(&now);
    // Whole seconds and the remainder are scaled apart, so a large count does not overflow:
    // 25000000 ticks at 10000000 a second give 2000000 + 500000.
    return static_cast<int64_t>(now.QuadPart) / s_nFrequency * 1000000 +
           static_cast<int64_t>(now.QuadPart) % s_nFrequency * 1000000 / s_nFrequency;
}

inline double UsToMs(int64_t nUs)
{
    return static_cast<double>(nUs) / 1000.0;
}
