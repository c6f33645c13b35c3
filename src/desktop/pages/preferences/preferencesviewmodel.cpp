/*
 * Holds a working copy of three settings and compares it with the stored ones after each setter.
 * The settings objects stay untouched until apply, which writes the copy back and clears the
 * changed flag.
 */
#include "pages/preferences/preferencesviewmodel.h"

#include <utility>

#include "obd/services/itorvanesettings.h"
#include "services/settings/iguisettings.h"

namespace torvane {

// The pending values are read through the members, as the parameters have been moved from. Both
// settings objects must exist, and their members must stay declared first.
PreferencesViewModel::PreferencesViewModel(std::shared_ptr<obd::ITorvaneSettings> settings,
                                           std::shared_ptr<IGuiSettings> guiSettings)
    : m_settings(std::move(settings))
    , m_guiSettings(std::move(guiSettings))
    , m_pendingLanguage(m_settings->language())
    , m_pendingUnitSystem(static_cast<int>(m_settings->unitSystem()))
    , m_pendingTheme(m_guiSettings->theme())
{
}

PreferencesViewModel::~PreferencesViewModel() = default;

void PreferencesViewModel::setLanguage(int value)
{
    m_pendingLanguage = value;
    updateChanged();
}

void PreferencesViewModel::setUnitSystem(int value)
{
    m_pendingUnitSystem = value;
    updateChanged();
}

void PreferencesViewModel::setTheme(int value)
{
    m_pendingTheme = value;
    updateChanged();
}

// All three count: a choice made before stays pending whatever the user
// picks after it.
void PreferencesViewModel::updateChanged()
{
    // Computed anew and not just set to true: a theme that goes from 0 to 2 and back to 0 ends as
    // unchanged.
    m_changed = m_pendingLanguage != m_settings->language() ||
                m_pendingUnitSystem != static_cast<int>(m_settings->unitSystem()) ||
                m_pendingTheme != m_guiSettings->theme();
}

bool PreferencesViewModel::apply()
{
    if (!m_changed)
        return false;
    // Compared before the writes; afterwards stored and pending values are equal and no restart
    // would be reported.
    const bool restart = m_settings->language() != m_pendingLanguage || m_guiSettings->theme() != m_pendingTheme;
    m_settings->setLanguage(m_pendingLanguage);
    m_settings->setUnitSystem(static_cast<obd::UnitSystem>(m_pendingUnitSystem));
    m_guiSettings->setTheme(m_pendingTheme);
    m_changed = false;
    return restart;
}

} // namespace torvane
