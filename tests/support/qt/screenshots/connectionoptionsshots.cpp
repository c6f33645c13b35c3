// Shots of the connection options dialog on each of its three pages (with
// ports from a fixed prober and a remembered Bluetooth adapter), its WiFi
// page refusing an empty address with the invalid-settings message, and of the
// Bluetooth search dialog with devices found, its search still running, and
// on a computer that cannot search.
#include "screenshot.h"

#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>
#include <QWidget>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "fakeapplicationcontroller.h"
#include "memorysettings.h"
#include "pagefixture.h"
#include "pages/connection/bluetoothsearchview.h"
#include "pages/connection/connectionoptionsview.h"
#include "transport/connectionoptions.h"
#include "transport/ibluetoothhci.h"
#include "transport/ibluetoothlistener.h"
#include "transport/iserialprober.h"

namespace torvane::test {

namespace {

class ShotProber : public ISerialProber {
public:
    std::vector<std::shared_ptr<SerialPortDataModel>> probe() override
    {
        return {std::make_shared<SerialPortDataModel>("/dev/ttyUSB0", "FT232R USB UART (ttyUSB0)", "FTDI"),
                std::make_shared<SerialPortDataModel>("/dev/rfcomm0", "rfcomm0", "")};
    }
};

// A discovery that accepts and reports two devices on the next turn, on the
// GUI thread; it lives as long as the program.
class ShotHci : public IBluetoothHci {
public:
    void setListener(IBluetoothListener* listener) override { m_listener = listener; }
    bool startSearch() override
    {
        // After the search has begun, as a real discovery reports.
        QTimer::singleShot(0, [this] {
            if (m_listener) {
                m_listener->onDeviceFound("OBDII", "00:1D:A5:68:98:8B");
                m_listener->onDeviceFound("Vgate iCar Pro", "AA:BB:CC:11:22:33");
            }
        });
        return true;
    }
    void stopSearch() override {}

private:
    IBluetoothListener* m_listener = nullptr;
};

// A computer whose Bluetooth is off: the paired adapter, then the refusal.
class OffHci : public IBluetoothHci {
public:
    void setListener(IBluetoothListener* listener) override { m_listener = listener; }
    bool startSearch() override
    {
        QTimer::singleShot(0, [this] {
            if (m_listener) {
                m_listener->onDeviceFound("OBDII", "00:1D:A5:68:98:8B");
                m_listener->onSearchUnavailable();
                m_listener->onSearchFinished();
            }
        });
        return true;
    }
    void stopSearch() override {}

private:
    IBluetoothListener* m_listener = nullptr;
};

struct Setup {
    Setup()
        : options(std::make_shared<ConnectionOptions>(std::make_shared<obd::test::MemorySettings>()))
    {
        controller.setConnectionOptions(options);
        options->addBluetoothDevice(std::make_shared<BluetoothDeviceModel>("OBDII", "00:1D:A5:68:98:8B", 1));
        options->setBluetoothDevice(std::make_shared<BluetoothDeviceModel>("OBDII", "00:1D:A5:68:98:8B", 1));
        options->setSerialDevice(std::make_shared<SerialDeviceModel>("/dev/ttyUSB0", "FTDI"));
        options->setTcpDevice(std::make_shared<TcpDeviceModel>("192.168.0.10", 35000));
        ConnectionOptionsViewModel::setSerialProberForTesting(std::make_shared<ShotProber>());
    }
    FakeApplicationController controller;
    std::shared_ptr<ConnectionOptions> options;
    std::shared_ptr<ShotHci> hci = std::make_shared<ShotHci>();
    std::shared_ptr<OffHci> offHci = std::make_shared<OffHci>();
};

Setup& setup()
{
    static Setup* instance = new Setup;
    return *instance;
}

QWidget* optionsOn(int method)
{
    setup().options->setBus(method);
    return new ConnectionOptionsView(&setup().controller, nullptr);
}

} // namespace

static const int connectionOptionsShots = registerScreenshots({
    {"connectionoptions-bluetooth", QSize(), [] { return optionsOn(0); }},
    {"connectionoptions-serial", QSize(), [] { return optionsOn(1); }},
    {"connectionoptions-wifi", QSize(), [] { return optionsOn(2); }},
    // Connect with the address left empty: the dialog stays, as typed, under
    // its message (a window of its own, not in this picture).
    {"connectionoptions-wifi-refused", QSize(), [] { return optionsOn(2); },
     [](QWidget* dialog) {
         dialog->findChild<QLineEdit*>("tcpAddressEdit")->clear();
         dialog->findChild<QPushButton*>("connectButton")->click();
         PageFixture::processEventsUntil([] { return false; }, 200);
     }},
    {"bluetoothsearch", QSize(460, 360),
     [] { return new BluetoothSearchView(&setup().controller, setup().hci, nullptr); },
     [](QWidget* dialog) { dialog->findChild<QListWidget*>()->setCurrentRow(1); }},
    {"bluetoothsearch-unavailable", QSize(460, 360),
     [] { return new BluetoothSearchView(&setup().controller, setup().offHci, nullptr); }},
});

} // namespace torvane::test
