#pragma once

// What several benchmarks read of their own process.

#include <fstream>
#include <unistd.h>

// The process's resident memory in KiB (/proc/self/statm).
inline double residentKb()
{
    std::ifstream statm("/proc/self/statm");
    long size = 0;
    long resident = 0;
    statm >> size >> resident;
    return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) / 1024.0;
}
