#pragma once

#include <memory>

#include "app/applicationcontroller.h"

namespace obd {
class IObdTorvane;
class ISettings;
} // namespace obd

namespace torvane {
class IGuiSettings;
}

namespace torvane::test {

// What the program's start hands the application controller, here over a
// settings store in memory: the store, the OBD library's facade over it and
// the GUI settings.
struct PageTestParts {
    PageTestParts();
    ~PageTestParts();

    std::shared_ptr<obd::ISettings> settingsStore;
    std::shared_ptr<obd::IObdTorvane> facade;
    std::shared_ptr<IGuiSettings> gui;
};

// The program's own application controller for page tests: the real
// connection options, connectivity manager (real buses: TCP to the
// simulator), bridge repositories with the traffic log on, vehicle manager
// and the rest, over a settings store in memory that no test shares.
class PageTestController : private PageTestParts, public ApplicationController {
public:
    PageTestController();
    ~PageTestController() override;

    // The store behind the options, the library's settings and the GUI settings.
    std::shared_ptr<obd::ISettings> settings() const { return settingsStore; }
};

} // namespace torvane::test
