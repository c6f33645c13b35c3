// The program's settings file as a user's disk may hold it (cut short, stray
// lines, random bytes, sizes far beyond the entries): the vehicle profiles and
// the connection options are read, saved and read back, and what is read back
// must be what was read. The store must neither crash nor loop beyond the
// file's own contents.
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "services/settings/settings.h"
#include "services/vehicles/vehiclesettings.h"
#include "transport/connectionoptions.h"

using namespace torvane;

namespace {

QString g_file;

template <typename Map>
void describeMap(std::ostringstream& out, const Map& map)
{
    for (const auto& [ecu, ids] : map) {
        out << ecu << ':';
        for (const auto id : ids)
            out << static_cast<long long>(id) << ',';
        out << ';';
    }
    out << '|';
}

// Everything a profile holds, as text, for the comparison.
std::string describe(const std::vector<std::shared_ptr<VehicleDescriptor>>& vehicles)
{
    std::ostringstream out;
    for (const auto& v : vehicles) {
        out << v->name() << '|' << v->licensePlate() << '|' << v->vin() << '|' << v->modelYear() << '|' << v->avatar()
            << '|' << v->fuelType() << '|' << v->fuelCorrectionFactor() << '|' << v->volumetricEfficiency() << '|'
            << v->engineDisplacement() << '|' << v->curbWeight() << '|' << v->lastConnected().toSeconds() << '|';
        VehicleDescriptor::SensorMap sensors;
        v->sensors(sensors);
        describeMap(out, sensors);
        VehicleDescriptor::UidMap graph;
        v->graph(graph);
        describeMap(out, graph);
        v->graphGrid(graph);
        describeMap(out, graph);
        out << '\n';
    }
    return out.str();
}

std::string describe(const ConnectionOptions& options)
{
    std::ostringstream out;
    out << options.bus() << '|' << options.protocol() << '|';
    const auto bt = options.bluetoothDevice();
    out << bt->name() << '|' << bt->address() << '|' << bt->port() << '|';
    const auto serial = options.serialDevice();
    out << serial->device() << '|' << serial->autoBaudrate() << '|' << serial->baudrate() << '|'
        << serial->initialBaudrate() << '|' << serial->description() << '|';
    const auto tcp = options.tcpDevice();
    out << tcp->address() << '|' << tcp->port() << '\n';
    for (const auto& device : options.bluetoothDevices())
        out << device->name() << '|' << device->address() << '|' << device->port() << '\n';
    return out.str();
}

void removeCopies()
{
    const QFileInfo info(g_file);
    QDir folder = info.absoluteDir();
    for (const QString& name : folder.entryList({info.fileName() + QStringLiteral(".damaged-*")}))
        folder.remove(name);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    static QTemporaryDir folder;
    if (!folder.isValid())
        std::abort();
    qputenv("XDG_CONFIG_HOME", folder.path().toUtf8());
    g_file = QSettings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("obdtorvane"),
                       QStringLiteral("OBDTorvane"))
                 .fileName();
    QDir().mkpath(QFileInfo(g_file).absolutePath());
    // The store tells of damaged files; here they are expected.
    Settings::setProblemHandler([](const SettingsProblem&) {});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    {
        QFile file(g_file);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            std::abort();
        file.write(reinterpret_cast<const char*>(data), static_cast<qint64>(size));
    }
    Settings::reopen();
    auto settings = std::make_shared<Settings>();

    std::string vehiclesRead;
    std::string optionsRead;
    {
        VehicleSettings vehicles(settings);
        vehiclesRead = describe(vehicles.vehicles());
        // A profile added and removed again makes the store write the whole
        // list it read.
        auto extra = std::make_shared<VehicleDescriptor>("fuzz", "\x01 fuzz plate \x02", "", "", "");
        vehicles.storeVehicle(extra);
        vehicles.removeVehicle(extra);

        ConnectionOptions options(settings);
        optionsRead = describe(options);
        options.save();
        // A new adapter makes the remembered list written whole.
        options.addBluetoothDevice(std::make_shared<BluetoothDeviceModel>("fuzz", "\x01 fuzz address", 1));
        optionsRead += "fuzz|\x01 fuzz address|1\n";
    }
    settings->sync();
    Settings::reopen();

    const std::string vehiclesBack = describe(VehicleSettings(settings).vehicles());
    const std::string optionsBack = describe(ConnectionOptions(settings));
    if (vehiclesBack != vehiclesRead || optionsBack != optionsRead) {
        std::fprintf(stderr, "Read:\n%s%s\nRead back:\n%s%s\n", vehiclesRead.c_str(), optionsRead.c_str(),
                     vehiclesBack.c_str(), optionsBack.c_str());
        std::abort();
    }
    removeCopies();
    return 0;
}
