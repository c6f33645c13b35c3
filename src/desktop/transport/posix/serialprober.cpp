#include "transport/posix/serialprober.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <linux/serial.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

#include "common/tracelogger.h"
#include "transport/posix/systemerrortext.h"

namespace torvane {

namespace {

// How far above the port's device the USB device with its strings may sit
// (ttyUSB: port, interface, device; ttyACM: interface, device).
constexpr int USB_DEVICE_LEVELS = 3;
constexpr std::size_t MAX_TEXT = 256;

std::string realPath(const std::string& path)
{
    char buffer[PATH_MAX];
    return ::realpath(path.c_str(), buffer) ? std::string(buffer) : std::string();
}

// One line of a sysfs attribute, trimmed; control characters dropped (the
// strings come from the device itself).
std::string readAttribute(const std::string& path)
{
    std::ifstream file(path);
    std::string line;
    if (!file || !std::getline(file, line))
        return {};
    std::string text;
    for (char c : line) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x20 && byte != 0x7f && text.size() < MAX_TEXT)
            text += c;
    }
    const auto begin = text.find_first_not_of(' ');
    if (begin == std::string::npos)
        return {};
    return text.substr(begin, text.find_last_not_of(' ') - begin + 1);
}

std::string baseName(const std::string& path)
{
    const auto slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Names compared with their digit runs as numbers (ttyS2 before ttyS10).
bool naturalLess(const std::string& a, const std::string& b)
{
    std::size_t i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        const bool da = std::isdigit(static_cast<unsigned char>(a[i])) != 0;
        const bool db = std::isdigit(static_cast<unsigned char>(b[j])) != 0;
        if (da && db) {
            std::size_t ei = i, ej = j;
            while (ei < a.size() && std::isdigit(static_cast<unsigned char>(a[ei])))
                ++ei;
            while (ej < b.size() && std::isdigit(static_cast<unsigned char>(b[ej])))
                ++ej;
            std::string na = a.substr(i, ei - i), nb = b.substr(j, ej - j);
            na.erase(0, std::min(na.find_first_not_of('0'), na.size()));
            nb.erase(0, std::min(nb.find_first_not_of('0'), nb.size()));
            if (na.size() != nb.size())
                return na.size() < nb.size();
            if (na != nb)
                return na < nb;
            i = ei;
            j = ej;
            continue;
        }
        if (a[i] != b[j])
            return a[i] < b[j];
        ++i;
        ++j;
    }
    return a.size() - i < b.size() - j;
}

struct Names {
    std::string product;
    std::string manufacturer;
    std::string driver;
};

Names namesOf(const std::string& root, const std::string& device)
{
    Names names;
    names.driver = baseName(realPath(device + "/driver"));
    std::string dir = device;
    for (int level = 0; level < USB_DEVICE_LEVELS && dir.size() > root.size() && dir.rfind(root, 0) == 0; ++level) {
        names.product = readAttribute(dir + "/product");
        names.manufacturer = readAttribute(dir + "/manufacturer");
        if (!names.product.empty() || !names.manufacturer.empty())
            break;
        dir = dir.substr(0, dir.find_last_of('/'));
    }
    return names;
}

// Whether a UART sits behind a legacy port: the kernel makes ttyS entries
// for every legacy address whether or not anything answers there, and
// reports those without a chip as of unknown type. Opened without waiting
// for the carrier and closed at once; a port that cannot be opened (no
// permission, gone) cannot be used either.
bool uartAnswers(const std::string& device)
{
    const int fd = ::open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    serial_struct info{};
    const bool answers = ::ioctl(fd, TIOCGSERIAL, &info) == 0 && info.type != PORT_UNKNOWN;
    ::close(fd);
    return answers;
}

bool isLegacyPort(const std::string& name)
{
    return name.rfind("ttyS", 0) == 0;
}

} // namespace

SerialProber::SerialProber(std::string sysfsRoot, UartCheck uartCheck)
    : m_root(std::move(sysfsRoot))
    , m_uartCheck(uartCheck ? std::move(uartCheck) : UartCheck(uartAnswers))
{
}

std::vector<std::shared_ptr<SerialPortDataModel>> SerialProber::probe()
{
    std::vector<std::shared_ptr<SerialPortDataModel>> ports;
    const std::string classDir = m_root + "/class/tty";
    DIR* dir = ::opendir(classDir.c_str());
    if (!dir) {
        LOG_FATAL << "Failed to get serial device info: " << systemErrorText(errno);
        return ports;
    }
    std::vector<std::string> names;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..")
            names.push_back(name);
    }
    ::closedir(dir);
    std::sort(names.begin(), names.end(), naturalLess);

    const std::string root = realPath(m_root);
    for (const std::string& name : names) {
        const std::string entry = classDir + "/" + name;
        // Virtual terminals (tty0, console, ptmx, pts) belong to no device.
        const std::string device = realPath(entry + "/device");
        if (device.empty())
            continue;
        const std::string port = "/dev/" + name;
        // The legacy ports the kernel always makes: listed only where a UART
        // answers (sysfs already tells type 0, no UART, without an open).
        if (isLegacyPort(name) && (readAttribute(entry + "/type") == "0" || !m_uartCheck(port)))
            continue;
        const Names found = namesOf(root, device);
        // A port is named by its USB product; else by its device, since a
        // driver's name ("port", "serial8250") names kernel code, not what
        // is plugged in. A legacy port's driver is no description either.
        const std::string friendlyName = found.product.empty() ? port : found.product + " (" + name + ")";
        const std::string description = !found.manufacturer.empty() ? found.manufacturer
                                        : isLegacyPort(name)        ? std::string()
                                                                    : found.driver;
        ports.push_back(std::make_shared<SerialPortDataModel>(port, friendlyName, description));
    }
    return ports;
}

} // namespace torvane
