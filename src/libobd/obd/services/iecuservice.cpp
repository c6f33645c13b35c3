/*
 * Holds the defaulted special members of the interface, which its header only declares.
 */
#include "obd/services/iecuservice.h"

namespace obd {

IEcuService::IEcuService() = default;
IEcuService::IEcuService(const IEcuService&) = default;
IEcuService& IEcuService::operator=(const IEcuService&) = default;
IEcuService::~IEcuService() = default;

} // namespace obd
