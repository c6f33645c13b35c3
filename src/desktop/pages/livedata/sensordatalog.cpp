#include "pages/livedata/sensordatalog.h"

#include <QIODevice>
#include <QTime>

#include <algorithm>
#include <climits>
#include <cstring>

#include "pages/livedata/livetimeofday.h"
#include "services/text/textids.h"
#include "services/text/textlookup.h"
#include "tvn/parametermodel.h"
#include "tvn/sensormodel.h"

namespace torvane {

namespace {

constexpr uint64_t kPageSize = 64 * 1024;

// An entry: its first byte, the form, then the time unless the form says it
// is the last entry's (the change from it, zigzag), the column plus one (0:
// none), and the value: a number's digits without its point, a text's length
// and bytes, nothing for the column's last text again. Numbers as varints
// (7 bits a byte, low first, the high bit set on all but the last).
constexpr uint8_t kKindMask = 0x03;
constexpr uint8_t kNumber = 0;
constexpr uint8_t kText = 1;
constexpr uint8_t kLastText = 2;
// Numbers: a minus sign leads; digits after the point (0 to 7) in three bits.
constexpr uint8_t kNegative = 0x04;
constexpr uint8_t kDecimalsShift = 3;
constexpr uint8_t kMaxDecimals = 7;
constexpr uint8_t kSameTime = 0x40;
// Nineteen digits always fit 64 bits.
constexpr size_t kMaxDigits = 19;

// A CSV field in double quotes, quotes inside doubled.
void appendQuoted(QString& out, const QString& text)
{
    out += QLatin1Char('"');
    if (text.contains(QLatin1Char('"'))) {
        QString escaped = text;
        escaped.replace(QLatin1String("\""), QLatin1String("\"\""));
        out += escaped;
    } else {
        out += text;
    }
    out += QLatin1Char('"');
}

int64_t encodedTime(const QTime& time)
{
    return time.isValid() ? int64_t(time.msecsSinceStartOfDay()) + 1 : 0;
}

void appendVarint(std::string& out, uint64_t value)
{
    while (value > 0x7F) {
        out += static_cast<char>((value & 0x7F) | 0x80);
        value >>= 7;
    }
    out += static_cast<char>(value);
}

// The form bits and digits of a text that is a plain decimal number printing
// back to the same text: an optional minus, digits without a leading zero
// (a lone zero before the point aside), then optionally a point and one to
// seven digits; nineteen digits at most. False for every other text.
bool encodeNumber(const std::string& text, uint8_t& form, uint64_t& digits)
{
    size_t i = 0;
    const size_t size = text.size();
    const bool negative = i < size && text[i] == '-';
    if (negative)
        ++i;
    const size_t integerStart = i;
    uint64_t value = 0;
    size_t count = 0;
    for (; i < size && text[i] >= '0' && text[i] <= '9'; ++i, ++count)
        value = value * 10 + static_cast<uint64_t>(text[i] - '0');
    if (count == 0 || (count > 1 && text[integerStart] == '0'))
        return false;
    uint32_t decimals = 0;
    if (i < size && text[i] == '.') {
        ++i;
        for (; i < size && text[i] >= '0' && text[i] <= '9'; ++i, ++count, ++decimals)
            value = value * 10 + static_cast<uint64_t>(text[i] - '0');
        if (decimals == 0)
            return false;
    }
    // Digits past nineteen may have overflowed: such texts stay texts.
    if (i != size || count > kMaxDigits || decimals > kMaxDecimals)
        return false;
    form = static_cast<uint8_t>(kNumber | (negative ? kNegative : 0) | (decimals << kDecimalsShift));
    digits = value;
    return true;
}

// The text encodeNumber read, as it was.
void appendNumber(QString& out, uint8_t form, uint64_t digits)
{
    const uint32_t decimals = (form >> kDecimalsShift) & kMaxDecimals;
    char reversed[24];
    int count = 0;
    do {
        reversed[count++] = static_cast<char>('0' + digits % 10);
        digits /= 10;
    } while (digits != 0);
    // A zero before the point, and after it as many as the digits lack.
    while (count < static_cast<int>(decimals) + 1)
        reversed[count++] = '0';
    if (form & kNegative)
        out += QLatin1Char('-');
    for (int i = count - 1; i >= 0; --i) {
        out += QLatin1Char(reversed[i]);
        if (i == static_cast<int>(decimals) && decimals != 0)
            out += QLatin1Char('.');
    }
}

} // namespace

// The stream as far as it was written when an export began: the pages never
// move and their first bytes never change, so the export reads them without
// the lock.
struct SensorDataLog::Snapshot {
    std::vector<const char*> pages;
    uint64_t entryCount = 0;
};

namespace {

// Reads a snapshot's stream from its start.
class StreamReader {
public:
    explicit StreamReader(const std::vector<const char*>& pages)
        : m_pages(pages)
    {
    }

