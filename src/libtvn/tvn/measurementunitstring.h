#pragma once

#include <string>

#include "obd/framework/measurementunit.h"
#include "tvn/tvnexport.h"

namespace tvn {

// The short English label of a unit code ("km/h", "°C"), UTF-8; the empty text
// for code 0 and for any code outside 0 to 65.
TVN_EXPORT std::string ConvertMeasurementUnitToString(MeasurementUnit unit);

} // namespace tvn
