#pragma once

#include <map>
#include <memory>

#include "obd/ecus/iecu.h"
#include "obd/framework/parameteridentifier.h"
#include "obd/framework/powertrainparameter.h"

namespace obd {

// Makes the live-data parameter of an id for one ECU, as current data or as a
// freeze frame. The table of creation functions is process-wide, filled by
// the first factory and only read afterwards.
class ParameterFactory {
public:
    using Creator = std::shared_ptr<PowertrainParameter> (*)(IEcu const& ecu, ObdMode mode, unsigned char frame);

    ParameterFactory();
    ParameterFactory(const ParameterFactory&) = default;
    ParameterFactory& operator=(const ParameterFactory&) = default;
    virtual ~ParameterFactory();

    // Service 01; empty for an id the factory does not know.
    std::shared_ptr<PowertrainParameter> createParameter(IEcu const& ecu, ParameterIdentifier::Id id);
    // Service 02 for the frame; empty for an id without a table entry.
    std::shared_ptr<PowertrainParameter> createFreezeFrameParameter(IEcu const& ecu, ParameterIdentifier::Id id,
                                                                    unsigned char frame);

private:
    static void createFactories();
    static std::shared_ptr<PowertrainParameter> create(IEcu const& ecu, ParameterIdentifier::Id id, ObdMode mode,
                                                       unsigned char frame);

    static std::map<ParameterIdentifier::Id, Creator> m_sensors;
};

} // namespace obd