    uint8_t byte()
    {
        const auto value = static_cast<uint8_t>(m_pages[m_offset / kPageSize][m_offset % kPageSize]);
        ++m_offset;
        return value;
    }

    uint64_t varint()
    {
        uint64_t value = 0;
        for (int shift = 0;; shift += 7) {
            const uint8_t next = byte();
            value |= static_cast<uint64_t>(next & 0x7F) << shift;
            if ((next & 0x80) == 0)
                return value;
        }
    }

    // The next size bytes, read as UTF-8.
    QString text(uint64_t size)
    {
        const uint64_t within = m_offset % kPageSize;
        if (within + size <= kPageSize) {
            const char* start = m_pages[m_offset / kPageSize] + within;
            m_offset += size;
            return QString::fromUtf8(start, static_cast<qsizetype>(size));
        }
        m_scratch.resize(static_cast<qsizetype>(size));
        for (uint64_t copied = 0; copied < size;) {
            const uint64_t at = m_offset % kPageSize;
            const uint64_t part = std::min(size - copied, kPageSize - at);
            std::memcpy(m_scratch.data() + copied, m_pages[m_offset / kPageSize] + at, part);
            copied += part;
            m_offset += part;
        }
        return QString::fromUtf8(m_scratch);
    }

private:
    const std::vector<const char*>& m_pages;
    uint64_t m_offset = 0;
    QByteArray m_scratch;
};

} // namespace

SensorDataLog::SensorDataLog(const std::vector<std::shared_ptr<tvn::ParameterModel>>& parameters)
{
    for (const auto& parameter : parameters) {
        if (!parameter)
            continue;
        const QString name = QString::fromStdString(parameter->name);
        const bool single = parameter->sensors.size() == 1;
        for (const auto& sensor : parameter->sensors) {
            if (!sensor)
                continue;
            const QString base =
                single ? name : name + QStringLiteral(" / ") + QString::fromStdString(sensor->description);
            const QString label = trUnit(static_cast<int>(sensor->unit));
            const QString unit = label.isEmpty() ? QString() : QStringLiteral(" [") + label + QStringLiteral("]");
            m_titles.insert(sensor->uid, base + unit);
        }
    }
    // A uid's column is its place in ascending uid order, the header's order,
    // whatever order or repetitions the parameters came in.
    int column = 0;
    for (auto it = m_titles.cbegin(); it != m_titles.cend(); ++it)
        m_columns.insert(it.key(), column++);
    m_lastTexts.resize(static_cast<size_t>(m_titles.size()) + 1);
}

SensorDataLog::~SensorDataLog() = default;

void SensorDataLog::append(const char* data, size_t size)
{
    while (size > 0) {
        const uint64_t within = m_size % kPageSize;
        if (within == 0 && m_size / kPageSize == m_pages.size())
            m_pages.push_back(std::make_unique_for_overwrite<char[]>(kPageSize));
        const size_t part = static_cast<size_t>(std::min<uint64_t>(size, kPageSize - within));
        std::memcpy(m_pages[m_size / kPageSize].get() + within, data, part);
        m_size += part;
        data += part;
        size -= part;
    }
}

void SensorDataLog::add(const std::vector<std::shared_ptr<tvn::SensorModel>>& sensors)
{
    const int64_t time = encodedTime(liveTimeOfDay());
    std::string bytes;
    std::lock_guard<std::mutex> guard(m_lock);
    for (const auto& sensor : sensors) {
        if (!sensor || !sensor->value)
            continue;
        const std::string& raw = sensor->value->raw;
        const int column = m_columns.value(sensor->uid, -1);
        uint8_t form = 0;
        uint64_t digits = 0;
        const bool number = encodeNumber(raw, form, digits);
        LastText& last = m_lastTexts[column < 0 ? m_lastTexts.size() - 1 : static_cast<size_t>(column)];
        if (!number)
            form = last.set && last.text == raw ? kLastText : kText;
        if (time == m_lastTime && m_entryCount > 0)
            form |= kSameTime;
        bytes.clear();
        bytes += static_cast<char>(form);
        if (!(form & kSameTime)) {
            // Zigzag: small changes either way in few bytes.
            const uint64_t change = static_cast<uint64_t>(time - m_lastTime);
            appendVarint(bytes, (change << 1) ^ (time < m_lastTime ? ~uint64_t(0) : 0));
        }
        appendVarint(bytes, static_cast<uint64_t>(column + 1));
        if (number) {
            appendVarint(bytes, digits);
        } else if ((form & kKindMask) == kText) {
            appendVarint(bytes, raw.size());
            last.text = raw;
            last.set = true;
        }
        append(bytes.data(), bytes.size());
        if ((form & kKindMask) == kText)
            append(raw.data(), raw.size());
        m_lastTime = time;
        ++m_entryCount;
    }
}

QMap<int, QString> SensorDataLog::titles() const
{
    return m_titles;
}

int SensorDataLog::entryCount() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return static_cast<int>(std::min<uint64_t>(m_entryCount, INT_MAX));
}

