#include "tvn/infodatamodel.h"

namespace tvn {

InfoDataModel::InfoDataModel(int32_t id_, std::string name_, std::string value_)
    : id(id_)
    , name(std::move(name_))
    , value(std::move(value_))
{
}

InfoDataModel::InfoDataModel(const InfoDataModel& other) = default;

// The fields are constant: a move copies them and leaves the source whole.
InfoDataModel::InfoDataModel(InfoDataModel&& other)
    : id(other.id)
    , name(other.name)
    , value(other.value)
{
}

InfoDataModel::~InfoDataModel() = default;

} // namespace tvn
