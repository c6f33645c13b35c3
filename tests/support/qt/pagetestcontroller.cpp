/*
 * Builds the settings store, facade and GUI settings in a base listed before
 * ApplicationController, so they exist when its constructor receives them; the facade and GUI
 * settings share the one store.
 */
#include "pagetestcontroller.h"

#include "memorysettings.h"
#include "obd/services/iobdtorvane.h"
#include "services/settings/guisettings.h"

namespace torvane::test {

PageTestParts::PageTestParts()
    : settingsStore(std::make_shared<obd::test::MemorySettings>())
    , facade(obd::ObdTorvaneBuilder::create(settingsStore))
    , gui(std::make_shared<GuiSettings>(settingsStore))
{
}

PageTestParts::~PageTestParts() = default;

PageTestController::PageTestController()
    : PageTestParts()
    , ApplicationController(facade, settingsStore, gui)
{
}

PageTestController::~PageTestController() = default;

} // namespace torvane::test