SensorDataLog::Snapshot SensorDataLog::snapshot() const
{
    Snapshot snapshot;
    std::lock_guard<std::mutex> guard(m_lock);
    snapshot.entryCount = m_entryCount;
    snapshot.pages.reserve(m_pages.size());
    for (const auto& page : m_pages)
        snapshot.pages.push_back(page.get());
    return snapshot;
}

QString SensorDataLog::csvHeader() const
{
    QString header;
    appendQuoted(header, torvane::tr(TXT_Time));
    for (const QString& title : m_titles) {
        header += QLatin1Char(',');
        appendQuoted(header, title);
    }
    return header;
}

template <typename Sink>
bool SensorDataLog::csvRows(const Snapshot& snapshot, Sink&& sink) const
{
    const auto count = static_cast<uint64_t>(m_titles.size());
    // Per column its cell as written, the number it shows (if it shows one)
    // and its last text's cell.
    struct Column {
        QString cell;
        QString textCell;
        bool showsNumber = false;
        uint8_t form = 0;
        uint64_t digits = 0;
    };
    std::vector<Column> columns(count);
    StreamReader reader(snapshot.pages);
    int64_t time = 0;
    QString timeText;
    bool timeKnown = false;
    QString row;
    for (uint64_t index = 0; index < snapshot.entryCount; ++index) {
        const uint8_t form = reader.byte();
        if (!(form & kSameTime) || !timeKnown) {
            if (!(form & kSameTime)) {
                const uint64_t zigzag = reader.varint();
                time += static_cast<int64_t>((zigzag >> 1) ^ (~(zigzag & 1) + 1));
            }
            timeText = (time == 0 ? QTime() : QTime::fromMSecsSinceStartOfDay(static_cast<int>(time - 1)))
                           .toString(QStringLiteral("hh:mm:ss.zzz"));
            timeKnown = true;
        }
        const uint64_t column = reader.varint() - 1;
        // Past the columns: a value without one, read and dropped.
        Column dropped;
        Column& target = column < count ? columns[column] : dropped;
        switch (form & kKindMask) {
        case kNumber: {
            const uint64_t digits = reader.varint();
            const auto number = static_cast<uint8_t>(form & ~kSameTime);
            if (!target.showsNumber || target.form != number || target.digits != digits) {
                target.cell.clear();
                target.cell += QLatin1Char('"');
                appendNumber(target.cell, number, digits);
                target.cell += QLatin1Char('"');
                target.showsNumber = true;
                target.form = number;
                target.digits = digits;
            }
            break;
        }
        case kText: {
            const QString text = reader.text(reader.varint());
            target.textCell.clear();
            appendQuoted(target.textCell, text.trimmed());
            target.cell = target.textCell;
            target.showsNumber = false;
            break;
        }
        default:
            target.cell = target.textCell;
            target.showsNumber = false;
            break;
        }
        row.clear();
        row += timeText;
        for (const Column& each : columns) {
            row += QLatin1Char(',');
            row += each.cell;
        }
        row += QLatin1Char('\n');
        if (!sink(row))
            return false;
    }
    return true;
}

QString SensorDataLog::toCsv() const
{
    const Snapshot entries = snapshot();
    QString text = csvHeader() + QLatin1Char('\n');
    csvRows(entries, [&text](const QString& row) {
        text += row;
        return true;
    });
    return text;
}

bool SensorDataLog::writeCsv(QIODevice& device) const
{
    const Snapshot entries = snapshot();
    constexpr qsizetype kChunk = 64 * 1024;
    // One buffer for the whole export: freed and taken anew for every chunk,
    // the memory at the heap's top went back to the system each time.
    QByteArray buffer;
    buffer.reserve(2 * kChunk);
    buffer += (csvHeader() + QLatin1Char('\n')).toUtf8();
    const bool rowsWritten = csvRows(entries, [&](const QString& row) {
        buffer += row.toUtf8();
        if (buffer.size() < kChunk)
            return true;
        const bool ok = device.write(buffer) == buffer.size();
        buffer.resize(0);
        return ok;
    });
    if (!rowsWritten)
        return false;
    return buffer.isEmpty() || device.write(buffer) == buffer.size();
}

} // namespace torvane
