/*
 * Implements the GUI settings over a shared store, with the inherited event producer carrying
 * theme changes to listeners.
 */
#pragma once

#include "obd/services/isettings.h"
#include "services/settings/iguisettings.h"

#include <memory>

namespace torvane {

class GuiSettings : public IGuiSettings, public vantrel::EventProducer<GuiSettingsEvent> {
public:
    explicit GuiSettings(std::shared_ptr<obd::ISettings> settings);
    ~GuiSettings() override = default;

    int runtimes() override;
    void incrementRuntimes() override;
    int theme() override;
    void setTheme(int theme) override;

private:
    // Must not be null: the getters and setters use it unchecked.
    std::shared_ptr<obd::ISettings> m_settings;
};

} // namespace torvane
