#pragma once

#include <ctime>

// Processor time spent so far, in seconds: by the whole process (CLOCK_PROCESS_CPUTIME_ID) or
// by the calling thread (CLOCK_THREAD_CPUTIME_ID). A read that spins while it waits shows
// here, however its wall-clock time looks.
inline double cpuSeconds(clockid_t clock) {
    timespec ts{};
    ::clock_gettime(clock, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

inline double processCpuSeconds() {
    return cpuSeconds(CLOCK_PROCESS_CPUTIME_ID);
}
