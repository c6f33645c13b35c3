#pragma once

#include <QObject>

#include <memory>

namespace obd {
class ITorvaneSettings;
}

namespace torvane {

class IGuiSettings;

// The preferences the user is choosing: language, system of measurement and
// colour theme, held as pending values until apply writes them.
class PreferencesViewModel : public QObject {
public:
    PreferencesViewModel(std::shared_ptr<obd::ITorvaneSettings> settings, std::shared_ptr<IGuiSettings> guiSettings);
    ~PreferencesViewModel() override;

    int language() const { return m_pendingLanguage; }
    int unitSystem() const { return m_pendingUnitSystem; }
    int theme() const { return m_pendingTheme; }
    // Whether any pending value differs from the one stored.
    bool isChanged() const { return m_changed; }

    void setLanguage(int value);
    void setUnitSystem(int value);
    void setTheme(int value);

    // Nothing pending: writes nothing and returns false. Otherwise writes the
    // language, the system of measurement and the theme, in this order and
    // each even when unchanged, and returns whether the language or the theme
    // changed (those take a restart).
    bool apply();

private:
    void updateChanged();

    std::shared_ptr<obd::ITorvaneSettings> m_settings;
    std::shared_ptr<IGuiSettings> m_guiSettings;
    int m_pendingLanguage;
    int m_pendingUnitSystem;
    int m_pendingTheme;
    bool m_changed = false;
};

} // namespace torvane
