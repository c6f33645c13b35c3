#pragma once

#include <cstdint>
#include <string>

#include "tvn/tvnexport.h"

namespace tvn {

// One row of vehicle or ECU information, as the pages show it. The fields are
// fixed when the row is made: copying or moving copies them all, and a row
// cannot be assigned.
struct TVN_EXPORT InfoDataModel {
    InfoDataModel(int32_t id, std::string name, std::string value);
    InfoDataModel(const InfoDataModel& other);
    InfoDataModel(InfoDataModel&& other);
    ~InfoDataModel();
    InfoDataModel& operator=(const InfoDataModel&) = delete;
    InfoDataModel& operator=(InfoDataModel&&) = delete;

    const int32_t id;
    const std::string name;
    const std::string value;
};

} // namespace tvn
