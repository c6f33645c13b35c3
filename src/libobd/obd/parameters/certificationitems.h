#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "obd/ecus/iecu.h"
#include "obd/framework/obdparameter.h"
#include "obd/framework/unitsystem.h"
#include "obd/obdexport.h"

namespace obd {

// Small fixed-size items of service 09: the answer is 49, the info type and
// the item's bytes, the same on every bus. Each class keeps its item per ECU.

// Info type 10: the protocol the ECU reports.
class OBD_EXPORT ProtocolIdentification : public ObdParameter {
public:
    enum Protocol : int {
        Protocol01 = 0,
        NotAvailable = 1,
    };

    ProtocolIdentification();
    ProtocolIdentification(const ProtocolIdentification& other);
    ProtocolIdentification& operator=(const ProtocolIdentification& other);
    ~ProtocolIdentification() override;

    std::vector<uint8_t> getRequestData() const override;

    Protocol getProtocol(const std::shared_ptr<IEcu>& ecu);

protected:
    std::vector<uint8_t> getSignature() const override;
    bool fromBytes(const std::shared_ptr<IEcu>& ecu, const std::vector<uint8_t>& answer) override;

private:
    std::map<uint32_t, Protocol> m_protocols;
};

// Info type 11: the GTR revision text of a WWH-OBD ECU.
class OBD_EXPORT GtrNumber : public ObdParameter {
public:
    GtrNumber();
    GtrNumber(const GtrNumber& other);
    GtrNumber& operator=(const GtrNumber& other);
    ~GtrNumber() override;

    std::vector<uint8_t> getRequestData() const override;

    std::string revision(const std::shared_ptr<IEcu>& ecu);

protected:
    std::vector<uint8_t> getSignature() const override;
    bool fromBytes(const std::shared_ptr<IEcu>& ecu, const std::vector<uint8_t>& answer) override;

private:
    std::map<uint32_t, std::string> m_revisions;
};

// Info type 12: the fueled-engine-operation ignition cycle counter.
class OBD_EXPORT FueledEngineOperation : public ObdParameter {
public:
    FueledEngineOperation();
    FueledEngineOperation(const FueledEngineOperation& other);
    FueledEngineOperation& operator=(const FueledEngineOperation& other);
    ~FueledEngineOperation() override;

    std::vector<uint8_t> getRequestData() const override;

    // 0 to 65535; -1 when the ECU has no counter.
    int ignitionCycleCounter(const std::shared_ptr<IEcu>& ecu) const;

protected:
    std::vector<uint8_t> getSignature() const override;
    bool fromBytes(const std::shared_ptr<IEcu>& ecu, const std::vector<uint8_t>& answer) override;

private:
    std::map<uint32_t, uint16_t> m_counters;
};

// Info type 13: the certification test group or engine family number.
class OBD_EXPORT CertificationTestGroup : public ObdParameter {
public:
    CertificationTestGroup();
    CertificationTestGroup(const CertificationTestGroup& other);
    CertificationTestGroup& operator=(const CertificationTestGroup& other);
    ~CertificationTestGroup() override;

    std::vector<uint8_t> getRequestData() const override;

    std::string identifier(const std::shared_ptr<IEcu>& ecu);

protected:
    std::vector<uint8_t> getSignature() const override;
    bool fromBytes(const std::shared_ptr<IEcu>& ecu, const std::vector<uint8_t>& answer) override;

private:
    std::map<uint32_t, std::string> m_identifiers;
};

// Info type 14: the distance traveled since the last evaporative-system
// monitoring decision.
class OBD_EXPORT DistanceTraveledSinceEvap : public ObdParameter {
public:
    DistanceTraveledSinceEvap();
    DistanceTraveledSinceEvap(const DistanceTraveledSinceEvap& other);
    DistanceTraveledSinceEvap& operator=(const DistanceTraveledSinceEvap& other);
    ~DistanceTraveledSinceEvap() override;

    std::vector<uint8_t> getRequestData() const override;

    // "100 km" or "62 miles"; empty when the ECU has no distance.
    std::string distance(const std::shared_ptr<IEcu>& ecu, UnitSystem unitSystem);

protected:
    std::vector<uint8_t> getSignature() const override;
    bool fromBytes(const std::shared_ptr<IEcu>& ecu, const std::vector<uint8_t>& answer) override;
    std::string convert(uint32_t km, UnitSystem unitSystem);

private:
    std::map<uint32_t, uint32_t> m_distances;
};

// Info type 15: the motorcycle category for type approval.
class OBD_EXPORT MotorcycleCategoryTypeApproval : public ObdParameter {
public:
    enum Category : int {
        L3eA2 = 0,
        L3eA3 = 1,
        NotAvailable = 2,
    };

    MotorcycleCategoryTypeApproval();
    MotorcycleCategoryTypeApproval(const MotorcycleCategoryTypeApproval& other);
    MotorcycleCategoryTypeApproval& operator=(const MotorcycleCategoryTypeApproval& other);
    ~MotorcycleCategoryTypeApproval() override;

    std::vector<uint8_t> getRequestData() const override;

    Category category(const std::shared_ptr<IEcu>& ecu);

protected:
    std::vector<uint8_t> getSignature() const override;
    bool fromBytes(const std::shared_ptr<IEcu>& ecu, const std::vector<uint8_t>& answer) override;

private:
    std::map<uint32_t, Category> m_categories;
};

} // namespace obd
