#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <vector>

#include "obd/ecus/iecu.h"
#include "obd/framework/dtcdatamodel.h"
#include "obd/framework/obdparameter.h"

namespace obd {

// Base of the trouble-code lists (services 03, 07 and 0A): turns every code of
// an ECU's answer into its database records and keeps them per ECU id.
class DtcParameter : public ObdParameter {
public:
    DtcParameter() = default;
    ~DtcParameter() override = default;

    // The records of the ECU's codes in the order of its answer; empty when
    // the ECU reported no code, did not answer or gave an unusable answer.
    std::vector<std::shared_ptr<DtcDataModel>> getTroubleCodes(IEcu const& ecu) const;
    // Whether the ECU's answer was decoded; tells "no codes" from "not read".
    bool hasAnswer(IEcu const& ecu) const;

protected:
    bool fromBytes(const std::shared_ptr<IEcu>& ecu, const std::vector<uint8_t>& answer) override;

private:
    // {response byte, count N, N pairs}
    bool fromCanSystem(unsigned int ecuId, const std::vector<uint8_t>& answer);
    // Frames of 7 bytes (response byte and three pairs), each possibly
    // followed by a checksum byte.
    bool fromSaeSystem(unsigned int ecuId, const std::vector<uint8_t>& answer);
    void parseCodes(unsigned int ecuId, const std::vector<uint8_t>& bytes);

    std::map<EcuId, std::vector<std::shared_ptr<DtcDataModel>>> mTroubleCodes;
    std::set<EcuId> mAnswered;
};

// Service 03: confirmed (stored) codes.
class ConfirmedTroubleCodes : public DtcParameter {
public:
    std::vector<uint8_t> getRequestData() const override;

protected:
    std::vector<uint8_t> getSignature() const override;
};

// Service 07: pending codes of this or the last drive cycle.
class PendingTroubleCodes : public DtcParameter {
public:
    std::vector<uint8_t> getRequestData() const override;

protected:
    std::vector<uint8_t> getSignature() const override;
};

// Service 0A: permanent codes, which clearing does not remove.
class PermanentTroubleCodes : public DtcParameter {
public:
    std::vector<uint8_t> getRequestData() const override;

protected:
    std::vector<uint8_t> getSignature() const override;
};

} // namespace obd
