/*
 * Keeps a test's vehicle settings in a real ini file and runs a vehicle manager over it, so that
 * results can be checked both in the live objects and on disk. One settings object is shared by
 * the code that stores the test car and the manager that reads it back. storeProfile() creates the
 * manager, so it must run before connectCar(), and vehicles() returns null until then.
 */
#include "graphconfigfixture.h"

#include <QFile>
#include <QStringList>
#include <QVariant>

#include "services/vehicles/vehicledescriptor.h"
#include "services/vehicles/vehiclemanager.h"
#include "services/vehicles/vehiclesettings.h"

namespace torvane::test {

IniSettings::IniSettings(const QString& path)
    : m_settings(path, QSettings::IniFormat)
{
}

bool IniSettings::setInt(const std::string& key, int value)
{
    m_settings.setValue(QString::fromStdString(key), value);
    return true;
}

bool IniSettings::setString(const std::string& key, const std::string& value)
{
    m_settings.setValue(QString::fromStdString(key), QString::fromStdString(value));
    return true;
}

bool IniSettings::getInt(const std::string& key, int& value)
{
    const QVariant stored = m_settings.value(QString::fromStdString(key));
    if (!stored.isValid())
        return false;
    bool ok = false;
    // Text that is not a number sets value to 0 and returns false; a missing key leaves value
    // untouched.
    value = stored.toInt(&ok);
    return ok;
}

bool IniSettings::getString(const std::string& key, std::string& value)
{
    const QVariant stored = m_settings.value(QString::fromStdString(key));
    if (!stored.isValid())
        return false;
    // QSettings reads an unquoted ini value with commas as a list, so 1,2,3 arrives as three parts
    // and is joined back into "1,2,3".
    value = stored.typeId() == QMetaType::QStringList ? stored.toStringList().join(',').toStdString()
                                                      : stored.toString().toStdString();
    return true;
}

bool IniSettings::remove(const std::string& key)
{
    m_settings.remove(QString::fromStdString(key));
    return true;
}

GraphConfigFixture::GraphConfigFixture()
    : m_settings(std::make_shared<IniSettings>(m_dir.filePath(QStringLiteral("torvane.ini"))))
{
}

GraphConfigFixture::~GraphConfigFixture()
{
    // The manager goes while the connection is still open: its closing
    // callback is never queued for a manager that is gone.
    m_iniController.reset();
    m_manager.reset();
    processPendingEvents();
}

void GraphConfigFixture::storeProfile(const std::map<unsigned, std::vector<int>>& graph, bool select)
{
    {
        // This store lives only for the block; the manager gets a VehicleSettings of its own and
        // has to load the car from the settings.
        VehicleSettings store(m_settings);
        auto vehicle = std::make_shared<VehicleDescriptor>("Test car", "TST-1", "WVWZZZ1KZBW123456", "2011", "");
        VehicleDescriptor::UidMap map;
        for (const auto& [ecu, uids] : graph)
            map[ecu] = uids;
        vehicle->setGraph(map);
        store.storeVehicle(vehicle);
    }
    m_settings->sync();
    m_manager = std::make_unique<VehicleManager>(std::make_shared<VehicleSettings>(m_settings), services().obd());
    m_iniController = std::make_unique<IniVehicleController>(controller(), m_manager.get());
    if (select)
        m_manager->selectVehicle("TST-1");
}

void GraphConfigFixture::connectCar()
{
    ASSERT_EQ(connectAdapter(), nullptr);
    // The manager changes its current vehicle while events run, so a successful connection alone
    // is not enough.
    ASSERT_TRUE(processEventsUntil([this] { return m_manager->currentVehicleId() == "TST-1"; }));
}

IVehicleManager* GraphConfigFixture::vehicles()
{
    return m_manager.get();
}

QString GraphConfigFixture::iniPath() const
{
    return m_dir.filePath(QStringLiteral("torvane.ini"));
}

std::string GraphConfigFixture::fileBytes()
{
    // Writes pending changes out first, or the bytes could be older than the settings. A file that
    // cannot be opened gives an empty string.
    m_settings->sync();
    QFile file(iniPath());
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll().toStdString();
}

QString GraphConfigFixture::storedValue(const QString& key)
{
    m_settings->sync();
    return QSettings(iniPath(), QSettings::IniFormat).value(key).toString();
}

} // namespace torvane::test
