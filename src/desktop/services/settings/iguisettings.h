#pragma once

#include "common/eventproducer.h"

namespace torvane {

// Events of the GUI settings.
enum class GuiSettingsEvent {
    ThemeChanged = 2,
};

// The GUI's own settings under "gui/": the number of finished runs and the
// colour theme (0 follows the desktop, 1 light, 2 dark). Listeners hear when
// the theme changes.
class IGuiSettings : public virtual vantrel::IEventProducer<GuiSettingsEvent> {
public:
    ~IGuiSettings() override = default;

    virtual int runtimes() = 0;
    virtual void incrementRuntimes() = 0;
    // 0, 1 or 2; any other stored value reads as 0.
    virtual int theme() = 0;
    // Stores the value as given, then tells the listeners ThemeChanged.
    virtual void setTheme(int theme) = 0;
};

} // namespace torvane
