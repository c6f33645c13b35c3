/*
 * Builds trouble-code records by copying the given texts into the fields unchecked. The
 * three-argument constructor fills in "Generic" itself, the same text that DtcReader uses when it
 * creates default records for codes outside manufacturer-controlled ranges.
 */
#include "obd/framework/dtcdatamodel.h"

namespace obd {

DtcDataModel::DtcDataModel(const DtcDataModel& other) = default;

DtcDataModel::DtcDataModel(const std::string& code, const std::string& description, const std::string& system,
                           const std::string& manufacturer)
    : code(code)
    , description(description)
    , system(system)
    , manufacturer(manufacturer)
{
}

DtcDataModel::DtcDataModel(const std::string& code, const std::string& description, const std::string& system)
    : code(code)
    , description(description)
    , system(system)
    , manufacturer("Generic")
{
}

DtcDataModel::~DtcDataModel() = default;

} // namespace obd
