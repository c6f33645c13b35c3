#pragma once

#include <memory>
#include <string>
#include <vector>

#include "common/eventproducer.h"
#include "services/vehicles/vehicledescriptor.h"

namespace torvane {

enum VehicleManagerEvent : int {
    // A profile became current, or the current vehicle was cleared.
    VehicleChanged = 0,
    // A connection opened and the vehicle matches no stored profile, or its
    // VIN could not be read.
    VehicleUnknown = 1,
};

// The GUI's one way to the vehicle profiles and the current vehicle. Events
// are delivered on the GUI thread, inside the manager's notify with its
// listener lock held: a listener must not add or remove listeners, nor run a
// nested event loop, from onEvent (post the reaction instead).
class IVehicleManager : public virtual vantrel::IEventProducer<VehicleManagerEvent> {
public:
    // Appends the id of every profile in list order, leaving out empty ids.
    virtual void vehicleIds(std::vector<std::string>& ids) = 0;
    // Never empty: the stored profile itself; for the empty id (no current
    // profile) the session's unnamed profile, one record kept until the
    // program ends and never stored; for kNewVehicle while connected a fresh
    // record with the connected vehicle's VIN and model year; else a fresh
    // record with empty texts and default values (not stored).
    virtual std::shared_ptr<VehicleDescriptor> getVehicle(const std::string& id) = 0;
    // Makes the first profile with that id current; nothing without one.
    virtual void selectVehicle(const std::string& id) = 0;
    // Empty when no profile is current.
    virtual std::string currentVehicleId() = 0;
    // Stores the record (last in the list, replacing the one with its id);
    // when it is the current profile and apply is set, hands its values to
    // the OBD library. A record without an id is never stored: it becomes the
    // session's unnamed profile. Fires nothing.
    virtual void saveVehicle(const std::shared_ptr<VehicleDescriptor>& vehicle, bool apply) = 0;
    // Removes the profile; removing the current one clears the current vehicle
    // first and fires VehicleChanged.
    virtual void removeVehicle(const std::string& id) = 0;
    // The OBD standard of the connected vehicle's current control unit; empty
    // without one.
    virtual std::string standardDescription() = 0;
};

} // namespace torvane
