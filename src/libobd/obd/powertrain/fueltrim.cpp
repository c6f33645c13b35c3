/*
 * Decodes one or two fuel trim bytes into percentages and keeps them per ECU id. A process-wide
 * atomic switch decides the layout: fromPayload uses it to choose how many bytes to take, and
 * sensorInfo, values and titled use it to choose what to show. The switch therefore has to be set
 * before the answers that carry byte B are decoded.
 */
#include "obd/powertrain/fueltrim.h"

#include "common/tracelogger.h"
#include "obd/framework/numericsensorvalue.h"
#include "obd/powertrain/ecuaccess.h"
#include "obd/powertrain/findecuvalue.h"
#include "obd/powertrain/makesensorinfo.h"

namespace obd {

namespace {

// (X - 128) x 100 / 128 percent: -100 at 0x00, 99.21875 at 0xFF.
double trimOf(uint8_t byte)
{
    // 0.0078125 is 1/128. 0x80 gives 0, and 0x90 gives 16 * 100 / 128 = 12.5.
    return (byte - 128) * 100.0 * 0.0078125;
}

// The upper limit is 99.21875 rounded up, so the largest decoded trim still lies inside the range.
const UnitRange TRIM_RANGE{UNIT_PERCENT, -100, 99.22};

} // namespace

std::atomic<bool> FuelTrim::s_byteBInUse{false};

FuelTrim::FuelTrim(IEcu const& ecu, ParameterIdentifier::Id pid, ObdMode mode, uint8_t frame,
                   std::string const& caption0, std::string const& caption1)
    : PowertrainParameter(ProtocolOf(ecu), mode, frame)
    , m_caption0(caption0)
    , m_sensorInfoA(MakeSensorInfo(Pid2Uid(pid, 0), caption0, true, TRIM_RANGE))
    , m_sensorInfoB(MakeSensorInfo(Pid2Uid(pid, 1), caption1, true, TRIM_RANGE))
{
}

FuelTrim::~FuelTrim() = default;

std::string FuelTrim::titled(std::string const& title) const
{
    return isByteBInUse() ? title : title + " - " + m_caption0;
}

std::vector<std::shared_ptr<SensorInfo const>> FuelTrim::sensorInfo(IEcu const&)
{
    if (isByteBInUse()) {
        return {m_sensorInfoA, m_sensorInfoB};
    }
    return {m_sensorInfoA};
}

std::vector<std::shared_ptr<SensorValue>> FuelTrim::values(IEcu const& ecu, UnitSystem)
{
    if (FindEcuValue(m_values, ecu) == nullptr) {
        return {};
    }
    std::vector<std::shared_ptr<SensorValue>> result{
        ConcreateNumericSensorValue<double>::buildObject(Pid2Uid(pid(), 0), trimA(ecu), 1)};
    bool present = false;
    const double b = trimB(ecu, present);
    if (present) {
        result.push_back(ConcreateNumericSensorValue<double>::buildObject(Pid2Uid(pid(), 1), b, 1));
    }
    return result;
}

double FuelTrim::trimA(IEcu const& ecu) const
{
    const auto* stored = FindEcuValue(m_values, ecu);
    return stored == nullptr ? 0 : stored->a;
}

double FuelTrim::trimB(IEcu const& ecu, bool& present) const
{
    const auto* stored = FindEcuValue(m_values, ecu);
    // The switch can change after an answer was decoded. bDecoded then keeps the placeholder 0 of
    // a one-byte answer from being shown as a trim, and the switch hides a stored B once it is
    // off.
    present = isByteBInUse() && stored != nullptr && stored->bDecoded;
    return present ? stored->b : 0;
}

void FuelTrim::setByteBInUse(bool inUse)
{
    LOG_INFO << "FuelTrim: byte B in use";
    s_byteBInUse.store(inUse);
}

bool FuelTrim::isByteBInUse()
{
    return s_byteBInUse.load();
}

void FuelTrim::resetByteBInUse()
{
    s_byteBInUse.store(false);
}

int FuelTrim::fromPayload(std::shared_ptr<IEcu> const& ecu, std::vector<uint8_t> const& payload)
{
    // The switch is read once, so one answer is decoded under one layout.
    if (isByteBInUse()) {
        if (payload.size() < 2) {
            return -1;
        }
        m_values[ecu->id()] = Trims{trimOf(payload[0]), trimOf(payload[1]), true};
        return 2;
    }
    if (payload.empty()) {
        return -1;
    }
    // The return value is the number of bytes used, so a second byte is left unread under this
    // layout.
    m_values[ecu->id()] = Trims{trimOf(payload[0]), 0, false};
    return 1;
}

} // namespace obd
