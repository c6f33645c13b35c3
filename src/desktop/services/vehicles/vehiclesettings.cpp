#include "services/vehicles/vehiclesettings.h"

#include <QString>

#include <algorithm>
#include <cmath>
#include <limits>
#include <sstream>
#include <type_traits>

#include "common/tracelogger.h"
#include "services/constants.h"
#include "services/settings/settings.h"
#include "transport/storedlist.h"

namespace torvane {
namespace {

vantrel::NullDebugStream& settingsDebug()
{
    static vantrel::NullDebugStream stream;
    return stream;
}

// Stores that cannot list their entries are read up to these many profiles
// and ECUs a profile.
constexpr int kMaxUnlistedProfiles = 1000;
constexpr int kMaxUnlistedEcus = 64;
// A sensor is a service 01 PID: one byte, listed once.
constexpr int kMaxSensorId = 0xFF;

std::string arrayKey(const std::string& array, int n, const std::string& name)
{
    return array + '/' + std::to_string(n) + '/' + name;
}

std::string vehicleKey(int n, const std::string& name)
{
    return arrayKey(keys::kVehicles, n, name);
}

// Hundredths of a float value, cut toward zero, as the OBD library stores its
// own: the float's binary error is allowed for before the cut, so 2.1 stores
// 210 (not 209) and reads back as the same float, while 1.057 still stores
// 105. Values beyond the int range are held at its ends.
int toHundredths(float value)
{
    if (std::isnan(value))
        return 0;
    const double scaled = static_cast<double>(value) * 100.0;
    const double tolerance = std::max(1e-4, std::fabs(scaled) * 1e-6);
    const double cut = std::trunc(scaled + (scaled < 0 ? -tolerance : tolerance));
    if (cut >= static_cast<double>(std::numeric_limits<int>::max()))
        return std::numeric_limits<int>::max();
    if (cut <= static_cast<double>(std::numeric_limits<int>::min()))
        return std::numeric_limits<int>::min();
    return static_cast<int>(cut);
}

// A profile's names as the forms take them: a longer one (a file edited by
// hand) is cut after whole characters.
std::string boundedName(const std::string& text)
{
    QString name = QString::fromStdString(text);
    if (name.size() <= kMaxNameLength)
        return text;
    name.truncate(kMaxNameLength);
    if (name.back().isHighSurrogate())
        name.chop(1);
    return name.toStdString();
}

float fromHundredths(int value)
{
    return static_cast<float>(value) / 100.0f;
}

// "5,12,7": the values in decimal, comma-separated; an empty list is "".
template <typename T>
std::string formatIds(const std::vector<T>& ids)
{
    std::string text;
    for (std::size_t i = 0; i < ids.size(); ++i) {
        if (i > 0)
            text += ',';
        text += std::to_string(static_cast<int>(ids[i]));
    }
    return text;
}

// Splits at every comma and reads each piece as a text stream reads an int
// (leading white space skipped, up to the first character that cannot go on
// the number). Pieces without a number, numbers beyond the int range and
// numbers below the minimum are dropped.
std::vector<int> parseIds(const std::string& text, int minimum)
{
    std::vector<int> ids;
    std::size_t start = 0;
    while (true) {
        const std::size_t comma = text.find(',', start);
        const std::string piece = text.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        std::istringstream stream(piece);
        int value = 0;
        if (stream >> value && value >= minimum)
            ids.push_back(value);
        if (comma == std::string::npos)
            break;
        start = comma + 1;
    }
    return ids;
}

} // namespace

VehicleSettings::VehicleSettings(const std::shared_ptr<obd::ISettings>& settings)
    : m_settings(settings)
{
    if (m_settings)
        m_vehicles = loadVehicles();
    m_dirty = false;
}

VehicleSettings::~VehicleSettings()
{
    if (!m_dirty)
        return;
    settingsDebug() << "Save changed vehicle data";
    try {
        saveVehicles();
        flush();
    } catch (const std::exception& e) {
        LOG_ERROR << "Failed to save vehicles: " << e.what();
    } catch (...) {
        LOG_ERROR << "Failed to save vehicles";
    }
}

void VehicleSettings::storeVehicle(const std::shared_ptr<VehicleDescriptor>& vehicle)
{
    if (!vehicle)
        return;
    const std::string id = vehicle->id();
    const auto found = std::find_if(m_vehicles.begin(), m_vehicles.end(),
                                    [&](const std::shared_ptr<VehicleDescriptor>& v) { return v->id() == id; });
    if (found != m_vehicles.end())
        m_vehicles.erase(found);
    m_vehicles.push_back(vehicle);
    m_dirty = true;
    saveVehicles();
    flush();
}

void VehicleSettings::removeVehicle(const std::shared_ptr<VehicleDescriptor>& vehicle)
{
    if (!vehicle)
        return;
    const std::string id = vehicle->id();
    const auto found = std::find_if(m_vehicles.begin(), m_vehicles.end(),
                                    [&](const std::shared_ptr<VehicleDescriptor>& v) { return v->id() == id; });
    if (found == m_vehicles.end())
        return;
    m_vehicles.erase(found);
    m_dirty = true;
    saveVehicles();
    flush();
}

std::vector<std::shared_ptr<VehicleDescriptor>> VehicleSettings::vehicles()
{
    return m_vehicles;
}

std::vector<std::shared_ptr<VehicleDescriptor>> VehicleSettings::loadVehicles()
{
    std::vector<std::shared_ptr<VehicleDescriptor>> vehicles;
    // Every profile the file holds: its size key is written last and is lost
    // first when the file is cut short.
    const StoredList list = readStoredList(*m_settings, keys::kVehicles, kMaxUnlistedProfiles);
    bool clean = list.sizeAgrees;
    for (int n : list.indices) {
        if (auto vehicle = loadVehicle(n))
            vehicles.push_back(std::move(vehicle));
        else
            clean = false;
    }
    if (!clean) {
        LOG_ERROR << "The vehicle profiles in the settings file are damaged: " << vehicles.size() << " of "
                  << list.indices.size() << " read";
        // The next save rewrites the profiles: the file as it was is kept.
        if (auto* store = dynamic_cast<Settings*>(m_settings.get()))
            store->setAsideDamagedFile();
    }
    return vehicles;
}

std::shared_ptr<VehicleDescriptor> VehicleSettings::loadVehicle(int n)
{
    obd::ISettings& settings = *m_settings;
    std::string name;
    if (!settings.getString(vehicleKey(n, keys::kVehicleName), name))
        return nullptr;
    std::string licensePlate;
    if (!settings.getString(vehicleKey(n, keys::kVehicleLicensePlate), licensePlate))
        return nullptr;

    int value = 0;
    int curbWeight = VehicleDescriptor::kDefaultCurbWeight;
    if (settings.getInt(vehicleKey(n, keys::kVehicleCurbWeight), value) && value > 0)
        curbWeight = value;
    float engineDisplacement = VehicleDescriptor::kDefaultEngineDisplacement;
    if (settings.getInt(vehicleKey(n, keys::kVehicleEngineDisplacement), value))
        engineDisplacement = fromHundredths(value);
    int volumetricEfficiency = VehicleDescriptor::kDefaultVolumetricEfficiency;
    if (settings.getInt(vehicleKey(n, keys::kVehicleVolumetricEfficiency), value) && value >= 1 && value <= 100)
        volumetricEfficiency = value;
    float fuelCorrectionFactor = VehicleDescriptor::kDefaultFuelCorrectionFactor;
    if (settings.getInt(vehicleKey(n, keys::kVehicleFuelCorrectionFactor), value))
        fuelCorrectionFactor = fromHundredths(value);
    int fuelType = VehicleDescriptor::kDefaultFuelType;
    if (settings.getInt(vehicleKey(n, keys::kVehicleFuelType), value) && value >= VehicleDescriptor::kFuelDetect &&
        value <= VehicleDescriptor::kFuelDiesel)
        fuelType = value;

    std::string avatar;
    if (!settings.getString(vehicleKey(n, keys::kVehicleAvatar), avatar)) {
        LOG_ERROR << "Failed to restore avatar";
        avatar.clear();
    }
    std::string modelYear;
    if (!settings.getString(vehicleKey(n, keys::kVehicleModelYear), modelYear)) {
        LOG_ERROR << "Failed to restore model year";
        modelYear.clear();
    }
    std::string vin;
    if (!settings.getString(vehicleKey(n, keys::kVehicleVin), vin)) {
        LOG_ERROR << "Failed to restore vin";
        vin.clear();
    }

    auto vehicle = std::make_shared<VehicleDescriptor>(boundedName(name), boundedName(licensePlate), boundedName(vin),
                                                       boundedName(modelYear), avatar, fuelType, fuelCorrectionFactor,
                                                       volumetricEfficiency, engineDisplacement, curbWeight);

    // 0 is what a never-connected profile writes: it stays never connected
    // rather than turning into the first second of 1970.
    int seconds = 0;
    if (settings.getInt(vehicleKey(n, keys::kVehicleLastConnected), seconds) && seconds > 0)
        vehicle->setLastConnected(obd::CDateTime(seconds));

    // Reads one nested array into a map; false when it has no entries. Ids
    // above `maximum` are dropped, and with `once` an id listed twice.
    const auto readMap = [&](const std::string& list, const std::string& idsKey, int minimum, int maximum, bool once,
                             auto& map) {
        const std::string base = vehicleKey(n, list);
        const StoredList entries = readStoredList(settings, base, kMaxUnlistedEcus);
        if (entries.indices.empty())
            return false;
        using Value = typename std::remove_reference_t<decltype(map)>::mapped_type::value_type;
        for (int m : entries.indices) {
            int ecuId = 0;
            if (!settings.getInt(arrayKey(base, m, keys::kVehicleEcuId), ecuId))
                continue;
            std::string text;
            if (!settings.getString(arrayKey(base, m, idsKey), text))
                continue;
            std::vector<Value> ids;
            for (int id : parseIds(text, minimum)) {
                if (id > maximum)
                    continue;
                if (once && std::find(ids.begin(), ids.end(), static_cast<Value>(id)) != ids.end())
                    continue;
                ids.push_back(static_cast<Value>(id));
            }
            map[static_cast<obd::EcuId>(ecuId)] = std::move(ids);
        }
        return true;
    };
    VehicleDescriptor::SensorMap sensors;
    if (readMap(keys::kVehicleSensors, keys::kVehicleSensorIds, 0, kMaxSensorId, true, sensors))
        vehicle->setSensors(sensors);
    VehicleDescriptor::UidMap graph;
    if (readMap(keys::kVehicleGraph, keys::kVehicleGraphUids, 1, std::numeric_limits<int>::max(), false, graph))
        vehicle->setGraph(graph);
    // The grid's list is by cell: 0 holds the place of a cell without a sensor.
    VehicleDescriptor::UidMap graphGrid;
    if (readMap(keys::kVehicleGraphGrid, keys::kVehicleGraphUids, 0, std::numeric_limits<int>::max(), false, graphGrid))
        vehicle->setGraphGrid(graphGrid);
    return vehicle;
}

void VehicleSettings::saveVehicles()
{
    if (!m_settings)
        return;
    obd::ISettings& settings = *m_settings;
    settings.remove(keys::kVehicles);

    const auto writeMap = [&](int n, const std::string& list, const std::string& idsKey, const auto& map) {
        const std::string base = vehicleKey(n, list);
        settings.setInt(base + '/' + keys::kArraySize, static_cast<int>(map.size()));
        int m = 1;
        for (const auto& [ecuId, ids] : map) {
            settings.setInt(arrayKey(base, m, keys::kVehicleEcuId), static_cast<int>(ecuId));
            settings.setString(arrayKey(base, m, idsKey), formatIds(ids));
            ++m;
        }
    };

    int n = 1;
    for (const std::shared_ptr<VehicleDescriptor>& vehicle : m_vehicles) {
        settings.setString(vehicleKey(n, keys::kVehicleName), vehicle->name());
        settings.setString(vehicleKey(n, keys::kVehicleLicensePlate), vehicle->licensePlate());
        settings.setString(vehicleKey(n, keys::kVehicleVin), vehicle->vin());
        settings.setString(vehicleKey(n, keys::kVehicleModelYear), vehicle->modelYear());
        settings.setInt(vehicleKey(n, keys::kVehicleLastConnected),
                        static_cast<int>(vehicle->lastConnected().toSeconds()));
        settings.setString(vehicleKey(n, keys::kVehicleAvatar), vehicle->avatar());
        settings.setInt(vehicleKey(n, keys::kVehicleFuelType), vehicle->fuelType());
        settings.setInt(vehicleKey(n, keys::kVehicleFuelCorrectionFactor),
                        toHundredths(vehicle->fuelCorrectionFactor()));
        const unsigned efficiency = static_cast<unsigned>(vehicle->volumetricEfficiency());
        settings.setInt(vehicleKey(n, keys::kVehicleVolumetricEfficiency),
                        static_cast<int>(std::min(efficiency, 100u)));
        settings.setInt(vehicleKey(n, keys::kVehicleEngineDisplacement), toHundredths(vehicle->engineDisplacement()));
        settings.setInt(vehicleKey(n, keys::kVehicleCurbWeight), vehicle->curbWeight());

        VehicleDescriptor::SensorMap sensors;
        vehicle->sensors(sensors);
        writeMap(n, keys::kVehicleSensors, keys::kVehicleSensorIds, sensors);
        VehicleDescriptor::UidMap graph;
        vehicle->graph(graph);
        writeMap(n, keys::kVehicleGraph, keys::kVehicleGraphUids, graph);
        VehicleDescriptor::UidMap graphGrid;
        vehicle->graphGrid(graphGrid);
        writeMap(n, keys::kVehicleGraphGrid, keys::kVehicleGraphUids, graphGrid);
        ++n;
    }
    settings.setInt(keys::kVehicles + '/' + keys::kArraySize, static_cast<int>(m_vehicles.size()));
}

void VehicleSettings::flush()
{
    // The program's store writes itself to disk on its own schedule; profile
    // changes go to disk at once. Other stores (tests) have nothing to flush.
    if (auto* store = dynamic_cast<Settings*>(m_settings.get()))
        store->sync();
}

} // namespace torvane
