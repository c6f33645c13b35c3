#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "obd/ecus/iecu.h"
#include "obd/framework/obdparameter.h"
#include "obd/obdexport.h"

namespace obd {

// Service 09 information type 0A: the acronym and the name each ECU reports
// for itself ("ECM-EngineControl"), kept per ECU. A known acronym expands to a
// full module name from a built-in table.
class OBD_EXPORT EcuName : public ObdParameter {
public:
    EcuName();
    ~EcuName() override;

    std::vector<uint8_t> getRequestData() const override;
    unsigned timeout() const override;

    // The acronym the ECU reported; empty (with an error line) when it has none.
    std::string ecuAcronym(IEcu const& ecu);
    // The name part the ECU reported; empty (with an error line) when it has none.
    std::string description(IEcu const& ecu);
    // The full module name of the first table row whose acronym occurs in the
    // ECU's acronym; empty when none does.
    std::string fullDescription(IEcu const& ecu);

protected:
    std::vector<uint8_t> getSignature() const override;
    bool fromBytes(const std::shared_ptr<IEcu>& ecu, const std::vector<uint8_t>& answer) override;

private:
    bool fromCanSystem(uint32_t ecuId, const std::vector<uint8_t>& answer);
    bool fromSaeSystem(uint32_t ecuId, const std::vector<uint8_t>& answer);

    std::map<uint32_t, std::string> m_acronyms;
    std::map<uint32_t, std::string> m_names;
};

} // namespace obd
