#include "pages/livedata/sensordatalog.h"

#include <QIODevice>

#include "pages/livedata/livetimeofday.h"
#include "services/text/textids.h"
#include "services/text/textlookup.h"
#include "tvn/parametermodel.h"
#include "tvn/sensormodel.h"

namespace torvane {

namespace {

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
}

void SensorDataLog::add(const std::vector<std::shared_ptr<tvn::SensorModel>>& sensors)
{
    const QTime time = liveTimeOfDay();
    QList<Entry> fresh;
    for (const auto& sensor : sensors) {
        if (sensor && sensor->value)
            fresh.append(Entry{time, sensor->uid, QString::fromStdString(sensor->value->raw)});
    }
    if (fresh.isEmpty())
        return;
    std::lock_guard<std::mutex> guard(m_lock);
    m_entries.append(fresh);
}

QMap<int, QString> SensorDataLog::titles() const
{
    return m_titles;
}

int SensorDataLog::entryCount() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return static_cast<int>(m_entries.size());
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
bool SensorDataLog::csvRows(const QList<Entry>& entries, Sink&& sink) const
{
    const int count = static_cast<int>(m_titles.size());
    QList<QString> cells(count);
    QString row;
    for (const Entry& entry : entries) {
        const int column = m_columns.value(entry.uid, -1);
        row.clear();
        row += entry.time.toString(QStringLiteral("hh:mm:ss.zzz"));
        for (int i = 0; i < count; ++i) {
            row += QLatin1Char(',');
            if (i == column) {
                QString cell;
                appendQuoted(cell, entry.value.trimmed());
                cells[i] = cell;
            }
            row += cells[i];
        }
        row += QLatin1Char('\n');
        if (!sink(row))
            return false;
    }
    return true;
}

QString SensorDataLog::toCsv() const
{
    QList<Entry> entries;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        entries = m_entries;
    }
    QString text = csvHeader() + QLatin1Char('\n');
    csvRows(entries, [&text](const QString& row) {
        text += row;
        return true;
    });
    return text;
}

bool SensorDataLog::writeCsv(QIODevice& device) const
{
    QList<Entry> entries;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        entries = m_entries;
    }
    QByteArray buffer = (csvHeader() + QLatin1Char('\n')).toUtf8();
    constexpr qsizetype kChunk = 64 * 1024;
    const bool rowsWritten = csvRows(entries, [&](const QString& row) {
        buffer += row.toUtf8();
        if (buffer.size() < kChunk)
            return true;
        const bool ok = device.write(buffer) == buffer.size();
        buffer.clear();
        return ok;
    });
    if (!rowsWritten)
        return false;
    return buffer.isEmpty() || device.write(buffer) == buffer.size();
}

} // namespace torvane
