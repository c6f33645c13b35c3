/*
 * Defines the interface's copy operations, constructor and destructor out of line, all defaulted,
 * in one translation unit.
 */
#include "obd/services/idiagnosticsservice.h"

namespace obd {

IDiagnosticsService::IDiagnosticsService() = default;
IDiagnosticsService::IDiagnosticsService(const IDiagnosticsService&) = default;
IDiagnosticsService& IDiagnosticsService::operator=(const IDiagnosticsService&) = default;
IDiagnosticsService::~IDiagnosticsService() = default;

} // namespace obd
