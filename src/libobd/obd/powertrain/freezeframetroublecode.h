#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "obd/framework/dtcdatamodel.h"
#include "obd/framework/powertrainparameter.h"
#include "obd/obdexport.h"

namespace obd {

// Service 02 PID 0x02: the trouble code that made each ECU store a freeze frame.
class OBD_EXPORT FreezeFrameTroubleCode : public PowertrainParameter {
public:
    FreezeFrameTroubleCode(IEcu const& ecu, unsigned char frame);
    ~FreezeFrameTroubleCode() override;

    ParameterIdentifier::Id pid() override;
    std::string description() override;
    std::vector<std::shared_ptr<SensorInfo const>> sensorInfo(IEcu const& ecu) override;
    // The code text ("P0123"); none when the ECU has no code for the frame.
    std::vector<std::shared_ptr<SensorValue>> values(IEcu const& ecu, UnitSystem unitSystem) override;

    // The code's record, or an empty pointer when the ECU has none.
    std::shared_ptr<DtcDataModel> getTroubleCode(IEcu const& ecu) const;

protected:
    int fromPayload(std::shared_ptr<IEcu> const& ecu, std::vector<uint8_t> const& payload) override;

private:
    std::map<unsigned int, std::shared_ptr<DtcDataModel>> m_values;
    std::shared_ptr<SensorInfo const> m_sensorInfo;
};

} // namespace obd
