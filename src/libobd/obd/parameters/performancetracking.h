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

// Service 09 info type 08: in-use performance counters of spark-ignition
// engines. Keeps the counters of every ECU that answered.
class PerformanceTrackingSpark : public ObdParameter {
public:
    // The counter's position in the answer; later positions may arrive too.
    enum Counter : unsigned {
        OBDCOND = 0,
        IGNCNTR = 1,
        CATCOMP1 = 2,
        CATCOND1 = 3,
        CATCOMP2 = 4,
        CATCOND2 = 5,
        O2SCOMP1 = 6,
        O2SCOND1 = 7,
        O2SCOMP2 = 8,
        O2SCOND2 = 9,
        EGRCOMP = 10,
        EGRCOND = 11,
        AIRCOMP = 12,
        AIRCOND = 13,
        EVAPCOMP = 14,
        EVAPCOND = 15,
        SO2SCOMP1 = 16,
        SO2SCOND1 = 17,
        SO2SCOMP2 = 18,
        SO2SCOND2 = 19,
        AFRICOMP1 = 20,
        AFRICOND1 = 21,
        AFRICOMP2 = 22,
        AFRICOND2 = 23,
        PFCOMP1 = 24,
        PFCOND1 = 25,
        PFCOMP2 = 26,
        PFCOND2 = 27,
    };

    OBD_EXPORT PerformanceTrackingSpark();
    OBD_EXPORT ~PerformanceTrackingSpark() override;

    OBD_EXPORT std::vector<uint8_t> getRequestData() const override;
    // The positions held for that ECU, ascending; empty (with an ERROR line)
    // when it gave no valid answer.
    OBD_EXPORT std::vector<Counter> supportedCounters(IEcu const& ecu) const;
    // 0, with an ERROR line, for an ECU or a counter not held.
    OBD_EXPORT unsigned counterValue(IEcu const& ecu, Counter counter) const;
    // The caption of the position, or "NA".
    OBD_EXPORT std::string counterDescription(Counter counter) const;

protected:
    std::vector<uint8_t> getSignature() const override;
    bool fromBytes(const std::shared_ptr<IEcu>& ecu, const std::vector<uint8_t>& answer) override;

private:
    bool fromCanSystem(unsigned ecuId, const std::vector<uint8_t>& answer);
    bool fromSaeSystem(unsigned ecuId, const std::vector<uint8_t>& answer);

    std::map<unsigned, std::map<Counter, unsigned, EnumOrder<Counter>>> m_counters;
};

// Service 09 info type 0B: in-use performance counters of compression-ignition
// engines. Keeps the counters of every ECU that answered.
class PerformanceTrackingCompression : public ObdParameter {
public:
    // The counter's position in the answer; later positions may arrive too.
    enum Counter : unsigned {
        OBDCOND = 0,
        IGNCNTR = 1,
        HCCATCOMP = 2,
        HCCATCOND = 3,
        NCATCOMP = 4,
        NCATCOND = 5,
        NADSCOMP = 6,
        NADSCOND = 7,
        PMCOMP = 8,
        PMCOND = 9,
        EGSCOMP = 10,
        EGSCOND = 11,
        EGRCOMP = 12,
        EGRCOND = 13,
        BPCOMP = 14,
        BPCOND = 15,
        FUELCOMP = 16,
        FUELCOND = 17,
    };

    OBD_EXPORT PerformanceTrackingCompression();
    OBD_EXPORT ~PerformanceTrackingCompression() override;

    OBD_EXPORT std::vector<uint8_t> getRequestData() const override;
    OBD_EXPORT std::vector<Counter> supportedCounters(IEcu const& ecu) const;
    OBD_EXPORT unsigned counterValue(IEcu const& ecu, Counter counter) const;
    OBD_EXPORT std::string counterDescription(Counter counter) const;

protected:
    std::vector<uint8_t> getSignature() const override;
    bool fromBytes(const std::shared_ptr<IEcu>& ecu, const std::vector<uint8_t>& answer) override;

private:
    bool fromCanSystem(unsigned ecuId, const std::vector<uint8_t>& answer);
    bool fromSaeSystem(unsigned ecuId, const std::vector<uint8_t>& answer);

    std::map<unsigned, std::map<Counter, unsigned, EnumOrder<Counter>>> m_counters;
};

} // namespace obd
