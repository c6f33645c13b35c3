// The profile store over the program's own settings store, whose file lies in
// the test run's private XDG_CONFIG_HOME: the profiles form an array that
// QSettings reads as one, they are on disk as soon as they change (also for a
// process that dies without running a destructor), and a list that a user
// typed into the file without quotes reads back.
#include <gtest/gtest.h>

#include <QByteArray>
#include <QDeadlineTimer>
#include <QFile>
#include <QRegularExpression>
#include <QSettings>
#include <QThread>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include "services/settings/settings.h"
#include "services/vehicles/vehiclesettings.h"

namespace torvane {
namespace {

using Pid = obd::ParameterIdentifier::Id;

QString settingsFile()
{
    return QSettings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("obdtorvane"),
                     QStringLiteral("OBDTorvane"))
        .fileName();
}

QByteArray fileText()
{
    QFile file(settingsFile());
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

class VehicleSettingsFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Settings settings;
        settings.remove("vehicles");
        settings.sync();
        // As at a start: nothing set aside yet this run.
        Settings::reopen();
    }
    void TearDown() override { SetUp(); }

    static std::shared_ptr<VehicleDescriptor> golf()
    {
        auto vehicle = std::make_shared<VehicleDescriptor>("Golf", "G-1", "WVWZZZ1KZBW123456", "2011", "/g.png", 1,
                                                           1.1f, 90, 1.4f, 1250);
        vehicle->setSensors({{0x7E8, {Pid(12), Pid(13)}}, {0x7E9, {Pid(5)}}});
        vehicle->setGraph({{0x7E8, {120}}});
        vehicle->setLastConnected(obd::CDateTime(2024, 3, 2, 10, 11, 12));
        return vehicle;
    }
};

TEST_F(VehicleSettingsFileTest, ProfilesAreOnDiskAsAnArrayThatOtherReadersShare)
{
    {
        VehicleSettings store(std::make_shared<Settings>());
        store.storeVehicle(golf());
        store.storeVehicle(std::make_shared<VehicleDescriptor>("Van", "V-2", "", "", ""));
        // No sync here: the store flushed on its own.
        const QByteArray text = fileText();
        EXPECT_TRUE(text.contains("[vehicles]")) << text.toStdString();
        EXPECT_TRUE(text.contains("1\\licenseplate=G-1")) << text.toStdString();
        EXPECT_TRUE(text.contains("size=2")) << text.toStdString();

        // A second store reads the same profiles.
        const auto loaded = VehicleSettings(std::make_shared<Settings>()).vehicles();
        ASSERT_EQ(loaded.size(), 2u);
        const VehicleDescriptor& g = *loaded[0];
        EXPECT_EQ(g.id(), "G-1");
        EXPECT_EQ(g.name(), "Golf");
        EXPECT_EQ(g.vin(), "WVWZZZ1KZBW123456");
        EXPECT_EQ(g.modelYear(), "2011");
        EXPECT_EQ(g.avatar(), "/g.png");
        EXPECT_EQ(g.fuelType(), 1);
        EXPECT_EQ(g.fuelCorrectionFactor(), 1.1f);
        EXPECT_EQ(g.volumetricEfficiency(), 90);
        EXPECT_EQ(g.engineDisplacement(), 1.4f);
        EXPECT_EQ(g.curbWeight(), 1250);
        EXPECT_EQ(g.lastConnected().toString(), "2024-03-02 10:11:12");
        VehicleDescriptor::SensorMap sensors;
        g.sensors(sensors);
        EXPECT_EQ(sensors, (VehicleDescriptor::SensorMap{{0x7E8, {Pid(12), Pid(13)}}, {0x7E9, {Pid(5)}}}));
        EXPECT_EQ(loaded[1]->id(), "V-2");
    }

    // QSettings reads the profiles as an array with nested arrays.
    QSettings reader(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("obdtorvane"),
                     QStringLiteral("OBDTorvane"));
    ASSERT_EQ(reader.beginReadArray(QStringLiteral("vehicles")), 2);
    reader.setArrayIndex(0);
    EXPECT_EQ(reader.value(QStringLiteral("name")).toString(), QStringLiteral("Golf"));
    EXPECT_EQ(reader.value(QStringLiteral("fuelcorrectionfactor")).toInt(), 110);
    ASSERT_EQ(reader.beginReadArray(QStringLiteral("sensors")), 2);
    reader.setArrayIndex(0);
    EXPECT_EQ(reader.value(QStringLiteral("ecuid")).toInt(), 0x7E8);
    EXPECT_EQ(reader.value(QStringLiteral("ids")).toString(), QStringLiteral("12,13"));
    reader.setArrayIndex(1);
    EXPECT_EQ(reader.value(QStringLiteral("ecuid")).toInt(), 0x7E9);
    reader.endArray();
    EXPECT_EQ(reader.beginReadArray(QStringLiteral("graphgrid")), 0);
    reader.endArray();
    reader.setArrayIndex(1);
    EXPECT_EQ(reader.value(QStringLiteral("licenseplate")).toString(), QStringLiteral("V-2"));
    reader.endArray();
}

