#include "pagetestcontroller.h"

#include "guisettings.h"
#include "iobdtorvane.h"
#include "memorysettings.h"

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
