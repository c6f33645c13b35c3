#pragma once

#include <memory>
#include <mutex>
#include <string>

#include "fakedevice.h"
#include "memorysettings.h"
#include "obd/services/iobdtorvane.h"
#include "scriptedconnection.h"
#include "scriptednotifier.h"

namespace torvane::test {

// An adapter driver whose identity texts the test sets.
class ScriptedDevice : public obd::test::FakeDevice {
public:
    ScriptedDevice(std::string device, std::string description, std::string protocol)
        : m_device(std::move(device))
        , m_description(std::move(description))
    {
        setTransportProtocol(obd::TP_CAN_11BIT, protocol);
    }
    std::string device() override { return m_device; }
    std::string description() override { return m_description; }

private:
    const std::string m_device;
    const std::string m_description;
};

// The scripted library connection manager with an adapter driver to report.
class DeviceConnectionManager : public ScriptedConnectionManager {
public:
    void setDevice(std::shared_ptr<obd::IDevice> device)
    {
        std::lock_guard lock(m_deviceLock);
        m_device = std::move(device);
    }
    std::shared_ptr<obd::IDevice> device() override
    {
        std::lock_guard lock(m_deviceLock);
        return m_device;
    }

private:
    std::mutex m_deviceLock;
    std::shared_ptr<obd::IDevice> m_device;
};

// The OBD library's facade with a scripted connection manager and notifier
// (the real ECU manager and settings of a facade over a store in memory
// behind them): what the library's connection service reads follows the
// script, no adapter is needed.
class ScriptedFacade : public obd::IObdTorvane {
public:
    ScriptedFacade()
        : m_store(std::make_shared<obd::test::MemorySettings>())
        , m_real(obd::ObdTorvaneBuilder::create(m_store))
        , m_library(std::make_shared<DeviceConnectionManager>())
        , m_notifier(std::make_shared<ScriptedNotifier>())
    {
        // The notifier hears each phase first, as the library's does.
        m_library->addPhaseListener(m_notifier.get());
    }
    ~ScriptedFacade() override { m_library->removePhaseListener(m_notifier.get()); }

    DeviceConnectionManager& library() { return *m_library; }
    std::shared_ptr<DeviceConnectionManager> scriptedLibrary() { return m_library; }
    ScriptedNotifier& notifier() { return *m_notifier; }

    std::shared_ptr<obd::IConnectionManager> connectionManager() override { return m_library; }
    std::shared_ptr<obd::IEcuManager> ecuManager() override { return m_real->ecuManager(); }
    std::shared_ptr<obd::ITorvaneSettings> settings() override { return m_real->settings(); }
    std::shared_ptr<obd::IConnectionNotifier> connectionNotifier() override { return m_notifier; }

private:
    std::shared_ptr<obd::test::MemorySettings> m_store;
    std::shared_ptr<obd::IObdTorvane> m_real;
    std::shared_ptr<DeviceConnectionManager> m_library;
    std::shared_ptr<ScriptedNotifier> m_notifier;
};

} // namespace torvane::test
