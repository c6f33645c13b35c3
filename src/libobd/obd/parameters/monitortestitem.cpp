/*
 * Turns raw service 06 records into test results with text, limits and a pass or fail status. A
 * parser keeps the bytes of one record and does the conversion only when asked: it makes a scaler,
 * scales the raw words and hands both to an item, which uses the same scaler to format its
 * numbers. CAN records name their scaling and carry two limits, while legacy records get their
 * scaling from the test id and carry one. A group holds the parsers of related records and builds
 * new items on every call, so the same data can be shown in another unit system.
 */
#include "obd/parameters/monitortestitem.h"

#include <utility>

#include "common/tracelogger.h"

namespace obd {

namespace {

// One test id and its text. Ids without a row get a fallback text in
// CanMonitorTestItem::description().
struct TidCaption {
    uint8_t tid;
    const char* caption;
};

// Captions of the standard test ids of CAN service 06 records.
const TidCaption CAN_TID_CAPTIONS[] = {
    {0x00, "ISO/SAE reserved"},
    {0x01, "Rich to lean sensor threshold voltage (constant)"},
    {0x02, "Lean to rich sensor threshold voltage (constant)"},
    {0x03, "Low sensor voltage for switch time calculation (constant)"},
    {0x04, "High sensor voltage for switch time calculation (constant)"},
    {0x05, "Rich to lean sensor switch time (calculated)"},
    {0x06, "Lean to rich sensor switch time (calculated)"},
    {0x07, "Minimum sensor voltage for test cycle (calculated)"},
    {0x08, "Maximum sensor voltage for test cycle (calculated)"},
    {0x09, "Time between sensor transitions (calculated)"},
    {0x0A, "Sensor period (calculated)"},
    {0x0B, "Exponential Weighted Moving Average misfire counts for previous driving cycles (calculated)"},
    {0x0C, "Misfire counts for last/current driving cycles (calculated)"},
    {0xFF, "ISO/SAE reserved"},
};

struct NackText {
    Nack code;
    const char* text;
};

const NackText NACK_TEXTS[] = {
    {0x00, "Acknowledged"},
    {0x10, "General reject"},
    {0x11, "Service not supported"},
    {0x12, "Subfunction not supported"},
    {0x21, "Busy"},
    {0x22, "Conditions not correct"},
    {0x78, "Response pending"},
};

// Big-endian word at the offset; throws std::out_of_range on a short record.
uint16_t wordAt(const std::vector<uint8_t>& record, std::size_t offset)
{
    // The high byte comes first: 0x01 0x2C gives 1 * 256 + 44 = 300. The largest result, 65535,
    // still fits the return type.
    return static_cast<uint16_t>(record.at(offset) * 256 + record.at(offset + 1));
}

constexpr uint8_t MINIMUM_LIMIT_BIT = 0x80;

} // namespace

// ---------------------------------------------------------------------------

CanMonitorTestItem::CanMonitorTestItem(std::shared_ptr<IUnitScaling> scaler, uint8_t tid, double value, double minimum,
                                       double maximum, RawWords raw)
    : m_scaler(std::move(scaler))
    , m_tid(tid)
    , m_value(value)
    , m_minimum(minimum)
    , m_maximum(maximum)
    , m_raw(raw)
{
}

int CanMonitorTestItem::testId() const
{
    return m_tid;
}

std::string CanMonitorTestItem::description() const
{
    // The table is searched before the range test so that 0xFF gets its reserved caption and not
    // the manufacturer text. Of the ids without a row, 0x80 to 0xFE are manufacturer defined and
    // 0x0D to 0x7F give "NA".
    for (const TidCaption& row : CAN_TID_CAPTIONS) {
        if (row.tid == m_tid) {
            return row.caption;
        }
    }
    if (m_tid >= 0x80) {
        return "Manufacturer Defined Test";
    }
    return "NA";
}

std::string CanMonitorTestItem::value() const
{
    return m_scaler->toString(m_value);
}

std::string CanMonitorTestItem::minimum() const
{
    return m_scaler->toString(m_minimum);
}

std::string CanMonitorTestItem::maximum() const
{
    return m_scaler->toString(m_maximum);
}

int CanMonitorTestItem::status() const
{
    // A test that has not completed reports zero words; judged on the raw
    // words, since an offset scaling turns them into non-zero values.
    if (m_raw.value == 0 && m_raw.minimum == 0 && m_raw.maximum == 0) {
        return 2;
    }
    // Both limits are inclusive, so a value equal to the minimum or the maximum passes.
    if (m_value < m_minimum || m_value > m_maximum) {
        return 1;
    }
    return 0;
}

MeasurementUnit CanMonitorTestItem::unit() const
{
    return m_scaler->unit();
}

// ---------------------------------------------------------------------------

MonitorTestItem::MonitorTestItem(std::shared_ptr<IUnitScaling> scaler, uint8_t tid, uint8_t limitByte, double value,
                                 double limit)
    : m_scaler(std::move(scaler))
    , m_tid(tid)
    , m_limitByte(limitByte)
    , m_value(value)
    , m_limit(limit)
{
}

int MonitorTestItem::testId() const
{
    return m_tid;
}

std::string MonitorTestItem::description() const
{
    return TidToString(m_tid);
}

std::string MonitorTestItem::value() const
{
    return m_scaler->toString(m_value);
}

std::string MonitorTestItem::minimum() const
{
    // A record has a single limit, so either this text or that of maximum() is empty, depending on
    // the limit bit.
    return limitIsMinimum() ? m_scaler->toString(m_limit) : std::string();
}

std::string MonitorTestItem::maximum() const
{
    return limitIsMinimum() ? std::string() : m_scaler->toString(m_limit);
}

// The limit itself still passes. This kind of item reports only 0 or 1; the "no result" status 2
// comes from CAN items alone.
int MonitorTestItem::status() const
{
    if (limitIsMinimum()) {
        return m_value < m_limit ? 1 : 0;
    }
    return m_value > m_limit ? 1 : 0;
}

MeasurementUnit MonitorTestItem::unit() const
{
    return m_scaler->unit();
}

bool MonitorTestItem::limitIsMinimum() const
{
    // Bit 7 carries the kind of limit: 0x81 marks a minimum, 0x01 a maximum, both for component 1.
    return (m_limitByte & MINIMUM_LIMIT_BIT) != 0;
}

// ---------------------------------------------------------------------------

MonitorTestItemParserCan::MonitorTestItemParserCan(std::vector<uint8_t> record)
    : m_record(std::move(record))
{
}

// Needs the full 8 bytes; at() throws std::out_of_range on a shorter record. The scaling id is
// looked up first because nothing can be converted without a scaler, and the caller then gets
// null.
std::shared_ptr<IMonitorTestItem> MonitorTestItemParserCan::parse(UnitSystem system) const
{
    const uint8_t scalingId = m_record.at(1);
    std::shared_ptr<IUnitScaling> scaler = UnitScalingFactory::create(scalingId, system);
    if (!scaler) {
        // The cast makes the log show a number; a uint8_t would normally be streamed as a
        // character.
        LOG_ERROR << "Failed to create unit scaler for scale ID: " << static_cast<unsigned>(scalingId);
        return nullptr;
    }
    // The unscaled words go along with the scaled ones because the item needs them to recognise a
    // test without a result.
    const CanMonitorTestItem::RawWords raw{wordAt(m_record, 2), wordAt(m_record, 4), wordAt(m_record, 6)};
    const double value = scaler->scale(raw.value);
    const double minimum = scaler->scale(raw.minimum);
    const double maximum = scaler->scale(raw.maximum);
    return std::make_shared<CanMonitorTestItem>(scaler, m_record.at(0), value, minimum, maximum, raw);
}

MonitorTestItemParserNonCan::MonitorTestItemParserNonCan(std::vector<uint8_t> record)
    : m_record(std::move(record))
{
}

// The test id alone selects the scaling here, as a legacy record has no scaling id. Null, with an
// error line, means the id has no scaling.
std::unique_ptr<IUnitScaling> MonitorTestItemParserNonCan::makeScaler() const
{
    const uint8_t tid = m_record.at(0);
    std::unique_ptr<IUnitScaling> scaler = CreateTidScaling(tid);
    if (!scaler) {
        LOG_ERROR << "Failed to create unit scaler for TID: " << static_cast<unsigned>(tid);
    }
    return scaler;
}

// The unit system is ignored, so the item comes out the same for every caller. The last word read
// ends at byte 5, so the record needs 6 bytes.
std::shared_ptr<IMonitorTestItem> MonitorTestItemParserNonCan::parse(UnitSystem /*system*/) const
{
    std::shared_ptr<IUnitScaling> scaler = makeScaler();
    if (!scaler) {
        return nullptr;
    }
    const double value = scaler->scale(wordAt(m_record, 2));
    const double limit = scaler->scale(wordAt(m_record, 4));
    return std::make_shared<MonitorTestItem>(scaler, m_record.at(0), m_record.at(1), value, limit);
}

// Builds a scaler just to test for it and discards it; parse() makes its own. A failed test
// therefore also writes the error line.
bool MonitorTestItemParserNonCan::hasScaler() const
{
    return makeScaler() != nullptr;
}

uint8_t MonitorTestItemParserNonCan::componentId() const
{
    // Clears the limit bit, so 0x81 and 0x01 both give component 1. The complement is computed as
    // int, hence the cast back.
    return static_cast<uint8_t>(m_record.at(1) & ~MINIMUM_LIMIT_BIT);
}

// ---------------------------------------------------------------------------

ObdMonitorTestItem::ObdMonitorTestItem(int id, std::string description)
    : m_id(id)
    , m_description(std::move(description))
{
}

void ObdMonitorTestItem::addItem(std::shared_ptr<IMonitorTestItemParser> parser)
{
    m_parsers.push_back(std::move(parser));
}

int ObdMonitorTestItem::id() const
{
    return m_id;
}

std::string ObdMonitorTestItem::description() const
{
    return m_description;
}

std::vector<std::shared_ptr<IMonitorTestItem>> ObdMonitorTestItem::items(UnitSystem system) const
{
    std::vector<std::shared_ptr<IMonitorTestItem>> result;
    for (const auto& parser : m_parsers) {
        // Records whose scaling is unknown are skipped, so the result can be shorter than the
        // number of records added, or empty.
        if (auto item = parser->parse(system)) {
            result.push_back(std::move(item));
        }
    }
    return result;
}

std::string NackToString(Nack nack)
{
    // Codes without a row, including negative ones, end in "Unknown". Code 0, which stands for no
    // negative response, reads "Acknowledged".
    for (const NackText& row : NACK_TEXTS) {
        if (row.code == nack) {
            return row.text;
        }
    }
    return "Unknown";
}

} // namespace obd
