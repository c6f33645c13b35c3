/*
 * Reads and writes the GUI values straight through the settings store, caching nothing, and tells
 * listeners after a theme is stored.
 */
#include "services/settings/guisettings.h"

#include "services/constants.h"

namespace torvane {

GuiSettings::GuiSettings(std::shared_ptr<obd::ISettings> settings)
    : m_settings(std::move(settings))
{
}

int GuiSettings::runtimes()
{
    int value = 0;
    return m_settings->getInt(keys::kGuiRuntimes, value) ? value : 0;
}

void GuiSettings::incrementRuntimes()
{
    m_settings->setInt(keys::kGuiRuntimes, runtimes() + 1);
}

int GuiSettings::theme()
{
    int value = 0;
    if (!m_settings->getInt(keys::kGuiTheme, value))
        return 0;
    // The cast turns negatives into huge numbers, so one comparison rejects both -1 and 3.
    return static_cast<unsigned>(value) <= 2u ? value : 0;
}

void GuiSettings::setTheme(int theme)
{
    m_settings->setInt(keys::kGuiTheme, theme);
    notify(GuiSettingsEvent::ThemeChanged);
}

} // namespace torvane
