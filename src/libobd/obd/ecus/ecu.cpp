/*
 * Finds out what one ECU supports and answers questions about it from the result. The service 01
 * ids are read first because many later steps consult them, and the sensor locations are read
 * before the steps that go by them. The id lists are snapshots guarded by m_lock: a writer builds
 * a new list and swaps the pointer, so a reader can search the one it holds without the lock.
 * Requests to the ECU run outside the lock, and results are stored under it afterwards.
 */
#include "obd/ecus/ecu.h"

#include <algorithm>
#include <array>
#include <exception>
#include <iomanip>
#include <ostream>
#include <sstream>

#include "common/tracelogger.h"
#include "obd/parameters/ecuname.h"
#include "obd/parameters/supportedoids.h"
#include "obd/powertrain/boostpressure.h"
#include "obd/powertrain/dieselconsumption.h"
#include "obd/powertrain/fuelconsumption.h"
#include "obd/powertrain/fueltrim.h"
#include "obd/powertrain/gasconsumptionmaf.h"
#include "obd/powertrain/gasconsumptionmap.h"
#include "obd/powertrain/lambdasource.h"
#include "obd/powertrain/monitorstatus.h"
#include "obd/powertrain/oxygensensorspresent13.h"
#include "obd/powertrain/oxygensensorspresent1d.h"
#include "obd/powertrain/saestandard.h"
#include "obd/powertrain/testequipmentconfiguration1.h"
#include "obd/powertrain/testequipmentconfiguration2.h"

