/*
 * Lists the test routines that the current ECU supports and starts one of them on request. Listing
 * only reads the supported ids and marks the records UNKNOWN, while activation runs a TestRoutine
 * through a Fetcher and maps the outcome to a result and a refusal text. Records from both paths
 * are built by makeRecord, which adds the name and description found in a fixed table.
 */
#include "obd/services/routineservice.h"

#include "obd/parameters/monitortestitem.h"
#include "obd/parameters/testroutine.h"
#include "obd/scheduling/fetcher.h"
#include "obd/scheduling/serviceguard.h"

namespace obd {

namespace {

// Logs what a call of the service throws and answers its empty result.
constexpr ServiceGuard routineGuard("RoutineService");

// The texts are string literals, so the pointers that routineName() and routineDescription() hand
// out stay valid for the whole run.
struct RoutineText {
    int id;
    const char* name;
    const char* description;
};

const RoutineText ROUTINE_TEXTS[] = {
    {0x01, "Evaporative system leak test",
     "This service enables the conditions required to conduct an evaporative system leak test, but does not "
     "actually run the test. The vehicle manufacturer is responsible to determine the criteria to automatically "
     "stop the test."},
    {0x02, "Particulate Filter Regeneration",
     "This service requests the vehicle to initiate a PF regeneration. The vehicle manufacturer is responsible to "
     "determine the criteria to enable, start and stop the test."},
    {0x03, "Inducement System Reinitialization",
     "This service requests the vehicle to initiate a reinitialize the inducement system. The vehicle manufacturer "
     "is responsible to determine the criteria to enable, start and stop the test."},
};

// Only the low byte counts, so 0x0801 finds the row of 0x01. Null when the table has no row for
// it.
const RoutineText* findText(int testId)
{
    for (const RoutineText& row : ROUTINE_TEXTS) {
        if (row.id == (testId & 0xFF))
            return &row;
    }
    return nullptr;
}

// An empty nackText means that there is no refusal code to explain.
std::shared_ptr<TestRoutineDataModel> makeRecord(int testId, int result, std::string nackText)
{
    return std::make_shared<TestRoutineDataModel>(testId, result, std::move(nackText),
                                                  RoutineService::routineName(testId),
                                                  RoutineService::routineDescription(testId));
}

} // namespace

RoutineService::RoutineService(const std::shared_ptr<IObdTorvane>& facade,
                               std::shared_ptr<IConnectionService> connectionService)
    : BaseService(facade, std::move(connectionService))
{
}

const char* RoutineService::routineName(int testId)
{
    const RoutineText* text = findText(testId);
    // An unknown id still yields a text, never null, so the result can be turned into a
    // std::string without a check.
    return text ? text->name : "NA";
}

const char* RoutineService::routineDescription(int testId)
{
    const RoutineText* text = findText(testId);
    return text ? text->description : "";
}

std::vector<std::shared_ptr<TestRoutineDataModel>> RoutineService::fetchTestRoutines()
{
    using Routines = std::vector<std::shared_ptr<TestRoutineDataModel>>;
    return routineGuard("fetchTestRoutines", Routines{}, [this] {
        Routines routines;
        std::shared_ptr<IEcu> ecu = currentEcu();
        // The empty list given here looks the same to the caller as an ECU that supports no
        // routine.
        if (!ecu || !isConnected())
            return routines;
        for (uint8_t id : ecu->supportedIds(OBD_MODE_CONTROL, 0)) {
            // Ids 1 to 3 are the ones with a row in ROUTINE_TEXTS, so a new row there stays
            // unlisted until this range grows with it. Id 0x20 masks to 0 and is skipped as a
            // bitmap id; 0x04 fails the upper bound.
            if ((id & 0x1F) == 0 || id < 1 || id > 3)
                continue;
            routines.push_back(makeRecord(id, TestRoutine::UNKNOWN, std::string()));
        }
        return routines;
    });
}

std::shared_ptr<TestRoutineDataModel> RoutineService::activateTestRoutine(int testId)
{
    return routineGuard("activateTestRoutine", std::shared_ptr<TestRoutineDataModel>{},
                        [this, testId] { return activate(testId); });
}

// Null without a current ECU or a connection; past that check a record comes back for every
// outcome, unless something throws. It has no guard of its own, so it must be called through
// activateTestRoutine().
std::shared_ptr<TestRoutineDataModel> RoutineService::activate(int testId)
{
    std::shared_ptr<IEcu> ecu = currentEcu();
    if (!ecu || !isConnected())
        return nullptr;
    // The request carries the low byte of the id, the same byte that findText() matches, while the
    // record keeps testId as it was passed.
    auto routine = std::make_shared<TestRoutine>(static_cast<uint8_t>(testId), ecu->transportProtocol());
    // The fetch returns only once the worker is done with the query, so the
    // outcome and the kept code are read after the worker wrote them.
    const bool ok = Fetcher<TestRoutine>(routine).fetch();
    if (ok) {
        switch (routine->result(*ecu)) {
        case TestRoutine::ACKNOWLEDGED:
            return makeRecord(testId, TestRoutine::ACKNOWLEDGED, std::string());
        case TestRoutine::FAILED:
            // A refusal on the older buses comes without a negative-response
            // code; it must not read as the text of code 0 ("Acknowledged").
            return makeRecord(testId, TestRoutine::FAILED,
                              routine->nack() != 0 ? NackToString(routine->nack()) : std::string());
        default:
            return makeRecord(testId, TestRoutine::UNKNOWN, std::string());
        }
    }
    // A failed fetch can still hold an answer: a kept negative-response code means that the ECU
    // refused, which is FAILED with its text. Without a code nothing is known about the routine,
    // hence UNKNOWN below.
    if (routine->nack() != 0)
        return makeRecord(testId, TestRoutine::FAILED, NackToString(routine->nack()));
    return makeRecord(testId, TestRoutine::UNKNOWN, std::string());
}

// ---------------------------------------------------------------------------

namespace RoutineServiceBuilder {

std::shared_ptr<IRoutineService> create(const std::shared_ptr<IObdTorvane>& facade,
                                        std::shared_ptr<IConnectionService> connectionService)
{
    return routineGuard.make<RoutineService>(facade, std::move(connectionService));
}

} // namespace RoutineServiceBuilder

} // namespace obd
