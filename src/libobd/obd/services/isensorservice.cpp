/*
 * Supplies the defaulted constructors, assignment and destructor that the sensor interface
 * declares without bodies.
 */
#include "obd/services/isensorservice.h"

namespace obd {

ISensorService::ISensorService() = default;
ISensorService::ISensorService(const ISensorService&) = default;
ISensorService& ISensorService::operator=(const ISensorService&) = default;
ISensorService::~ISensorService() = default;

} // namespace obd
