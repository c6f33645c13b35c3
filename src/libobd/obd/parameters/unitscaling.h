#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "obd/framework/measurementunit.h"
#include "obd/framework/unitsystem.h"

namespace obd {

// Turns one raw 16-bit word of a service 05 or 06 result into a value, its
// display text and its unit.
class IUnitScaling {
public:
    virtual ~IUnitScaling() = default;
    // The value in the scaler's base unit; only the low 16 bits of raw count.
    virtual double scale(unsigned raw) const = 0;
    // The display text of a value given by scale, converted to the display
    // unit where the scaler has a conversion.
    virtual std::string toString(double value) const = 0;
    // The unit of the texts that toString produces.
    virtual MeasurementUnit unit() const = 0;
};

using UnitConversion = double (*)(double);

// value = raw x factor; the raw word is signed for identifiers 0x80 and above.
class LinearScaling : public IUnitScaling {
public:
    LinearScaling(uint8_t id, double factor, int decimals, MeasurementUnit unit, UnitConversion conversion);

    double scale(unsigned raw) const override;
    std::string toString(double value) const override;
    MeasurementUnit unit() const override;

private:
    uint8_t m_id;
    double m_factor;
    int m_decimals;
    int m_multiplier;
    MeasurementUnit m_unit;
    UnitConversion m_conversion;
};

// As the linear scaling, then the offset is added.
class LinearOffsetScaling : public LinearScaling {
public:
    LinearOffsetScaling(uint8_t id, double factor, float offset, int decimals, MeasurementUnit unit,
                        UnitConversion conversion);

    double scale(unsigned raw) const override;

private:
    float m_offset;
};

// "false" for 0, "true" otherwise.
class BoolScaling : public IUnitScaling {
public:
    double scale(unsigned raw) const override;
    std::string toString(double value) const override;
    MeasurementUnit unit() const override;
};

// The raw number as it came, no unit.
class DummyScaling : public IUnitScaling {
public:
    double scale(unsigned raw) const override;
    std::string toString(double value) const override;
    MeasurementUnit unit() const override;
};

namespace UnitScalingFactory {

// The scaler of a unit-and-scaling identifier of a CAN service 06 record in
// the given unit system (imperial falls back to the metric row); null, with a
// FATAL line, for an unknown identifier or unit system.
std::unique_ptr<IUnitScaling> create(uint8_t id, UnitSystem system);
// The metric scaler of the identifier; null when the metric table has no row.
std::unique_ptr<IUnitScaling> createMetric(uint8_t id);

} // namespace UnitScalingFactory

// The scaler of a legacy test identifier (service 05, and service 06 on the
// legacy buses); never null: a TID without a rule gets a DummyScaling.
std::unique_ptr<IUnitScaling> CreateTidScaling(uint8_t tid);
// The caption of a legacy test identifier.
std::string TidToString(uint8_t tid);
// The number in fixed notation with that many decimals.
std::string FormatFixed(double value, unsigned decimals);

} // namespace obd