namespace obd {

namespace {

// Computed service 01 ids that the ECU offers beside its own PIDs.
constexpr uint8_t ID_FUEL_CONSUMPTION = 0xF0;
constexpr uint8_t ID_BATTERY_VOLTAGE = 0xF4;
constexpr uint8_t ID_ENGINE_POWER = 0xF5;
constexpr uint8_t ID_TORQUE = 0xF6;
constexpr uint8_t ID_BOOST_PRESSURE = 0xF7;

// Blocks start at 0x00, 0x20, 0x40 and so on; 0xE0 is the last start that fits in one byte.
constexpr int LAST_BLOCK = 0xE0;
constexpr int BLOCK_SIZE = 0x20;

// Debug output of this file; nothing written to it is kept.
std::ostream& ecuDebug()
{
    static vantrel::NullDebugStream stream;
    return stream;
}

bool containsId(const std::vector<uint8_t>& list, int id)
{
    // The id is cut to a byte before the search, so callers must stay within 0x00 to 0xFF: 0x100
    // would match 0x00.
    return std::find(list.begin(), list.end(), static_cast<uint8_t>(id)) != list.end();
}

// Runs one set-up step; an exception ends the step as a failed one.
template <typename Step>
bool guardedStep(const char* name, Step step)
{
    try {
        return step();
    } catch (const std::exception& e) {
        LOG_FATAL << "ECU set-up step " << name << " failed: " << e.what();
    } catch (...) {
        LOG_FATAL << "ECU set-up step " << name << " failed";
    }
    return false;
}

} // namespace

// The lists of services 01, 06, 08 and 09 start with id 0x00, since walkSupportedIds asks only for
// blocks whose first id is already listed; an empty list would send no request. The lists of
// services 02 and 05 are made later, per frame and per sensor.
Ecu::Ecu(unsigned id, DiagnosticProtocol diagnosticProtocol, TransportProtocol transportProtocol,
         const std::string& transportProtocolDescription, const std::shared_ptr<IObdProxy>& proxy)
    : m_id(id)
    , m_transportProtocol(transportProtocol)
    , m_transportProtocolDescription(transportProtocolDescription)
    , m_diagnosticProtocol(diagnosticProtocol)
    , m_proxy(proxy)
    , m_service01Ids(std::make_shared<IdList>(IdList{0x00}))
    , m_service06Ids(std::make_shared<IdList>(IdList{0x00}))
    , m_service08Ids(std::make_shared<IdList>(IdList{0x00}))
    , m_service09Ids(std::make_shared<IdList>(IdList{0x00}))
{
    // Made here rather than on detection, so the getters of the maxima have an object to ask even
    // if the ECU lacks PIDs 0x4F and 0x50.
    m_testerConfiguration1 = std::make_unique<TestEquipmentConfiguration1>(*this, OBD_MODE_CURRENT_DATA, 0);
    m_testerConfiguration2 = std::make_unique<TestEquipmentConfiguration2>(*this, OBD_MODE_CURRENT_DATA, 0);
}

Ecu::~Ecu() = default;

// Set-up

bool Ecu::init(unsigned index)
{
    // Only this step decides the result of init. The later ones may fail and init still returns
    // true, with their data left as it was.
    if (!guardedStep("service 01", [this] { return detectConfiguration(OBD_MODE_CURRENT_DATA, 0); })) {
        return false;
    }
    // The proxy is asked again before each group of steps, so switching it off during set-up skips
    // the remaining groups and keeps what was already found.
    if (m_proxy->isEnabled()) {
        guardedStep("tester configuration 1", [this] { return detectTesterConfiguration1(); });
        guardedStep("tester configuration 2", [this] { return detectTesterConfiguration2(); });
        // The ignition type must be settled before a consumption source is chosen, because it
        // selects between the diesel and the gas estimates.
        if (guardedStep("ignition type", [this] { return detectIgnitionType(); })) {
            addFuelConsumptionParameter();
        }
        addCustomParameters();
    }
    if (m_proxy->isEnabled()) {
        guardedStep("service 06", [this] { return detectConfiguration(OBD_MODE_MONITOR_TESTS, 0); });
    }
    if (m_proxy->isEnabled()) {
        guardedStep("service 08", [this] { return detectConfiguration(OBD_MODE_CONTROL, 0); });
    }
    if (m_proxy->isEnabled()) {
        guardedStep("service 09", [this] { return detectConfiguration(OBD_MODE_VEHICLE_INFORMATION, 0); });
    }
    if (m_proxy->isEnabled()) {
        guardedStep("standard", [this] { return detectStandard(); });
    }
    if (m_proxy->isEnabled()) {
        guardedStep("oxygen sensors", [this] { return detectOxygenSensors(); });
        // Fuel trim and service 05 both go by the sensor locations, so they follow the step that
        // reads them.
        setFuelTrimByteUsage();
    }
    if (m_proxy->isEnabled()) {
        guardedStep("service 05", [this] { return detectMode05Configuration(); });
    }
    if (m_proxy->isEnabled()) {
        detectEcuName(index);
    }
    return true;
}

bool Ecu::detectTesterConfiguration1()
{
    // An ECU without PID 0x4F passes this step without a request; only a failed read of a listed
    // PID counts as a failure.
    if (isSupported(OBD_MODE_CURRENT_DATA, 0x4F, 0) && m_testerConfiguration1->update(m_proxy) != TR_SUCCESS) {
        LOG_ERROR << "Updating tester configuration 1 failed";
        return false;
    }
    return true;
}

bool Ecu::detectTesterConfiguration2()
{
    if (isSupported(OBD_MODE_CURRENT_DATA, 0x50, 0) && m_testerConfiguration2->update(m_proxy) != TR_SUCCESS) {
        LOG_ERROR << "Updating tester configuration 2 failed";
        return false;
    }
    return true;
}

bool Ecu::detectIgnitionType()
{
    MonitorStatus status(*this);
    // Without PID 0x01 the step succeeds and the stored type keeps its value, so a consumption
    // source that needs no ignition type can still be chosen.
    if (isSupported(OBD_MODE_CURRENT_DATA, 0x01, 0)) {
        if (status.update(m_proxy) != TR_SUCCESS) {
            return false;
        }
        const IgnitionType type = status.getIgnitionType(*this);
        std::lock_guard lock(m_lock);
        m_ignitionType = type;
    }
    return true;
}

void Ecu::addFuelConsumptionParameter()
{
    // The first source that serves; the estimates also name their lambda source.
    const char* source = nullptr;
    // The fuel rate is tried first, whatever the ignition type. Failing that, compression ignition
    // tries the diesel estimate, and spark ignition tries MAF before MAP. A spark engine for which
    // only the MAP estimate is valid thus gets that one; if nothing is valid, id 0xF0 is not
    // offered.
    const bool fuelRate = FuelConsumption::isValid(*this);
    if (fuelRate) {
        source = "Fuel rate consumption";
    } else if (ignitionType() == IGNITION_COMPRESSION) {
        if (DieselConsumption::isValid(*this))
            source = "Diesel consumption";
    } else if (ignitionType() == IGNITION_SPARK) {
        if (GasConsumptionMaf::isValid(*this))
            source = "Gas (maf) consumption";
        else if (GasConsumptionMap::isValid(*this))
            source = "Gas (map) consumption";
    }
    if (source == nullptr) {
        return;
    }
    ecuDebug() << source << std::endl;
    if (!fuelRate) {
        LambdaSource::logSource(*this);
    }
    addSupportedId(OBD_MODE_CURRENT_DATA, ID_FUEL_CONSUMPTION);
}

void Ecu::addCustomParameters()
{
    // These ids must be added after the service 01 walk: detectConfiguration replaces the whole
    // list with one grown from an earlier copy, and an id added in between would be lost.
    addSupportedId(OBD_MODE_CURRENT_DATA, ID_BATTERY_VOLTAGE);
    addSupportedId(OBD_MODE_CURRENT_DATA, ID_ENGINE_POWER);
    addSupportedId(OBD_MODE_CURRENT_DATA, ID_TORQUE);
    if (BoostPressure::isValid(*this)) {
        addSupportedId(OBD_MODE_CURRENT_DATA, ID_BOOST_PRESSURE);
    }
}

bool Ecu::detectStandard()
{
    SaeStandard standard(*this, OBD_MODE_CURRENT_DATA, 0);
    // A missing PID 0x1C is a failure here, unlike in the tester steps; the standard and its text
    // then keep their former values.
    if (!isSupported(OBD_MODE_CURRENT_DATA, 0x1C, 0) || standard.update(m_proxy) != TR_SUCCESS) {
        return false;
    }
    const auto code = static_cast<ObdStandard>(standard.standard(*this));
    const auto values = standard.values(*this, UNIT_SYSTEM_METRIC);
    // The value list may be empty or start with a null entry; the text is then empty and nothing
    // is dereferenced.
    const std::string text = values.empty() || !values.front() ? std::string() : values.front()->textualValue();
    std::lock_guard lock(m_lock);
    m_standard = code;
    m_standardDescription = text;
    return true;
}

bool Ecu::detectOxygenSensors()
{
    switch (oxygenSensorBanks()) {
    case OXYGEN_SENSOR_BANK_13: {
        OxygenSensorsPresent13 sensors(*this, OBD_MODE_CURRENT_DATA, 0);
        return updateEcuOxygenSensorLocations(sensors);
    }
    case OXYGEN_SENSOR_BANK_1D: {
        OxygenSensorsPresent1d sensors(*this, OBD_MODE_CURRENT_DATA, 0);
        return updateEcuOxygenSensorLocations(sensors);
    }
    default:
        // With neither sensor PID listed there is nothing to read, which counts as success.
        return true;
    }
}

bool Ecu::updateEcuOxygenSensorLocations(OxygenSensorsPresent& sensors)
{
    // Another ECU's answer says nothing of this one's sensors: without an
    // answer of its own the read failed, and the ECU keeps what it had.
    std::vector<OxygenSensorLocation> locations;
    if (sensors.update(m_proxy) != TR_SUCCESS || !sensors.locations(*this, locations)) {
        LOG_FATAL << "Failed to get supported O2 sensors";
        return false;
    }
    std::lock_guard lock(m_lock);
    m_oxygenSensorLocations = std::move(locations);
    // The flag, not the size of the list, records a successful read, so an ECU that reported no
    // sensors is not asked again.
    m_oxygenSensorLocationsRead = true;
    return true;
}

bool Ecu::detectOxygenSensorLocations()
{
    // Only a failed read is repeated: the service 05 test ids of a list
    // already read would be added a second time.
    bool read = false;
    // This also reports success when no sensor PID is listed, so such an ECU gets no request from
    // here.
    oxygenSensorLocations(&read);
    if (read) {
        return true;
    }
    if (!guardedStep("oxygen sensors", [this] { return detectOxygenSensors(); })) {
        return false;
    }
    // During init these two steps had no locations to go by if the sensor read failed, so they are
    // repeated now that there is a list.
    setFuelTrimByteUsage();
    guardedStep("service 05", [this] { return detectMode05Configuration(); });
    return true;
}

void Ecu::setFuelTrimByteUsage()
{
    // All eight places must be present, two sensors on each of four banks, and PID 0x1D must be
    // their source; with seven of the eight the setting stays as it was.
    if (oxygenSensorBanks() == OXYGEN_SENSOR_BANK_1D && areAllPresentFor1D()) {
        FuelTrim::setByteBInUse(true);
    }
}

bool Ecu::areAllPresentFor1D() const
{
    static constexpr OxygenSensorLocation FOUR_BANKS[] = {OSL_B1S1, OSL_B1S2, OSL_B2S1, OSL_B2S2,
                                                          OSL_B3S1, OSL_B3S2, OSL_B4S1, OSL_B4S2};
    std::lock_guard lock(m_lock);
    return std::all_of(std::begin(FOUR_BANKS), std::end(FOUR_BANKS), [this](OxygenSensorLocation location) {
        return std::find(m_oxygenSensorLocations.begin(), m_oxygenSensorLocations.end(), location) !=
               m_oxygenSensorLocations.end();
    });
}

bool Ecu::detectMode05Configuration()
{
    // On CAN the oxygen-sensor results come through service 06.
    if (IsCanTransport(m_transportProtocol)) {
        return true;
    }
    // A copy of the locations, because the requests for each sensor must run without m_lock.
    const std::vector<OxygenSensorLocation> locations = oxygenSensorLocations();
    for (OxygenSensorLocation location : locations) {
        // Each sensor is guarded separately, so a failure at one does not keep the rest from being
        // asked.
        guardedStep("service 05 sensor", [this, location] { return detectTestIdentifiers(location); });
    }
    return true;
}

bool Ecu::detectTestIdentifiers(OxygenSensorLocation location)
{
    const uint8_t sensor = OxygenSensorLocationToMask(location);
    // One flag for each byte value, so any id cut to a byte is a valid index. A set flag on a
    // block's first id, such as 0x20, means that the ECU offers that block.
    std::array<bool, 0x100> seen{};
    seen[0x00] = true;
    bool result = false;

    Service05Oids first(0x00, sensor);
    if (first.update(m_proxy) != TR_SUCCESS) {
        LOG_FATAL << "Failed to get supported 05 TIDs 0x01 - 0x20";
    } else {
        // The first block alone decides the result; a later block that fails only ends the loop.
        result = true;
        const std::vector<uint8_t> offsets = first.getOids(*this);
        if (offsets.empty()) {
            // ECUs that do not report their test ids get the common ten.
            addSupportedTids(location, {0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0A});
        } else {
            for (uint8_t offset : offsets) {
                seen[offset] = true;
            }
            addSupportedTids(location, offsets);
        }
    }

    // Runs only while the block's first id was reported. If block 0x00 reports 0x20, block 0x20 is
    // asked; there offset 0x03 becomes test id 0x23, and offset 0x20 becomes 0x40, which leads to
    // the next block. After a failed or empty first answer the flag for 0x20 is unset and the loop
    // does not start.
    for (int block = BLOCK_SIZE; block <= LAST_BLOCK && seen[static_cast<std::size_t>(block)]; block += BLOCK_SIZE) {
        Service05Oids query(static_cast<uint8_t>(block), sensor);
        if (query.update(m_proxy) != TR_SUCCESS) {
            LOG_FATAL << "Failed to get supported 05 TIDs 0x" << std::hex << block + 1 << " - 0x" << block + BLOCK_SIZE;
            break;
        }
        std::vector<uint8_t> testIds;
        for (uint8_t offset : query.getOids(*this)) {
            testIds.push_back(static_cast<uint8_t>(block + offset));
            seen[static_cast<uint8_t>(block + offset)] = true;
        }
        // Stored block by block, so the ids found so far remain if a later block fails.
        addSupportedTids(location, testIds);
    }
    return result;
}

bool Ecu::detectEcuName(unsigned index)
{
    // A failed or throwing name request leaves the ECU with the fallback name.
    const bool named = guardedStep("name", [this] {
        if (!isSupported(OBD_MODE_VEHICLE_INFORMATION, 0x0A, 0)) {
            return false;
        }
        EcuName query;
        if (query.update(m_proxy) != TR_SUCCESS) {
            return false;
        }
        // The texts are fetched before the lock is taken, and name and description are then stored
        // together.
        const std::string name = query.ecuAcronym(*this);
        std::string description = query.fullDescription(*this);
        if (description.empty()) {
            description = query.description(*this);
        }
        std::lock_guard lock(m_lock);
        m_name = name;
        m_description = description;
        return true;
    });
    if (named) {
        return true;
    }
    std::ostringstream description;
    // For index 0 and id 0x7E8 the fallback is the name "ECU#1" with the description "Control
    // Module 0x7E8". The false result only tells that the fallback was used.
    description << "Control Module 0x" << std::hex << std::uppercase << m_id;
    std::lock_guard lock(m_lock);
    m_name = "ECU#" + std::to_string(index + 1);
    m_description = description.str();
    return false;
}

// Supported ids

Ecu::IdListPtr* Ecu::oidSlot(ObdMode mode)
{
    // The result points at the member itself, so callers must hold m_lock for as long as they use
    // it. Freeze frames have no slot here, since their lists are kept per frame.
    switch (mode) {
    case OBD_MODE_CURRENT_DATA:
        return &m_service01Ids;
    case OBD_MODE_MONITOR_TESTS:
        return &m_service06Ids;
    case OBD_MODE_CONTROL:
        return &m_service08Ids;
    case OBD_MODE_VEHICLE_INFORMATION:
        return &m_service09Ids;
    default:
        return nullptr;
    }
}

// Hands out a shared pointer, which keeps the list alive and unchanged for the caller even if a
// newer one replaces it. Null stands for a service without a list or a freeze frame not detected
// yet, so callers must check it.
Ecu::IdListPtr Ecu::getOids(ObdMode mode, uint8_t frame) const
{
    {
        std::lock_guard lock(m_lock);
        if (mode != OBD_MODE_FREEZE_FRAME) {
            // The cast only makes oidSlot callable from a const method; the slot is read, not
            // written.
            IdListPtr* slot = const_cast<Ecu*>(this)->oidSlot(mode);
            return slot ? *slot : nullptr;
        }
        auto it = m_service02Ids.find(frame);
        if (it != m_service02Ids.end()) {
            return it->second;
        }
    }
    LOG_FATAL << "NO Oids for MODE 02 frame " << static_cast<unsigned>(frame);
    return nullptr;
}

// Appends to a copy and swaps it in, because readers may still be searching the old list.
// Duplicates are not looked for, so adding an id twice lists it twice. For freeze frames only
// frame 0 is extended, and without a list the id is dropped.
void Ecu::addSupportedId(ObdMode mode, uint8_t id)
{
    std::lock_guard lock(m_lock);
    IdListPtr* slot = nullptr;
    if (mode == OBD_MODE_FREEZE_FRAME) {
        auto it = m_service02Ids.find(0);
        slot = it == m_service02Ids.end() ? nullptr : &it->second;
    } else {
        slot = oidSlot(mode);
    }
    if (slot && *slot) {
        auto list = std::make_shared<IdList>(**slot);
        list->push_back(id);
        *slot = std::move(list);
    }
}

void Ecu::addSupportedTids(OxygenSensorLocation location, const std::vector<uint8_t>& testIds)
{
    std::lock_guard lock(m_lock);
    // The lookup creates a null entry for a sensor not seen before; it is filled before the lock
    // is released, which lets supportedTids dereference what it finds.
    IdListPtr& slot = m_service05Tids[location];
    auto list = slot ? std::make_shared<IdList>(*slot) : std::make_shared<IdList>();
    list->insert(list->end(), testIds.begin(), testIds.end());
    slot = std::move(list);
}

// Only the service 02 query carries the frame. A mode without an id query gives null, which
// walkSupportedIds skips.
std::unique_ptr<SupportedOids> Ecu::getOidParameter(ObdMode mode, uint8_t firstId, uint8_t frame) const
{
    switch (mode) {
    case OBD_MODE_CURRENT_DATA:
        return std::make_unique<Service01Oids>(DP_OBD, firstId);
    case OBD_MODE_FREEZE_FRAME:
        return std::make_unique<Service02Oids>(firstId, frame);
    case OBD_MODE_MONITOR_TESTS:
        return std::make_unique<Service06Oids>(m_transportProtocol, firstId);
    case OBD_MODE_CONTROL:
        return std::make_unique<Service08Oids>(m_transportProtocol, firstId);
    case OBD_MODE_VEHICLE_INFORMATION:
        return std::make_unique<Service09Oids>(m_transportProtocol, firstId);
    default:
        return nullptr;
    }
}

// The list both collects the ids and steers the walk. Starting from {0x00}, block 0x00 is asked;
// if it answers with offsets 0x0C and 0x20, both are appended, and the 0x20 makes the loop ask for
// the next block. One answered block is enough for true, so a later failure ends the walk but
// keeps the ids already found.
bool Ecu::walkSupportedIds(ObdMode mode, uint8_t frame, IdList& list)
{
    bool result = false;
    // An int block counter: the ids wrap at one byte, the walk must not.
    for (int block = 0x00; block <= LAST_BLOCK && containsId(list, block); block += BLOCK_SIZE) {
        std::unique_ptr<SupportedOids> query = getOidParameter(mode, static_cast<uint8_t>(block), frame);
        if (!query) {
            continue;
        }
        TransactionResult status = TR_FAILURE;
        try {
            status = query->update(m_proxy);
        } catch (...) {
            // Logged by the query; the block counts as failed.
            status = TR_FAILURE;
        }
        if (status != TR_SUCCESS) {
            LOG_FATAL << "Failed to get supported " << std::setw(2) << std::setfill('0') << static_cast<int>(mode)
                      << " IDs 0x" << std::hex << block + 1 << " - 0x" << block + BLOCK_SIZE << " for ECU 0x" << m_id
                      << " frame 0x" << static_cast<unsigned>(frame);
            break;
        }
        for (uint8_t offset : query->getOids(*this)) {
            // In block 0xE0 an offset of 0x20 gives 0x100, which is stored as 0x00; the counter
            // itself reaches 0x100 and the loop ends.
            list.push_back(static_cast<uint8_t>(block + offset));
        }
        result = true;
    }
    return result;
}

bool Ecu::detectConfiguration(ObdMode mode, uint8_t frame)
{
    const IdListPtr current = getOids(mode, frame);
    // Freeze frames are turned away here because detectFreezeFrameConfiguration handles them, with
    // one list per frame.
    if (!current || mode == OBD_MODE_FREEZE_FRAME) {
        return false;
    }
    // The requests run on a copy; what was found is published as one list.
    IdList list = *current;
    const bool result = walkSupportedIds(mode, frame, list);
    // The list is swapped in even if the walk failed; it then still holds the ids it started with.
    std::lock_guard lock(m_lock);
    if (IdListPtr* slot = oidSlot(mode)) {
        *slot = std::make_shared<IdList>(std::move(list));
    }
    return result;
}

bool Ecu::detectFreezeFrameConfiguration(uint8_t frame)
{
    unsigned resets = 0;
    {
        std::lock_guard lock(m_lock);
        // A frame that already has a list is not requested again until
        // resetFreezeFrameConfiguration drops the lists.
        if (m_service02Ids.count(frame) != 0) {
            return true;
        }
        resets = m_freezeFrameResets;
    }
    // No lock across the requests: another caller may detect the same frame
    // meanwhile (the first list published stays) or reset the lists (then
    // this list, read before the reset, is not kept).
    IdList list{0x00};
    if (!walkSupportedIds(OBD_MODE_FREEZE_FRAME, frame, list)) {
        LOG_ERROR << "Failed to detect configuration -> remove frame details";
        return false;
    }
    std::lock_guard lock(m_lock);
    // If a reset raised the count from 3 to 4 during the requests, the numbers differ and the list
    // is discarded. The result is still true, because the walk itself succeeded, so a caller may
    // find no list for the frame afterwards.
    if (resets == m_freezeFrameResets) {
        IdListPtr& slot = m_service02Ids[frame];
        if (!slot) {
            slot = std::make_shared<IdList>(std::move(list));
        }
    }
    return true;
}

void Ecu::resetFreezeFrameConfiguration()
{
    // Declared before the lock guard and so destroyed after it: the old lists are released once
    // the lock is free.
    std::map<uint8_t, IdListPtr> dropped;
    std::lock_guard lock(m_lock);
    dropped.swap(m_service02Ids);
    ++m_freezeFrameResets;
}

std::vector<uint8_t> Ecu::supportedIds(ObdMode mode, uint8_t frame)
{
    const IdListPtr list = getOids(mode, frame);
    // The caller gets its own copy; a missing list becomes an empty one.
    return list ? *list : std::vector<uint8_t>{};
}

bool Ecu::isSupported(OxygenSensorLocation location, uint8_t testId) const
{
    IdListPtr list;
    {
        // The lock covers only the copying of the pointer; the search runs on the snapshot.
        std::lock_guard lock(m_lock);
        auto it = m_service05Tids.find(location);
        if (it != m_service05Tids.end()) {
            list = it->second;
        }
    }
    return list && containsId(*list, testId);
}

bool Ecu::isSupported(ObdMode mode, uint8_t id, uint8_t frame) const
{
    // The frame matters only for freeze frames; getOids ignores it for other services.
    const IdListPtr list = getOids(mode, frame);
    return list && containsId(*list, id);
}

std::vector<uint8_t> Ecu::supportedTids(OxygenSensorLocation location)
{
    std::lock_guard lock(m_lock);
    auto it = m_service05Tids.find(location);
    return it == m_service05Tids.end() ? std::vector<uint8_t>{} : *it->second;
}

// Identity and configuration

unsigned Ecu::id() const
{
    return m_id;
}

// Set in the constructor and not written by any later step here, like the id and the transport
// data, so it is read without the lock.
DiagnosticProtocol Ecu::diagnosticProtocol()
{
    return m_diagnosticProtocol;
}

TransportProtocol Ecu::transportProtocol()
{
    return m_transportProtocol;
}

std::string Ecu::transportProtocolDescription()
{
    return m_transportProtocolDescription;
}

ObdStandard Ecu::standard()
{
    // Returned by value under the lock, as are the texts below, because detection may store new
    // values while another thread reads.
    std::lock_guard lock(m_lock);
    return m_standard;
}

std::string Ecu::standardDescription()
{
    std::lock_guard lock(m_lock);
    return m_standardDescription;
}

std::string Ecu::name()
{
    std::lock_guard lock(m_lock);
    return m_name;
}

std::string Ecu::description()
{
    std::lock_guard lock(m_lock);
    return m_description;
}

OxygenSensorBank Ecu::oxygenSensorBanks()
{
    // PID 0x13 wins if both are listed. The answer rests on the service 01 list, so it means
    // something only after that list has been read.
    if (isSupported(OBD_MODE_CURRENT_DATA, 0x13, 0)) {
        return OXYGEN_SENSOR_BANK_13;
    }
    if (isSupported(OBD_MODE_CURRENT_DATA, 0x1D, 0)) {
        return OXYGEN_SENSOR_BANK_1D;
    }
    return OXYGEN_SENSOR_BANK_NONE;
}

std::vector<OxygenSensorLocation> Ecu::oxygenSensorLocations(bool* ok)
{
    // Asked before the lock is taken, since this lookup takes m_lock itself through getOids.
    const bool listed = oxygenSensorBanks() != OXYGEN_SENSOR_BANK_NONE;
    std::lock_guard lock(m_lock);
    // The flag is false only if a sensor PID is listed but its read has not succeeded yet, which
    // tells an unread list from an empty one.
    if (ok) {
        *ok = !listed || m_oxygenSensorLocationsRead;
    }
    return m_oxygenSensorLocations;
}

unsigned Ecu::equivalenceRatioMax() const
{
    // Read from the object that detectTesterConfiguration1 updates; without PID 0x4F that update
    // never runs and the object answers from its initial state.
    return m_testerConfiguration1->equivalenceRatioMax(*this);
}

unsigned Ecu::oxygenSensorVoltageMax() const
{
    return m_testerConfiguration1->oxygenSensorVoltageMax(*this);
}

unsigned Ecu::oxygenSensorCurrentMax() const
{
    return m_testerConfiguration1->oxygenSensorCurrentMax(*this);
}

unsigned Ecu::intakeManifoldAbsolutePressureMax() const
{
    return m_testerConfiguration1->intakeManifoldAbsolutePressureMax(*this);
}

double Ecu::airFlowRateMax() const
{
    // The air flow limit comes from the second configuration object, which is updated only if PID
    // 0x50 is listed.
    return m_testerConfiguration2->airFlowRateMax(*this);
}

IgnitionType Ecu::ignitionType()
{
    // Guards against detectIgnitionType storing the type at the same moment; after a failed read
    // the former type is returned.
    std::lock_guard lock(m_lock);
    return m_ignitionType;
}

} // namespace obd
