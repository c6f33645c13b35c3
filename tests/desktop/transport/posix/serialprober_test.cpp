// The serial port list over a sysfs fixture tree laid out as the kernel lays
// out /sys: class/tty entries link to their device folders.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "recordingsettings.h"
#include "transport/posix/serialprober.h"

using namespace torvane;

namespace fs = std::filesystem;

namespace {

class SysfsTree {
public:
    SysfsTree()
    {
        char path[] = "/tmp/serialprober-test-XXXXXX";
        root = ::mkdtemp(path);
        fs::create_directories(root / "class/tty");
    }
    ~SysfsTree()
    {
        std::error_code ignored;
        fs::remove_all(root, ignored);
    }

    void file(const fs::path& relative, const std::string& content)
    {
        fs::create_directories((root / relative).parent_path());
        std::ofstream(root / relative) << content;
    }
    void link(const fs::path& relative, const fs::path& target)
    {
        fs::create_directories((root / relative).parent_path());
        fs::create_directory_symlink(fs::relative(root / target, (root / relative).parent_path()), root / relative);
    }
    void driver(const fs::path& device, const std::string& bus, const std::string& name)
    {
        fs::create_directories(root / "bus" / bus / "drivers" / name);
        link(device / "driver", fs::path("bus") / bus / "drivers" / name);
    }
    // A terminal whose device folder is `device` (empty: a virtual one).
    void tty(const std::string& name, const fs::path& device)
    {
        const fs::path node = device.empty() ? fs::path("devices/virtual/tty") / name : device / "tty" / name;
        fs::create_directories(root / node);
        if (!device.empty())
            link(node / "device", device);
        link(fs::path("class/tty") / name, node);
    }

    fs::path root;
};

} // namespace

TEST(SerialProber, ListsTheTerminalsOfDevicesByName)
{
    SysfsTree sys;
    // A USB converter: the strings sit on the USB device, two levels above
    // the port; the port's driver is the converter's.
    const fs::path usb = "devices/pci0000:00/0000:00:14.0/usb1/1-2";
    sys.file(usb / "product", "FT232R USB UART\n");
    sys.file(usb / "manufacturer", "FTDI\n");
    sys.driver(usb / "1-2:1.0/ttyUSB0", "usb-serial", "ftdi_sio");
    sys.tty("ttyUSB0", usb / "1-2:1.0/ttyUSB0");
    // A CDC ACM device: the strings one level above its interface.
    const fs::path acm = "devices/pci0000:00/0000:00:14.0/usb1/1-3";
    sys.file(acm / "product", "  OBDLink SX \n");
    sys.file(acm / "manufacturer", "ScanTool.net\x01\n");
    sys.driver(acm / "1-3:1.0", "usb", "cdc_acm");
    sys.tty("ttyACM0", acm / "1-3:1.0");
    // Legacy ports: type 0 has no UART behind it; of the others only those
    // whose UART answers are listed.
    const fs::path platform = "devices/platform/serial8250";
    sys.driver(platform, "serial-base", "port");
    sys.tty("ttyS0", platform);
    sys.file("devices/platform/serial8250/tty/ttyS0/type", "0\n");
    sys.tty("ttyS1", platform);
    sys.file("devices/platform/serial8250/tty/ttyS1/type", "4\n");
    sys.tty("ttyS2", platform);
    sys.tty("ttyS3", platform);
    sys.file("devices/platform/serial8250/tty/ttyS3/type", "4\n");
    sys.tty("ttyS10", platform);
    sys.file("devices/platform/serial8250/tty/ttyS10/type", "4\n");
    // Virtual terminals belong to no device.
    sys.tty("tty0", {});
    sys.tty("console", {});
    sys.tty("ptmx", {});

    obd::test::LogCapture log;
    std::vector<std::string> asked;
    SerialProber prober(sys.root.string(), [&](const std::string& device) {
        asked.push_back(device);
        return device == "/dev/ttyS1" || device == "/dev/ttyS10";
    });
    const auto ports = prober.probe();
    ASSERT_EQ(ports.size(), 4u);
    EXPECT_EQ(ports[0]->port, "/dev/ttyACM0");
    EXPECT_EQ(ports[0]->friendlyName, "OBDLink SX (ttyACM0)");
    EXPECT_EQ(ports[0]->description, "ScanTool.net");
    // Named by its device: the driver's name is the kernel's, not the port's.
    EXPECT_EQ(ports[1]->port, "/dev/ttyS1");
    EXPECT_EQ(ports[1]->friendlyName, "/dev/ttyS1");
    EXPECT_EQ(ports[1]->description, "");
    EXPECT_EQ(ports[2]->port, "/dev/ttyS10");
    EXPECT_EQ(ports[3]->port, "/dev/ttyUSB0");
    EXPECT_EQ(ports[3]->friendlyName, "FT232R USB UART (ttyUSB0)");
    EXPECT_EQ(ports[3]->description, "FTDI");
    // Only the legacy ports that sysfs does not rule out are opened.
    EXPECT_EQ(asked, (std::vector<std::string>{"/dev/ttyS1", "/dev/ttyS2", "/dev/ttyS3", "/dev/ttyS10"}));
    EXPECT_TRUE(log.texts().empty());
}

TEST(SerialProber, AConverterWithoutAProductIsNamedByItsDevice)
{
    SysfsTree sys;
    const fs::path usb = "devices/pci0000:00/usb1/1-1";
    sys.driver(usb / "1-1:1.0/ttyUSB3", "usb-serial", "ch341-uart");
    sys.tty("ttyUSB3", usb / "1-1:1.0/ttyUSB3");
    const fs::path maker = "devices/pci0000:00/usb1/1-4";
    sys.file(maker / "manufacturer", "Prolific\n");
    sys.driver(maker / "1-4:1.0/ttyUSB4", "usb-serial", "pl2303");
    sys.tty("ttyUSB4", maker / "1-4:1.0/ttyUSB4");
    const auto ports = SerialProber(sys.root.string()).probe();
    ASSERT_EQ(ports.size(), 2u);
    EXPECT_EQ(ports[0]->friendlyName, "/dev/ttyUSB3");
    EXPECT_EQ(ports[0]->description, "ch341-uart");
    EXPECT_EQ(ports[1]->friendlyName, "/dev/ttyUSB4");
    EXPECT_EQ(ports[1]->description, "Prolific");
}

TEST(SerialProber, NoPortsIsAnEmptyListAndAnUnreadableTreeIsLogged)
{
    SysfsTree sys;
    sys.tty("tty1", {});
    {
        obd::test::LogCapture log;
        EXPECT_TRUE(SerialProber(sys.root.string()).probe().empty());
        EXPECT_TRUE(log.texts().empty());
    }
    obd::test::LogCapture log;
    EXPECT_TRUE(SerialProber((sys.root / "missing").string()).probe().empty());
    EXPECT_THAT(log.texts(vantrel::LOG_LEVEL_FATAL),
                testing::ElementsAre("Failed to get serial device info: No such file or directory (2)"));
}
