#pragma once

#include <memory>
#include <string>
#include <vector>

#include "obd/framework/parameterdatamodel.h"
#include "obd/framework/parameteridentifier.h"
#include "obd/obdexport.h"
#include "obd/services/iconnectionservice.h"
#include "obd/services/iobdtorvane.h"

namespace obd {

// The current ECU and the vehicle behind it: the catalogue of live-data
// parameters, the ECU's standard, protocol and name, and the vehicle
// information items of service 09, each with its support test. Every item is
// read fresh from the ECU on each call.
class OBD_EXPORT IEcuService {
public:
    IEcuService();
    IEcuService(const IEcuService& other);
    IEcuService& operator=(const IEcuService& other);
    virtual ~IEcuService();

    // Every live-data parameter the library can show, with an empty sensor
    // list; sends nothing to the ECU.
    virtual std::vector<std::shared_ptr<ParameterDataModel>> fetchParameters() = 0;
    // Whether the current ECU supports the service 01 PID of the id's low 8 bits.
    virtual bool isSupported(ParameterIdentifier::Id id) = 0;
    virtual std::string standardDescription() = 0;
    virtual std::string transportProtocolDescription() = 0;
    virtual std::string ecuName() = 0;
    virtual std::string ecuDescription() = 0;
    virtual bool isVinSupported() = 0;
    virtual std::string fetchVin() = 0;
    virtual bool isCalibrationIdsSupported() = 0;
    virtual std::vector<std::string> fetchCalibrationIds() = 0;
    virtual bool isCalibrationVerificationNumbersSupported() = 0;
    virtual std::vector<std::string> fetchCalibrationVerificationNumbers() = 0;
    virtual bool isEngineSerialNumberSupported() = 0;
    virtual std::string fetchEngineSerialNumber() = 0;
    virtual bool isErotanSupported() = 0;
    virtual std::string fetchErotan() = 0;
    virtual bool isGtrNumberSupported() = 0;
    virtual std::string fetchGtrNumber() = 0;
    virtual bool isFueledEngineOperationSupported() = 0;
    virtual std::string fetchFueledEngineOperation() = 0;
    virtual bool isCertificationTestGroupSupported() = 0;
    virtual std::string fetchCertificationTestGroup() = 0;
    virtual bool isDistanceTraveledSinceEvapSupported() = 0;
    virtual std::string fetchDistanceTraveledSinceEvap() = 0;
    virtual bool isMotorcycleCategoryTypeApprovalSupported() = 0;
    virtual std::string fetchMotorcycleCategoryTypeApproval() = 0;
};

namespace EcuServiceBuilder {

// A new service on every call.
OBD_EXPORT std::shared_ptr<IEcuService> create(const std::shared_ptr<IObdTorvane>& facade,
                                               std::shared_ptr<IConnectionService> connectionService);

} // namespace EcuServiceBuilder

} // namespace obd
