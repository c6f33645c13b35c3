#pragma once

#include "obd/ecus/iecu.h"

namespace obd {

// The parameters are made from a const ECU reference but need two of its
// plain (non-const) answers; these read them without changing the ECU.
inline DiagnosticProtocol ProtocolOf(const IEcu& ecu)
{
    return const_cast<IEcu&>(ecu).diagnosticProtocol();
}

inline OxygenSensorBank OxygenSensorBanksOf(const IEcu& ecu)
{
    return const_cast<IEcu&>(ecu).oxygenSensorBanks();
}

} // namespace obd
