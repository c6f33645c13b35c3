/*
 * Stores one logged message, moving the texts in, and derives its arrow from the direction number.
 */
#include "obd/framework/messagedatamodel.h"

#include <utility>

namespace obd {

MessageDataModel::MessageDataModel(std::string time_, int direction_, std::string data_)
    : time(std::move(time_))
    , direction(direction_)
    , data(std::move(data_))
{
}

std::string MessageDataModel::getDirectionStr() const
{
    // Only exactly 1 counts as sent; 0 and every other number give "<<".
    return direction == 1 ? ">>" : "<<";
}

} // namespace obd
