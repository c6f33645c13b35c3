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

// 4096 entries of sixteen bytes: 64 KiB a page.
constexpr uint64_t kEntriesPerPage = 4096;
constexpr uint64_t kTextPageSize = 64 * 1024;

// The stamp: the time in the low bits, then the form.
constexpr uint32_t kTimeBits = 27;
constexpr uint32_t kTimeMask = (1u << kTimeBits) - 1;
// No valid time of day reaches it (a day has 86,400,000 ms).
constexpr uint32_t kNoTime = kTimeMask;
// Set: the payload is the text's place in the text store. Clear: the payload
// is the number's digits without its point, and the bits above say whether a
// minus sign leads and how many of the digits follow the point.
constexpr uint32_t kTextBit = 1u << kTimeBits;
constexpr uint32_t kNegativeBit = 1u << (kTimeBits + 1);
constexpr uint32_t kDecimalsShift = kTimeBits + 2;
constexpr uint32_t kMaxDecimals = 7;
// Nineteen digits always fit 64 bits.
constexpr size_t kMaxDigits = 19;
constexpr uint32_t kNoColumn = UINT32_MAX;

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

uint32_t timeBits(const QTime& time)
{
    return time.isValid() ? static_cast<uint32_t>(time.msecsSinceStartOfDay()) : kNoTime;
}

// The form bits and digits of a text that is a plain decimal number printing
// back to the same text: an optional minus, digits without a leading zero
// (a lone zero before the point aside), then optionally a point and one to
// seven digits; nineteen digits at most. False for every other text.
bool encodeNumber(const std::string& text, uint32_t& form, uint64_t& digits)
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
    form = (negative ? kNegativeBit : 0u) | (decimals << kDecimalsShift);
    digits = value;
    return true;
}

// The text encodeNumber read, as it was.
void appendNumber(QString& out, uint32_t stamp, uint64_t digits)
{
    const uint32_t decimals = (stamp >> kDecimalsShift) & kMaxDecimals;
    char reversed[24];
    int count = 0;
    do {
        reversed[count++] = static_cast<char>('0' + digits % 10);
        digits /= 10;
    } while (digits != 0);
    // A zero before the point, and after it as many as the digits lack.
    while (count < static_cast<int>(decimals) + 1)
        reversed[count++] = '0';
    if (stamp & kNegativeBit)
        out += QLatin1Char('-');
    for (int i = count - 1; i >= 0; --i) {
        out += QLatin1Char(reversed[i]);
        if (i == static_cast<int>(decimals) && decimals != 0)
            out += QLatin1Char('.');
    }
}

} // namespace

// The stores as far as they were written when an export began: the pages
// never move and their first entries and bytes never change, so the export
// reads them without the lock.
struct SensorDataLog::Snapshot {
    std::vector<const Entry*> entryPages;
    uint64_t entryCount = 0;
    std::vector<const char*> textPages;

    const Entry& entry(uint64_t index) const { return entryPages[index / kEntriesPerPage][index % kEntriesPerPage]; }

    char textByte(uint64_t offset) const { return textPages[offset / kTextPageSize][offset % kTextPageSize]; }

    // The text stored at offset.
    QString text(uint64_t offset, QByteArray& scratch) const
    {
        uint64_t size = 0;
        int shift = 0;
        for (;;) {
            const auto byte = static_cast<unsigned char>(textByte(offset++));
            size |= static_cast<uint64_t>(byte & 0x7F) << shift;
            shift += 7;
            if ((byte & 0x80) == 0)
                break;
        }
        const uint64_t within = offset % kTextPageSize;
        if (within + size <= kTextPageSize)
            return QString::fromUtf8(textPages[offset / kTextPageSize] + within, static_cast<qsizetype>(size));
        scratch.resize(static_cast<qsizetype>(size));
        for (uint64_t copied = 0; copied < size;) {
            const uint64_t at = (offset + copied) % kTextPageSize;
            const uint64_t part = std::min(size - copied, kTextPageSize - at);
            std::memcpy(scratch.data() + copied, textPages[(offset + copied) / kTextPageSize] + at, part);
            copied += part;
        }
        return QString::fromUtf8(scratch);
    }
};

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

