#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "obd/framework/measurementunit.h"
#include "obd/framework/unitsystem.h"
#include "obd/obdexport.h"
#include "obd/parameters/unitscaling.h"

namespace obd {

// One displayable service 06 test result.
class IMonitorTestItem {
public:
    virtual ~IMonitorTestItem() = default;
    virtual int testId() const = 0;
    virtual std::string description() const = 0;
    virtual std::string value() const = 0;
    // Empty when the item has no such limit.
    virtual std::string minimum() const = 0;
    virtual std::string maximum() const = 0;
    // 0 passed, 1 failed, 2 no result.
    virtual int status() const = 0;
    virtual MeasurementUnit unit() const = 0;
};

// A CAN test record: value with a minimum and a maximum limit.
class CanMonitorTestItem : public IMonitorTestItem {
public:
    // The raw words are those of the record; a test that has not run yet
    // reports all three as zero.
    struct RawWords {
        uint16_t value;
        uint16_t minimum;
        uint16_t maximum;
    };

    CanMonitorTestItem(std::shared_ptr<IUnitScaling> scaler, uint8_t tid, double value, double minimum, double maximum,
                       RawWords raw);

    int testId() const override;
    std::string description() const override;
    std::string value() const override;
    std::string minimum() const override;
    std::string maximum() const override;
    int status() const override;
    MeasurementUnit unit() const override;

private:
    std::shared_ptr<IUnitScaling> m_scaler;
    uint8_t m_tid;
    double m_value;
    double m_minimum;
    double m_maximum;
    RawWords m_raw;
};

// A legacy test frame: value with one limit, a minimum when bit 7 of the
// limit byte is set, else a maximum.
class MonitorTestItem : public IMonitorTestItem {
public:
    MonitorTestItem(std::shared_ptr<IUnitScaling> scaler, uint8_t tid, uint8_t limitByte, double value, double limit);

    int testId() const override;
    std::string description() const override;
    std::string value() const override;
    std::string minimum() const override;
    std::string maximum() const override;
    int status() const override;
    MeasurementUnit unit() const override;

private:
    bool limitIsMinimum() const;

    std::shared_ptr<IUnitScaling> m_scaler;
    uint8_t m_tid;
    uint8_t m_limitByte;
    double m_value;
    double m_limit;
};

// Keeps one raw record until the caller's unit system is known.
class IMonitorTestItemParser {
public:
    virtual ~IMonitorTestItemParser() = default;
    // The item of the record; empty when no scaler could be made.
    virtual std::shared_ptr<IMonitorTestItem> parse(UnitSystem system) const = 0;
};

// The 8 bytes after the MID: TID, unit-and-scaling id, value, minimum, maximum.
class MonitorTestItemParserCan : public IMonitorTestItemParser {
public:
    explicit MonitorTestItemParserCan(std::vector<uint8_t> record);
    std::shared_ptr<IMonitorTestItem> parse(UnitSystem system) const override;

private:
    std::vector<uint8_t> m_record;
};

// The 6 bytes of a legacy frame: TID, limit byte, value, limit.
class MonitorTestItemParserNonCan : public IMonitorTestItemParser {
public:
    explicit MonitorTestItemParserNonCan(std::vector<uint8_t> record);
    std::shared_ptr<IMonitorTestItem> parse(UnitSystem system) const override;
    bool hasScaler() const;
    // The limit byte without its limit-type bit.
    uint8_t componentId() const;

private:
    std::unique_ptr<IUnitScaling> makeScaler() const;

    std::vector<uint8_t> m_record;
};

// The test records of one monitor (CAN) or one component (legacy buses).
class ObdMonitorTestItem {
public:
    ObdMonitorTestItem(int id, std::string description);

    void addItem(std::shared_ptr<IMonitorTestItemParser> parser);
    int id() const;
    std::string description() const;
    // The items of the records that could be scaled, in record order.
    std::vector<std::shared_ptr<IMonitorTestItem>> items(UnitSystem system) const;

private:
    int m_id;
    std::string m_description;
    std::vector<std::shared_ptr<IMonitorTestItemParser>> m_parsers;
};

// A negative-response code as kept by a query (0 when none came).
using Nack = int;

// The text of a negative-response code.
OBD_EXPORT std::string NackToString(Nack nack);

} // namespace obd
