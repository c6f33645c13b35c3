/*
 * Answers what the current ECU reports about itself and its vehicle, and builds the catalogue of
 * live-data parameters. A support test asks the ECU object about one info type, while the matching
 * fetch goes through readItem, which makes an item, runs it through a Fetcher and lets a small
 * lambda take the value out for that same ECU. The descriptions and the catalogue need no Fetcher.
 * The calls run inside ecuGuard, so an exception ends as false, an empty string or an empty list,
 * and a caller cannot tell it from missing data.
 */
#include "obd/services/ecuservice.h"

#include "obd/parameters/certificationitems.h"
#include "obd/parameters/parameterfactory.h"
#include "obd/parameters/vehicleidentification.h"
#include "obd/powertrain/batteryvoltage.h"
#include "obd/powertrain/boostpressure.h"
#include "obd/powertrain/enginepower.h"
#include "obd/powertrain/fuelconsumptionfactory.h"
#include "obd/powertrain/torque.h"
#include "obd/scheduling/fetcher.h"
#include "obd/scheduling/serviceguard.h"

namespace obd {

namespace {

// Logs what a call of the service throws and answers its empty result.
constexpr ServiceGuard ecuGuard("EcuService");

// A vehicle weight for the catalogue entries of power and torque, whose
// captions do not depend on it.
constexpr unsigned CATALOGUE_VEHICLE_WEIGHT = 1500;

// Info types of the service 09 items.
constexpr uint8_t INFO_VIN = 0x02;
constexpr uint8_t INFO_CALIBRATION_IDS = 0x04;
constexpr uint8_t INFO_VERIFICATION_NUMBERS = 0x06;
constexpr uint8_t INFO_ENGINE_SERIAL_NUMBER = 0x0D;
constexpr uint8_t INFO_EROTAN = 0x0F;
constexpr uint8_t INFO_GTR_NUMBER = 0x11;
constexpr uint8_t INFO_FUELED_ENGINE_OPERATION = 0x12;
constexpr uint8_t INFO_CERTIFICATION_TEST_GROUP = 0x13;
constexpr uint8_t INFO_DISTANCE_SINCE_EVAP = 0x14;
constexpr uint8_t INFO_MOTORCYCLE_CATEGORY = 0x15;

// Takes only the PID and the description from the parameter, which may therefore be a temporary
// object that never held a reading.
std::shared_ptr<ParameterDataModel> catalogueEntry(PowertrainParameter& parameter)
{
    return std::make_shared<ParameterDataModel>(parameter.pid(), parameter.description(),
                                                std::vector<std::shared_ptr<SensorDataModel>>{});
}

} // namespace

// The class has no fields of its own: both arguments go straight to BaseService.
EcuService::EcuService(const std::shared_ptr<IObdTorvane>& facade,
                       std::shared_ptr<IConnectionService> connectionService)
    : BaseService(facade, std::move(connectionService))
{
}

EcuService::~EcuService() = default;

// The template body lives in this source file, so it can only be instantiated here; a use from
// another source file would not link.
template <typename Item, typename R, typename Read>
R EcuService::readItem(const char* operation, R empty, Read&& read)
{
    // The same empty value serves the early returns below and the guard, so no ECU, no connection,
    // a failed fetch and an exception all look alike to the caller.
    return ecuGuard(operation, empty, [&]() -> R {
        // The local pointer keeps the ECU object alive through the fetch and ensures that the item
        // is read for the ECU checked here, even if the current one changes meanwhile.
        const std::shared_ptr<IEcu> ecu = currentEcu();
        if (!ecu || !isConnected()) {
            return empty;
        }
        auto item = std::make_shared<Item>();
        Fetcher<Item> fetcher(item);
        if (!fetcher.fetch()) {
            return empty;
        }
        // Reading happens inside the guard too, so an exception while the value is taken out also
        // gives the empty result. The lambda runs before readItem returns, which is why callers
        // may capture this.
        return read(*item, ecu);
    });
}

// Unlike readItem this does not ask for an open connection; it needs only a current ECU, and
// without one the test stops at the null check and answers false.
bool EcuService::isInfoTypeSupported(uint8_t infoType)
{
    return ecuGuard("isSupported", false, [&] {
        const std::shared_ptr<IEcu> ecu = currentEcu();
        return ecu && ecu->isSupported(OBD_MODE_VEHICLE_INFORMATION, infoType, 0);
    });
}

std::vector<std::shared_ptr<ParameterDataModel>> EcuService::fetchParameters()
{
    return ecuGuard("fetchParameters", std::vector<std::shared_ptr<ParameterDataModel>>{},
                    [this] { return doFetchParameters(); });
}

// The numbered parameters come first in id order, followed by fuel consumption, battery voltage,
// power, torque and boost pressure. An exception anywhere drops the whole list, since the guard in
// fetchParameters answers an empty one instead of a partial one.
std::vector<std::shared_ptr<ParameterDataModel>> EcuService::doFetchParameters()
{
    std::vector<std::shared_ptr<ParameterDataModel>> models;
    const std::shared_ptr<IEcu> ecu = currentEcu();
    if (!ecu) {
        return models;
    }
    ParameterFactory factory;
    // Ids for which the factory makes nothing are skipped, so the list can be shorter than the id
    // range and a position in it says nothing about the id.
    for (int id = 1; id <= 127; ++id) {
        auto parameter = factory.createParameter(*ecu, static_cast<ParameterIdentifier::Id>(id));
        if (parameter) {
            models.push_back(catalogueEntry(*parameter));
        }
    }
    // The fuel entry is added only when the factory yields an object for this ECU's ignition type.
    // The zero arguments are placeholders, as no consumption is calculated here.
    if (auto fuel = FuelConsumptionFactory(ecu, ecu->ignitionType(), 0.0f, 0, 0.0f)) {
        models.push_back(catalogueEntry(*fuel));
    }
    BatteryVoltage voltage;
    models.push_back(catalogueEntry(voltage));
    EnginePower power(*ecu, CATALOGUE_VEHICLE_WEIGHT);
    models.push_back(catalogueEntry(power));
    Torque torque(*ecu, CATALOGUE_VEHICLE_WEIGHT);
    models.push_back(catalogueEntry(torque));
    BoostPressure boost(*ecu);
    models.push_back(catalogueEntry(boost));
    return models;
}

bool EcuService::isSupported(ParameterIdentifier::Id id)
{
    return ecuGuard("isSupported", false, [&] {
        const std::shared_ptr<IEcu> ecu = currentEcu();
        // The mask keeps the low byte before the cast: an id of 0x10C, for example, is tested as
        // PID 0x0C. Ids that differ only in higher bits therefore get the same answer.
        return ecu && ecu->isSupported(OBD_MODE_CURRENT_DATA, static_cast<uint8_t>(id & 0xFF), 0);
    });
}

std::string EcuService::standardDescription()
{
    return ecuGuard("standardDescription", std::string(), [this] {
        const std::shared_ptr<IEcu> ecu = currentEcu();
        // The descriptions and names here and below come from the ECU object, with no check of the
        // connection; without an ECU they are empty strings.
        return ecu ? ecu->standardDescription() : std::string();
    });
}

std::string EcuService::transportProtocolDescription()
{
    return ecuGuard("transportProtocolDescription", std::string(), [this] {
        const std::shared_ptr<IEcu> ecu = currentEcu();
        return ecu ? ecu->transportProtocolDescription() : std::string();
    });
}

std::string EcuService::ecuName()
{
    return ecuGuard("ecuName", std::string(), [this] {
        const std::shared_ptr<IEcu> ecu = currentEcu();
        return ecu ? ecu->name() : std::string();
    });
}

std::string EcuService::ecuDescription()
{
    return ecuGuard("ecuDescription", std::string(), [this] {
        const std::shared_ptr<IEcu> ecu = currentEcu();
        return ecu ? ecu->description() : std::string();
    });
}

// The info type constants serve only the support tests. The fetch names an item class instead, so
// the constant and the class have to be kept in step by hand.
bool EcuService::isVinSupported()
{
    return isInfoTypeSupported(INFO_VIN);
}

// The fetch does not run the support test first; a caller who wants to avoid a needless request
// asks isVinSupported beforehand. The same holds for the other pairs below.
std::string EcuService::fetchVin()
{
    return readItem<VehicleIdentificationNumber>(
        "fetchVin", std::string(), [](VehicleIdentificationNumber& item, const std::shared_ptr<IEcu>& ecu) {
            return item.vehicleIdentificationNumber(ecu);
        });
}

bool EcuService::isCalibrationIdsSupported()
{
    return isInfoTypeSupported(INFO_CALIBRATION_IDS);
}

std::vector<std::string> EcuService::fetchCalibrationIds()
{
    return readItem<CalibrationIds>(
        "fetchCalibrationIds", std::vector<std::string>{},
        [](CalibrationIds& item, const std::shared_ptr<IEcu>& ecu) { return item.calibrationIds(ecu); });
}

bool EcuService::isCalibrationVerificationNumbersSupported()
{
    return isInfoTypeSupported(INFO_VERIFICATION_NUMBERS);
}

std::vector<std::string> EcuService::fetchCalibrationVerificationNumbers()
{
    return readItem<CalibrationVerificationNumbers>(
        "fetchCalibrationVerificationNumbers", std::vector<std::string>{},
        [](CalibrationVerificationNumbers& item, const std::shared_ptr<IEcu>& ecu) {
            return item.verificationNumbers(ecu);
        });
}

bool EcuService::isEngineSerialNumberSupported()
{
    return isInfoTypeSupported(INFO_ENGINE_SERIAL_NUMBER);
}

std::string EcuService::fetchEngineSerialNumber()
{
    return readItem<EngineSerialNumber>(
        "fetchEngineSerialNumber", std::string(),
        [](EngineSerialNumber& item, const std::shared_ptr<IEcu>& ecu) { return item.engineSerialNumber(ecu); });
}

bool EcuService::isErotanSupported()
{
    return isInfoTypeSupported(INFO_EROTAN);
}

std::string EcuService::fetchErotan()
{
    return readItem<Erotan>("fetchErotan", std::string(),
                            [](Erotan& item, const std::shared_ptr<IEcu>& ecu) { return item.erotan(ecu); });
}

bool EcuService::isGtrNumberSupported()
{
    return isInfoTypeSupported(INFO_GTR_NUMBER);
}

std::string EcuService::fetchGtrNumber()
{
    return readItem<GtrNumber>("fetchGtrNumber", std::string(),
                               [](GtrNumber& item, const std::shared_ptr<IEcu>& ecu) { return item.revision(ecu); });
}

bool EcuService::isFueledEngineOperationSupported()
{
    return isInfoTypeSupported(INFO_FUELED_ENGINE_OPERATION);
}

std::string EcuService::fetchFueledEngineOperation()
{
    return readItem<FueledEngineOperation>("fetchFueledEngineOperation", std::string(),
                                           [](FueledEngineOperation& item, const std::shared_ptr<IEcu>& ecu) {
                                               // A negative counter means no value and gives an
                                               // empty string, while zero is a real count: -1 gives
                                               // nothing, 0 gives "0 cnts" and 42 gives "42 cnts".
                                               const int counter = item.ignitionCycleCounter(ecu);
                                               return counter < 0 ? std::string() : std::to_string(counter) + " cnts";
                                           });
}

bool EcuService::isCertificationTestGroupSupported()
{
    return isInfoTypeSupported(INFO_CERTIFICATION_TEST_GROUP);
}

std::string EcuService::fetchCertificationTestGroup()
{
    return readItem<CertificationTestGroup>(
        "fetchCertificationTestGroup", std::string(),
        [](CertificationTestGroup& item, const std::shared_ptr<IEcu>& ecu) { return item.identifier(ecu); });
}

bool EcuService::isDistanceTraveledSinceEvapSupported()
{
    return isInfoTypeSupported(INFO_DISTANCE_SINCE_EVAP);
}

std::string EcuService::fetchDistanceTraveledSinceEvap()
{
    return readItem<DistanceTraveledSinceEvap>(
        "fetchDistanceTraveledSinceEvap", std::string(),
        [this](DistanceTraveledSinceEvap& item, const std::shared_ptr<IEcu>& ecu) {
            // The unit system is asked for on each call, after the fetch has succeeded, so the
            // text follows the setting in force at that moment.
            return item.distance(ecu, unitSystem());
        });
}

bool EcuService::isMotorcycleCategoryTypeApprovalSupported()
{
    return isInfoTypeSupported(INFO_MOTORCYCLE_CATEGORY);
}

std::string EcuService::fetchMotorcycleCategoryTypeApproval()
{
    return readItem<MotorcycleCategoryTypeApproval>(
        "fetchMotorcycleCategoryTypeApproval", std::string(),
        [](MotorcycleCategoryTypeApproval& item, const std::shared_ptr<IEcu>& ecu) -> std::string {
            // The explicit return type of the lambda is needed, because the string literals and
            // the empty braces would not deduce to one type. Any other category gives an empty
            // string, the same as a failed fetch.
            switch (item.category(ecu)) {
            case MotorcycleCategoryTypeApproval::L3eA2:
                return "L3e-A2 (Medium-performance motorcycle)";
            case MotorcycleCategoryTypeApproval::L3eA3:
                return "L3e-A3 (High-performance motorcycle)";
            default:
                return {};
            }
        });
}

// ---------------------------------------------------------------------------

namespace EcuServiceBuilder {

// Construction goes through the same guard object as the calls, and the caller gets the service
// only as its interface.
std::shared_ptr<IEcuService> create(const std::shared_ptr<IObdTorvane>& facade,
                                    std::shared_ptr<IConnectionService> connectionService)
{
    return ecuGuard.make<EcuService>(facade, std::move(connectionService));
}

} // namespace EcuServiceBuilder

} // namespace obd
