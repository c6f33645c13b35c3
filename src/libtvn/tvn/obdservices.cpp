/*
 * Hands each request to the OBD library's builders and stores nothing itself, so the returned
 * shared pointers carry the ownership. A facade comes first, then the connection service, then the
 * ECU service that takes both.
 */
#include "tvn/obdservices.h"

#include <utility>

namespace tvn {

std::shared_ptr<obd::IObdTorvane> CreateObdFacade(const std::shared_ptr<obd::ISettings>& settings)
{
    return obd::ObdTorvaneBuilder::create(settings);
}

std::shared_ptr<obd::IConnectionService> GetConnectionService(const std::shared_ptr<obd::IObdTorvane>& facade)
{
    return obd::ConnectionServiceBuilder::create(facade);
}

std::shared_ptr<obd::IEcuService> CreateEcuService(const std::shared_ptr<obd::IObdTorvane>& facade,
                                                   std::shared_ptr<obd::IConnectionService> connectionService)
{
    return obd::EcuServiceBuilder::create(facade, std::move(connectionService));
}

} // namespace tvn
