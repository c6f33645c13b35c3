#include "transport/posix/serialbus.h"

#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <grp.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

#include "common/tracelogger.h"
#include "transport/posix/descriptorio.h"
#include "transport/posix/systemerrortext.h"
#include "transport/serialconfigurator.h"
#include "tvn/iduplexbridge.h"

namespace torvane {

namespace {

struct Rate {
    int bitsPerSecond;
    speed_t speed;
};

// The rates a port can be set to. Anything else is refused before it
// reaches the port: a rate of 0 would be B0, which hangs the line up.
constexpr Rate RATES[] = {
    {1200, B1200},       {1800, B1800},       {2400, B2400},       {4800, B4800},       {9600, B9600},
    {19200, B19200},     {38400, B38400},     {57600, B57600},     {115200, B115200},   {230400, B230400},
    {460800, B460800},   {500000, B500000},   {576000, B576000},   {921600, B921600},   {1000000, B1000000},
    {1152000, B1152000}, {1500000, B1500000}, {2000000, B2000000}, {2500000, B2500000}, {3000000, B3000000},
    {3500000, B3500000}, {4000000, B4000000},
};

bool speedOf(int rate, speed_t& speed)
{
    for (const Rate& row : RATES) {
        if (row.bitsPerSecond == rate) {
            speed = row.speed;
            return true;
        }
    }
    return false;
}

std::string unsupportedRateText(int rate)
{
    return "Unsupported baud rate: " + std::to_string(rate);
}

// Raw 8N1: bytes pass unchanged both ways (no canonical input, echo,
// signals, CR/LF translation, output processing, parity checks or software
// flow control: a stray XOFF in the garbage of a wrong-rate probe would
// otherwise stop our output for good). Hardware flow control stays as found.
// A read never blocks in the driver: poll decides the waiting.
termios rawSettings(const termios& found, speed_t speed)
{
    termios t = found;
    t.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON | IXOFF |
                                        IXANY | INPCK | IUCLC | IMAXBEL);
    t.c_oflag &= ~static_cast<tcflag_t>(OPOST);
    t.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ECHOE | ECHOK | ICANON | ISIG | IEXTEN);
    t.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | PARODD | CMSPAR | CSTOPB);
    t.c_cflag |= CS8 | CLOCAL | CREAD;
    t.c_cc[VMIN] = 0;
    t.c_cc[VTIME] = 0;
    cfsetispeed(&t, speed);
    cfsetospeed(&t, speed);
    return t;
}

// The group that may read and write the device (empty when the group has
// no such rights, or is root's: joining it is no cure).
std::string deviceGroup(const std::string& path)
{
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0 || info.st_gid == 0)
        return {};
    if ((info.st_mode & (S_IRGRP | S_IWGRP)) != (S_IRGRP | S_IWGRP))
        return {};
    std::vector<char> buffer(4096);
    group entry{};
    group* found = nullptr;
    while (::getgrgid_r(info.st_gid, &entry, buffer.data(), buffer.size(), &found) == ERANGE &&
           buffer.size() < 1024 * 1024)
        buffer.resize(buffer.size() * 2);
    return found && found->gr_name ? std::string(found->gr_name) : std::string();
}

// Lets what we sent last leave the port (at most 250 ms), then drops the
// rest, so that closing never waits on a line that takes nothing.
void drainOutput(int fd)
{
    using Clock = std::chrono::steady_clock;
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(250);
    int pending = 0;
    while (::ioctl(fd, TIOCOUTQ, &pending) == 0 && pending > 0 && Clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ::tcflush(fd, TCOFLUSH);
}

} // namespace

SerialBus::SerialBus(std::shared_ptr<SerialDeviceModel> device)
    : m_device(std::move(device))
    , m_baudRate(m_device ? m_device->baudrate() : 9600)
{
}

SerialBus::~SerialBus()
{
    // An owner that forgot to close: stop the threads before the port goes.
    if (m_fd >= 0)
        close();
}

std::string SerialBus::devicePath(const std::string& port)
{
    if (!port.empty() && port.front() == '/')
        return port;
    return "/dev/" + port;
}

bool SerialBus::isSupportedRate(int rate)
{
    speed_t speed;
    return speedOf(rate, speed);
}

std::string SerialBus::openErrorText(int error, const std::string& path, const std::string& group)
{
    std::string text = systemErrorText(error) + ": " + path;
    if (error == EACCES && !group.empty())
        text += " belongs to group " + group + "; add your user to it and log in again";
    return text;
}

std::string SerialBus::lastError()
{
    std::lock_guard lock(m_errorLock);
    return m_error;
}

void SerialBus::setError(const std::string& text)
{
    std::lock_guard lock(m_errorLock);
    m_error = text;
}

