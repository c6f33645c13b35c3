#pragma once

// Process-wide constants of the program: the keys of the settings store, a
// few identifier strings, the program version, the web API's base address and
// the product's web pages.

#include <QString>

#include <string>

namespace torvane {

// The program version, one definition for the whole program (the project
// version of the build).
inline constexpr const char* kAppVersion = TORVANE_VERSION;

// The longest texts kept, in characters: a name typed into a form or read
// from the settings file (a profile's name, licence plate, VIN), and any
// value read from the settings file. A file edited by hand can hold far
// longer ones, which every list and label would otherwise lay out.
inline constexpr int kMaxNameLength = 256;
inline constexpr int kMaxStoredTextLength = 4096;

namespace keys {

// GUI settings.
inline const std::string kGuiRuntimes = "gui/runtimes";
inline const std::string kGuiTheme = "gui/theme";
inline const std::string kGuiWindowGeometry = "gui/window_geometry";

// Connection options.
inline const std::string kConnectionBus = "connection/bus";
inline const std::string kConnectionProtocol = "connection/protocol";
inline const std::string kConnectionBtAddress = "connection/bt/address";
inline const std::string kConnectionBtName = "connection/bt/name";
inline const std::string kConnectionBtPort = "connection/bt/port";
inline const std::string kConnectionSerialDevice = "connection/serial/device";
inline const std::string kConnectionSerialDescription = "connection/serial/description";
inline const std::string kConnectionSerialBaudRate = "connection/serial/baudrate";
inline const std::string kConnectionSerialInitialBaudRate = "connection/serial/initialbaudrate";
inline const std::string kConnectionSerialAutoBaudRate = "connection/serial/autobaudrate";
inline const std::string kConnectionTcpAddress = "connection/tcp/address";
inline const std::string kConnectionTcpPort = "connection/tcp/port";

// The count key of every settings array ("bluetooth/size", "vehicles/size",
// "vehicles/1/sensors/size", ...).
inline const std::string kArraySize = "size";

// Remembered Bluetooth devices: an array of name and address.
inline const std::string kBluetooth = "bluetooth";
inline const std::string kBluetoothName = "name";
inline const std::string kBluetoothAddress = "address";

// Vehicle profiles: an array of profiles, each with three nested arrays.
inline const std::string kVehicles = "vehicles";
inline const std::string kVehicleName = "name";
inline const std::string kVehicleVin = "vin";
inline const std::string kVehicleLicensePlate = "licenseplate";
inline const std::string kVehicleModelYear = "modelyear";
inline const std::string kVehicleLastConnected = "lastconnected";
inline const std::string kVehicleAvatar = "avatar";
inline const std::string kVehicleFuelType = "fueltype";
inline const std::string kVehicleCurbWeight = "curbweight";
inline const std::string kVehicleEngineDisplacement = "enginedisplacement";
inline const std::string kVehicleFuelCorrectionFactor = "fuelcorrectionfactor";
inline const std::string kVehicleVolumetricEfficiency = "volumetricefficiency";
// Nested arrays of a profile: chosen sensors per ECU, the graph, the graph grid.
inline const std::string kVehicleSensors = "sensors";
inline const std::string kVehicleGraph = "graph";
inline const std::string kVehicleGraphGrid = "graphgrid";
inline const std::string kVehicleEcuId = "ecuid";
inline const std::string kVehicleSensorIds = "ids";
inline const std::string kVehicleGraphUids = "uids";

} // namespace keys

// Vehicle identifier of a vehicle that is not stored as a profile yet.
inline const std::string kNewVehicle = "new_vehicle";
// Key of the fetch throttle that covers all user data.
inline const std::string kRateLimiterAll = "ALL";
// Prefix of every text key name in a translation file.
inline const std::string kTextKeyPrefix = "TXT_";

// Name of the environment variable (and of the build setting) that points the
// web API at a test server on this machine.
inline constexpr const char* kApiBaseUrlVariable = "TORVANE_API_BASE_URL";
// Name of the environment variable (and of the build setting) that points the
// crash upload at a test server on this machine.
inline constexpr const char* kCrashIngestUrlVariable = "TORVANE_CRASH_INGEST_URL";
// Largest answer body the program reads from a server (the web API, the update
// check, the crash-report service): far above any answer they give, so that a
// server sending without end cannot fill the memory. A longer answer is
// abandoned as soon as it passes this size.
inline constexpr qint64 kMaxAnswerBytes = 1024 * 1024;

// The web API's base address, ending in a slash; request paths are appended to
// it directly. The build sets the default; a test may point it at a server on
// the loopback interface, through setApiBaseUrl or the environment variable of
// the same name. Any other override is ignored with one ERROR line.
QString apiBaseUrl();
// Takes the address when it is http or https on 127.0.0.1, [::1] or localhost;
// an empty text goes back to the built-in address. Returns whether it was taken.
bool setApiBaseUrl(const QString& url);

// The product's home page and download page: https addresses on the web host
// the build names (the same host the texts name).
QString webHomeUrl();

// Where crash dumps are sent: the build setting TORVANE_CRASH_INGEST_URL, or
// the environment variable of that name when it names http or https on
// 127.0.0.1, [::1] or localhost (any other is refused with an ERROR line).
// Empty when no upload is configured.
QString crashIngestUrl();
QString webDownloadUrl();

} // namespace torvane
