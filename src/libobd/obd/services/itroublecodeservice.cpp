/*
 * Defines the interface's defaulted constructors, assignment and destructor out of line, so they
 * are compiled in the library.
 */
#include "obd/services/itroublecodeservice.h"

namespace obd {

ITroubleCodeService::ITroubleCodeService() = default;
ITroubleCodeService::ITroubleCodeService(const ITroubleCodeService&) = default;
ITroubleCodeService& ITroubleCodeService::operator=(const ITroubleCodeService&) = default;
ITroubleCodeService::~ITroubleCodeService() = default;

} // namespace obd