int SerialBus::connect()
{
    LOG_INFO << "connect";
    const int rate = m_baudRate.load();
    speed_t speed;
    if (!speedOf(rate, speed)) {
        setError(unsupportedRateText(rate));
        return BUS_OPEN_FAILED;
    }
    const std::string path = devicePath(m_device ? m_device->device() : std::string());

    std::lock_guard lock(m_settingsLock);
    // Non-blocking, so that a port whose carrier is missing cannot hang the
    // open; the descriptor stays non-blocking and every wait is a poll.
    const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        const int error = errno;
        setError(openErrorText(error, path, error == EACCES ? deviceGroup(path) : std::string()));
        return BUS_OPEN_NOT_CREATED;
    }
    m_fd = fd;
    // A file, a pipe or any other non-terminal is left untouched.
    if (!::isatty(fd))
        return failConnect(BUS_OPEN_FAILED, "Not a serial port: " + path);

    // One program at a time: the lock keeps out those who ask for it, and the
    // exclusive mode makes every further open fail (root's excepted). A port
    // that another program holds exclusively is in use even when we, as
    // root, could open it.
    const std::string busy = systemErrorText(EBUSY) + ": " + path + " is in use by another program";
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        return failConnect(error == EWOULDBLOCK ? BUS_OPEN_NOT_CREATED : BUS_OPEN_FAILED,
                           error == EWOULDBLOCK ? busy : systemErrorText(error));
    }
    int exclusive = 0;
    if (::ioctl(fd, TIOCGEXCL, &exclusive) == 0 && exclusive != 0)
        return failConnect(BUS_OPEN_NOT_CREATED, busy);
    if (::ioctl(fd, TIOCEXCL) != 0)
        return failConnect(BUS_OPEN_FAILED, systemErrorText(errno));
    m_exclusive = true;

    if (::tcgetattr(fd, &m_saved) != 0)
        return failConnect(BUS_OPEN_FAILED, systemErrorText(errno));
    m_working = rawSettings(m_saved, speed);
    if (::tcsetattr(fd, TCSANOW, &m_working) != 0) {
        const int error = errno;
        ::tcsetattr(fd, TCSANOW, &m_saved);
        return failConnect(BUS_OPEN_FAILED, systemErrorText(error));
    }
    // What came before we were there is not an answer to us.
    ::tcflush(fd, TCIFLUSH);
    return BUS_OPEN_OK;
}

int SerialBus::failConnect(int result, const std::string& text)
{
    setError(text);
    releasePort();
    return result;
}

void SerialBus::releasePort()
{
    if (m_fd < 0)
        return;
    if (m_exclusive)
        ::ioctl(m_fd, TIOCNXCL);
    m_exclusive = false;
    // Closing drops the lock.
    if (::close(m_fd) != 0)
        LOG_ERROR << "Failed to close socket: " << systemErrorText(errno);
    m_fd = -1;
}

void SerialBus::disconnect()
{
    LOG_INFO << "disconnect";
    std::lock_guard lock(m_settingsLock);
    if (m_fd < 0)
        return;
    drainOutput(m_fd);
    if (::tcsetattr(m_fd, TCSANOW, &m_saved) != 0)
        LOG_ERROR << "Failed to restore options: " << systemErrorText(errno);
    releasePort();
}

bool SerialBus::configure(tvn::IDuplexBridge* bridge)
{
    std::shared_ptr<obd::IDataConnection> connection = bridge ? bridge->getConnection() : nullptr;
    bool found = false;
    if (connection && m_device) {
        try {
            SerialConfigurator configurator(connection, m_device, this);
            found = configurator.configure();
        } catch (const std::exception& e) {
            LOG_ERROR << "Configure threw: " << e.what();
        }
    }
    if (!found)
        setError("Failed to find working baudrate");
    return found;
}

bool SerialBus::setBaudRate(int rate)
{
    m_baudRate = rate;
    speed_t speed;
    if (!speedOf(rate, speed)) {
        setError(unsupportedRateText(rate));
        return false;
    }
    std::lock_guard lock(m_settingsLock);
    if (m_fd < 0) {
        setError(systemErrorText(EBADF));
        return false;
    }
    termios next = m_working;
    cfsetispeed(&next, speed);
    cfsetospeed(&next, speed);
    if (::tcsetattr(m_fd, TCSANOW, &next) != 0) {
        setError(systemErrorText(errno));
        return false;
    }
    m_working = next;
    return true;
}

int SerialBus::read(std::vector<uint8_t>& out)
{
    int error = 0;
    const int result = readWithTimeout(m_fd, out, READ_CHUNK, READ_TIMEOUT_MS, error);
    if (result == BUS_READ_CLOSED) {
        // A terminal has no end of stream: it was hung up (the adapter was
        // unplugged, the other side of a pseudo-terminal closed).
        LOG_ERROR << "Failed to read: the port hung up";
        return BUS_READ_ERROR;
    }
    if (result == BUS_READ_ERROR)
        LOG_ERROR << "Failed to read: " << systemErrorText(error);
    return result;
}

int SerialBus::write(const std::vector<uint8_t>& data, std::size_t& written)
{
    int error = 0;
    const int result = writeWithTimeout(m_fd, false, data.data(), data.size(), WRITE_TIMEOUT_MS, written, error);
    if (result == BUS_WRITE_ERROR) {
        LOG_ERROR << "Failed to write: " << systemErrorText(error);
    } else if (result == BUS_WRITE_TIMEOUT && written > 0) {
        // The port stopped taking bytes in the middle of a command.
        LOG_ERROR << "Failed to write: " << systemErrorText(ETIMEDOUT);
        return BUS_WRITE_ERROR;
    }
    return result;
}

} // namespace torvane
