#pragma once

#include <string>

#include "obd/obdexport.h"

namespace obd {

// One logged adapter message as the troubleshooting view shows it.
struct OBD_EXPORT MessageDataModel {
    MessageDataModel() = default;
    MessageDataModel(std::string time, int direction, std::string data);
    MessageDataModel(const MessageDataModel&) = default;
    MessageDataModel(MessageDataModel&&) = default;
    MessageDataModel& operator=(const MessageDataModel&) = default;
    MessageDataModel& operator=(MessageDataModel&&) = default;

    // ">>" for bytes sent to the adapter, "<<" otherwise.
    std::string getDirectionStr() const;

    std::string time;  // local time "HH:MM:SS"
    int direction = 0; // 1 sent to the adapter, 0 received from it
    std::string data;  // the message as text
};

} // namespace obd