void SensorDataLog::appendText(const char* data, size_t size)
{
    while (size > 0) {
        const uint64_t within = m_textSize % kTextPageSize;
        if (within == 0 && m_textSize / kTextPageSize == m_textPages.size())
            m_textPages.push_back(std::make_unique_for_overwrite<char[]>(kTextPageSize));
        const size_t part = static_cast<size_t>(std::min<uint64_t>(size, kTextPageSize - within));
        std::memcpy(m_textPages[m_textSize / kTextPageSize].get() + within, data, part);
        m_textSize += part;
        data += part;
        size -= part;
    }
}

void SensorDataLog::add(const std::vector<std::shared_ptr<tvn::SensorModel>>& sensors)
{
    const uint32_t time = timeBits(liveTimeOfDay());
    std::lock_guard<std::mutex> guard(m_lock);
    for (const auto& sensor : sensors) {
        if (!sensor || !sensor->value)
            continue;
        const std::string& raw = sensor->value->raw;
        const int found = m_columns.value(sensor->uid, -1);
        Entry entry{time, found < 0 ? kNoColumn : static_cast<uint32_t>(found), 0};
        uint32_t form = 0;
        if (encodeNumber(raw, form, entry.payload)) {
            entry.stamp |= form;
        } else {
            LastText& last = m_lastTexts[found < 0 ? m_lastTexts.size() - 1 : static_cast<size_t>(found)];
            if (!last.set || last.text != raw) {
                last.offset = m_textSize;
                last.text = raw;
                last.set = true;
                unsigned char length[10];
                size_t lengthSize = 0;
                for (uint64_t rest = raw.size();; rest >>= 7) {
                    length[lengthSize++] = static_cast<unsigned char>((rest & 0x7F) | (rest > 0x7F ? 0x80 : 0));
                    if (rest <= 0x7F)
                        break;
                }
                appendText(reinterpret_cast<const char*>(length), lengthSize);
                appendText(raw.data(), raw.size());
            }
            entry.stamp |= kTextBit;
            entry.payload = last.offset;
        }
        if (m_entryCount / kEntriesPerPage == m_entryPages.size())
            m_entryPages.push_back(std::make_unique_for_overwrite<Entry[]>(kEntriesPerPage));
        m_entryPages[m_entryCount / kEntriesPerPage][m_entryCount % kEntriesPerPage] = entry;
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
    snapshot.entryPages.reserve(m_entryPages.size());
    for (const auto& page : m_entryPages)
        snapshot.entryPages.push_back(page.get());
    snapshot.textPages.reserve(m_textPages.size());
    for (const auto& page : m_textPages)
        snapshot.textPages.push_back(page.get());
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
    const auto count = static_cast<uint32_t>(m_titles.size());
    // Per column its cell as written, and the value it came from.
    QList<QString> cells(count);
    std::vector<Entry> shown(count, Entry{0, kNoColumn, 0});
    QString row;
    QByteArray scratch;
    constexpr uint32_t kValueBits = ~kTimeMask;
    for (uint64_t index = 0; index < snapshot.entryCount; ++index) {
        const Entry& entry = snapshot.entry(index);
        const uint32_t column = entry.column;
        if (column < count && (shown[column].column == kNoColumn || shown[column].payload != entry.payload ||
                               (shown[column].stamp & kValueBits) != (entry.stamp & kValueBits))) {
            QString& cell = cells[static_cast<qsizetype>(column)];
            cell.clear();
            if (entry.stamp & kTextBit) {
                appendQuoted(cell, snapshot.text(entry.payload, scratch).trimmed());
            } else {
                cell += QLatin1Char('"');
                appendNumber(cell, entry.stamp, entry.payload);
                cell += QLatin1Char('"');
            }
            shown[column] = entry;
        }
        row.clear();
        const uint32_t time = entry.stamp & kTimeMask;
        row += (time == kNoTime ? QTime() : QTime::fromMSecsSinceStartOfDay(static_cast<int>(time)))
                   .toString(QStringLiteral("hh:mm:ss.zzz"));
        for (uint32_t i = 0; i < count; ++i) {
            row += QLatin1Char(',');
            row += cells[static_cast<qsizetype>(i)];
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
