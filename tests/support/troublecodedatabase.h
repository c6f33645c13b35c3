#pragma once

#include "obd/framework/dtcreader.h"

namespace obd::test {

// The built-in trouble-code database loads on its first lookup, and the
// library makes that lookup on its worker thread while it decodes the first
// list of codes a car sends: inside that request's time-out. A test program
// loads it before its tests, so that on a busy machine the first code read of
// a process is not timed against the loading of the whole table (the loading
// itself is tested in the library's suites).
inline void loadTroubleCodeDatabase()
{
    (void)obd::DtcReader::getTroubleCodes("P0000");
}

} // namespace obd::test
