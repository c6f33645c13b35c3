/*
 * Takes the texts by value and moves them into the record, so temporaries are not copied again.
 */
#include "obd/framework/testroutinedatamodel.h"

namespace obd {

TestRoutineDataModel::TestRoutineDataModel(int id, int result, std::string nackText, std::string name,
                                           std::string description)
    : id(id)
    , result(result)
    , nackText(std::move(nackText))
    , name(std::move(name))
    , description(std::move(description))
{
}

} // namespace obd