TEST_F(VehicleSettingsFileTest, UnquotedListTypedIntoTheFileReadsBack)
{
    VehicleSettings(std::make_shared<Settings>()).storeVehicle(golf());
    QByteArray text = fileText();
    const QRegularExpression line(QStringLiteral("1\\\\sensors\\\\1\\\\ids=[^\\n]*"));
    ASSERT_TRUE(line.match(QString::fromUtf8(text)).hasMatch()) << text.toStdString();
    text = QString::fromUtf8(text).replace(line, QStringLiteral("1\\sensors\\1\\ids=5,12")).toUtf8();
    {
        QFile file(settingsFile());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(text);
    }
    Settings().sync(); // takes in the file changed behind its back

    const auto loaded = VehicleSettings(std::make_shared<Settings>()).vehicles();
    ASSERT_EQ(loaded.size(), 1u);
    VehicleDescriptor::SensorMap sensors;
    loaded[0]->sensors(sensors);
    EXPECT_EQ(sensors[0x7E8], (std::vector<Pid>{Pid(5), Pid(12)}));
}

TEST_F(VehicleSettingsFileTest, ProfileSavedByAProcessThatDiesWithoutCleanUpIsKept)
{
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Leaked on purpose: no destructor runs, as in a crash or a kill.
        auto* store = new VehicleSettings(std::make_shared<Settings>());
        store->storeVehicle(golf());
        _exit(0);
    }
    int status = -1;
    QDeadlineTimer deadline(20000);
    while (waitpid(child, &status, WNOHANG) == 0) {
        if (deadline.hasExpired()) {
            kill(child, SIGKILL);
            waitpid(child, &status, 0);
            FAIL() << "the child process did not end";
        }
        QThread::msleep(5);
    }
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_TRUE(fileText().contains("1\\licenseplate=G-1"));

    Settings().sync(); // takes in the child's file
    const auto loaded = VehicleSettings(std::make_shared<Settings>()).vehicles();
    ASSERT_EQ(loaded.size(), 1u);
    EXPECT_EQ(loaded[0]->id(), "G-1");
    EXPECT_EQ(loaded[0]->lastConnected().toString(), "2024-03-02 10:11:12");
}

// A file cut short before the profiles' size key (it is written last in its
// section) still shows every profile; the file as it was is kept aside, and
// the next save keeps them all.
TEST_F(VehicleSettingsFileTest, AFileCutShortKeepsEveryProfile)
{
    std::vector<SettingsProblem> told;
    Settings::setProblemHandler([&](const SettingsProblem& problem) { told.push_back(problem); });
    {
        VehicleSettings store(std::make_shared<Settings>());
        for (const char* plate : {"A-1", "B-2", "C-3", "D-4", "E-5"})
            store.storeVehicle(std::make_shared<VehicleDescriptor>("Car", plate, "", "", ""));
    }
    QByteArray text = fileText();
    const qsizetype cut = text.indexOf("size=5");
    ASSERT_GT(cut, 0) << text.toStdString();
    text.truncate(cut);
    {
        QFile file(settingsFile());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(text);
    }
    Settings::reopen();

    VehicleSettings store(std::make_shared<Settings>());
    EXPECT_EQ(store.vehicles().size(), 5u);
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0].kind, SettingsProblem::Kind::Damaged);
    QFile copy(told[0].detail);
    ASSERT_TRUE(copy.open(QIODevice::ReadOnly)) << told[0].detail.toStdString();
    EXPECT_EQ(copy.readAll(), text);
    copy.remove();

    store.storeVehicle(std::make_shared<VehicleDescriptor>("New", "F-6", "", "", ""));
    EXPECT_EQ(VehicleSettings(std::make_shared<Settings>()).vehicles().size(), 6u);
    Settings::setProblemHandler({});
}

// Sizes far beyond what the file holds read only what is there, at once.
TEST_F(VehicleSettingsFileTest, HugeStoredSizesReadOnlyWhatTheFileHolds)
{
    auto settings = std::make_shared<Settings>();
    settings->setString("vehicles/3/name", "Golf");
    settings->setString("vehicles/3/licenseplate", "G-1");
    settings->setInt("vehicles/3/sensors/size", 2147483647);
    settings->setInt("vehicles/3/sensors/1/ecuid", 0x7E8);
    settings->setString("vehicles/3/sensors/1/ids", "12,13,12,4096,13");
    settings->setInt("vehicles/3/graph/size", 2147483647);
    settings->setInt("vehicles/3/graphgrid/size", 2147483647);
    settings->setInt("vehicles/size", 2147483647);
    settings->sync();

    std::vector<SettingsProblem> told;
    Settings::setProblemHandler([&](const SettingsProblem& problem) { told.push_back(problem); });
    const auto vehicles = VehicleSettings(settings).vehicles();
    Settings::setProblemHandler({});
    ASSERT_EQ(vehicles.size(), 1u);
    VehicleDescriptor::SensorMap sensors;
    vehicles[0]->sensors(sensors);
    EXPECT_EQ(sensors, (VehicleDescriptor::SensorMap{{0x7E8, {Pid(12), Pid(13)}}}));
    ASSERT_EQ(told.size(), 1u) << "the size disagrees with the file: it is kept aside";
    QFile::remove(told[0].detail);
}

} // namespace
} // namespace torvane
