/*
 * Declares four service 09 parameters of the same shape, each with a request, a signature, a
 * decoder and lookups by item. fromBytes fills m_items and value reads it, so value gives an empty
 * text until an answer of that ECU has been accepted, while description works without one. The
 * Item numbers are positions in the answer, and the source file's captions and units depend on
 * them.
 */
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "obd/ecus/iecu.h"
#include "obd/framework/obdparameter.h"
#include "obd/obdexport.h"
#include "obd/parameters/enumorder.h"

namespace obd {

// Service 09 info type 0x16: ignition counters and engine run and idle times
// (recent and lifetime). CAN only.
class VodEngineRunIdleTime : public ObdParameter {
public:
    // Item i is the 32-bit number at byte 3 + 4 * i of the answer. Renumbering would attach the
    // texts to the wrong values.
    enum Item : unsigned {
        IgnitionCounterRecent = 0,
        IgnitionCounterLifetime = 1,
        FueledIgnitionCycleCounterRecent = 2,
        FueledIgnitionCycleCounterLifetime = 3,
        // Times start here, at bytes 19 to 22 of the answer; the items before are plain counts.
        // The unit function relies on this split.
        TotalEngineRunTimeRecent = 4,
        TotalEngineRunTimeLifetime = 5,
        TotalIdleEngineRunTimeRecent = 6,
        TotalIdleEngineRunTimeLifetime = 7,
    };

    OBD_EXPORT VodEngineRunIdleTime();
    OBD_EXPORT ~VodEngineRunIdleTime() override;

    OBD_EXPORT std::vector<uint8_t> getRequestData() const override;
    // The caption of the item, or "NA".
    OBD_EXPORT std::string description(Item item) const;
    // The display text with its unit; empty when the ECU did not answer
    // (silently) or its answer lacks the item (with an ERROR line).
    OBD_EXPORT std::string value(const std::shared_ptr<IEcu>& ecu, Item item) const;

    using ItemTexts = std::map<Item, std::string, EnumOrder<Item>>;

protected:
    std::vector<uint8_t> getSignature() const override;
    // A false result leaves the ECU's earlier items as they were.
    bool fromBytes(const std::shared_ptr<IEcu>& ecu, const std::vector<uint8_t>& answer) override;

private:
    // Static, so the decoding lambda can call it without capturing the object. An item beyond the
    // last one has an empty unit.
    static std::string unit(Item item);

    // Keyed by ECU id. An accepted answer puts a new map in place of the old one instead of
    // changing single items.
    std::map<uint32_t, std::shared_ptr<ItemTexts>> m_items;
};

// Service 09 info type 0x17: distance travelled and fuel consumed.
class VodDistanceFuelUsed : public ObdParameter {
public:
    // The two distances must stay ahead of the two fuel amounts, since the decoder picks scale and
    // unit by comparing with TotalDistanceTraveledLifetime.
    enum Item : unsigned {
        TotalDistanceTraveledRecent = 0,
        TotalDistanceTraveledLifetime = 1,
        TotalFuelConsumedRecent = 2,
        TotalFuelConsumedLifetime = 3,
    };

    OBD_EXPORT VodDistanceFuelUsed();
    OBD_EXPORT ~VodDistanceFuelUsed() override;

    OBD_EXPORT std::vector<uint8_t> getRequestData() const override;
    OBD_EXPORT std::string description(Item item) const;
    // The text includes the unit, and the ECU must not be null.
    OBD_EXPORT std::string value(const std::shared_ptr<IEcu>& ecu, Item item) const;

    using ItemTexts = std::map<Item, std::string, EnumOrder<Item>>;

protected:
    std::vector<uint8_t> getSignature() const override;
    bool fromBytes(const std::shared_ptr<IEcu>& ecu, const std::vector<uint8_t>& answer) override;

private:
    std::map<uint32_t, std::shared_ptr<ItemTexts>> m_items;
};

// Service 09 info type 0x18: positive kinetic energy and engine output energy.
class VodPkeEoe : public ObdParameter {
public:
    // Kinetic energy items come before the output energies; the decoder's choice between whole
    // numbers and tenths depends on it.
    enum Item : unsigned {
        PositiveKineticEnergyRecent = 0,
        PositiveKineticEnergyLifetime = 1,
        EngineOutputEnergyRecent = 2,
        EngineOutputEnergyLifetime = 3,
    };

    OBD_EXPORT VodPkeEoe();
    OBD_EXPORT ~VodPkeEoe() override;

    OBD_EXPORT std::vector<uint8_t> getRequestData() const override;
    OBD_EXPORT std::string description(Item item) const;
    OBD_EXPORT std::string value(const std::shared_ptr<IEcu>& ecu, Item item) const;

    using ItemTexts = std::map<Item, std::string, EnumOrder<Item>>;

protected:
    std::vector<uint8_t> getSignature() const override;
    bool fromBytes(const std::shared_ptr<IEcu>& ecu, const std::vector<uint8_t>& answer) override;

private:
    std::map<uint32_t, std::shared_ptr<ItemTexts>> m_items;
};

// Service 09 info type 0x19: propulsion system active times.
class VodPsa : public ObdParameter {
public:
    // One unit serves all six items, so the order matters here for the position in the answer and
    // not for scaling.
    enum Item : unsigned {
        TotalPropulsionActiveTimeRecent = 0,
        TotalPropulsionActiveTimeLifetime = 1,
        TotalIdlePropulsionActiveTimeRecent = 2,
        TotalIdlePropulsionActiveTimeLifetime = 3,
        TotalCityPropulsionActiveTimeRecent = 4,
        TotalCityPropulsionActiveTimeLifetime = 5,
    };

    OBD_EXPORT VodPsa();
    OBD_EXPORT ~VodPsa() override;

    OBD_EXPORT std::vector<uint8_t> getRequestData() const override;
    OBD_EXPORT std::string description(Item item) const;
    OBD_EXPORT std::string value(const std::shared_ptr<IEcu>& ecu, Item item) const;

    using ItemTexts = std::map<Item, std::string, EnumOrder<Item>>;

protected:
    std::vector<uint8_t> getSignature() const override;
    bool fromBytes(const std::shared_ptr<IEcu>& ecu, const std::vector<uint8_t>& answer) override;

private:
    // An entry stays until the same ECU has another answer accepted; no method of this class
    // removes it.
    std::map<uint32_t, std::shared_ptr<ItemTexts>> m_items;
};

} // namespace obd
