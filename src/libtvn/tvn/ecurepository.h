#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "common/notifier.h"
#include "obd/services/iconnectionservice.h"
#include "obd/services/iecuservice.h"
#include "obd/services/iobdtorvane.h"
#include "tvn/infodatamodel.h"
#include "tvn/parametermodel.h"
#include "tvn/tvnexport.h"

namespace tvn {

// The current ECU for the vehicle-information pages: its standard,
// protocol, name and description, the service 09 identification items as
// display rows, its live-data parameters and the VIN on its own.
//
// One information mutex guards the ten cached items and is held across a
// whole getEcuInfo or getIdentificationNumber. A supported item whose read
// came back empty was not read: its rows of this call show it empty, nothing
// of it is kept, and `ok` is false.
class TVN_EXPORT EcuRepository : public vantrel::Observer<obd::IConnectionServiceObserver> {
public:
    using Rows = std::vector<std::shared_ptr<InfoDataModel>>;

    explicit EcuRepository(const std::shared_ptr<obd::IObdTorvane>& facade);
    // Over services made elsewhere (tests).
    EcuRepository(std::shared_ptr<obd::IConnectionService> connectionService,
                  std::shared_ptr<obd::IEcuService> ecuService);
    ~EcuRepository() override;
    EcuRepository(const EcuRepository&) = delete;
    EcuRepository& operator=(const EcuRepository&) = delete;

    Rows getEcuInfo(bool refresh, bool* ok = nullptr);
    // The VIN; empty when the vehicle does not support it.
    std::shared_ptr<std::string> getIdentificationNumber(bool refresh, bool* ok = nullptr);
    // Only a list with parameters in it is kept.
    std::vector<std::shared_ptr<ParameterModel>> getParameters(bool refresh);
    bool isSupported(const std::shared_ptr<ParameterModel>& parameter) const;

    bool isConnected() const;
    void clearCache();

private:
    struct Services {
        std::shared_ptr<obd::IConnectionService> connection;
        std::shared_ptr<obd::IEcuService> ecu;
    };
    static Services build(const std::shared_ptr<obd::IObdTorvane>& facade);
    explicit EcuRepository(Services services);

    using SupportQuery = bool (obd::IEcuService::*)();
    using TextRead = std::string (obd::IEcuService::*)();
    using ListRead = std::vector<std::string> (obd::IEcuService::*)();
    using Row = std::optional<std::shared_ptr<InfoDataModel>>;
    using RowList = std::optional<Rows>;

    // The row getters; the caller holds m_infoLock. `ok` is cleared on a
    // failed read and left alone otherwise.
    std::shared_ptr<InfoDataModel> getStandard();
    std::shared_ptr<InfoDataModel> getProtocol();
    std::shared_ptr<InfoDataModel> getEcuName();
    std::shared_ptr<InfoDataModel> getEcuDescription();
    std::shared_ptr<InfoDataModel> getVin(bool refresh, bool& ok, bool& supported);
    Rows getCalids(bool refresh, bool& ok);
    Rows getCvns(bool refresh, bool& ok);
    Rows getRowList(RowList& item, int id, const char* singular, const char* plural, SupportQuery supportQuery,
                    ListRead read, bool refresh, bool& ok);
    std::shared_ptr<InfoDataModel> getItem(Row& item, int id, const char* name, SupportQuery supportQuery,
                                           TextRead read, bool refresh, bool& ok);

    void onConnectionOpened() override;
    void onEcuChanged() override;
    void onConnectionClosed() override;

    std::shared_ptr<obd::IConnectionService> m_connectionService;
    std::shared_ptr<obd::IEcuService> m_ecuService;
    std::mutex m_infoLock;
    Row m_vin;
    bool m_vinSupported = false;
    RowList m_calids;
    RowList m_cvns;
    Row m_esn;
    Row m_erotan;
    Row m_gtrNumber;
    Row m_fueledEngineOperation;
    Row m_certificationTestGroup;
    Row m_distanceTraveledSinceEvap;
    Row m_motorcycleCategoryTypeApproval;
    std::mutex m_parametersLock;
    std::optional<std::vector<std::shared_ptr<ParameterModel>>> m_parameters;
};

} // namespace tvn
