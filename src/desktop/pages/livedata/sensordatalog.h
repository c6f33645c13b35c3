#pragma once

#include <QList>
#include <QMap>
#include <QString>
#include <QTime>

#include <memory>
#include <mutex>
#include <vector>

class QIODevice;

namespace tvn {
struct ParameterModel;
struct SensorModel;
} // namespace tvn

namespace torvane {

// Every live value read during one recording of the live sensor table, and
// the recording as CSV: one column per sensor (ascending uid), one row per
// value, each row repeating the last value of the other columns.
//
// Thread-safe: polling tasks add on pool threads while an export reads; the
// CSV is built from a snapshot of the entries, so add waits at most for the
// copy.
class SensorDataLog {
public:
    struct Entry {
        QTime time;
        int uid = 0;
        // As read, untrimmed.
        QString value;
    };

    explicit SensorDataLog(const std::vector<std::shared_ptr<tvn::ParameterModel>>& parameters);

    // One entry per sensor that carries a reading, all with one time stamp.
    void add(const std::vector<std::shared_ptr<tvn::SensorModel>>& sensors);

    // The whole recording as one text (tests, small logs).
    QString toCsv() const;
    // Writes exactly toCsv()'s text as UTF-8 without a byte-order mark, row
    // by row; false when the device refused a write.
    bool writeCsv(QIODevice& device) const;

    // The column titles by uid (tests).
    QMap<int, QString> titles() const;
    int entryCount() const;

private:
    QString csvHeader() const;
    template <typename Sink>
    bool csvRows(const QList<Entry>& entries, Sink&& sink) const;

    // Set in the constructor, unchanged afterwards.
    QMap<int, QString> m_titles;
    QMap<int, int> m_columns;

    mutable std::mutex m_lock;
    QList<Entry> m_entries;
};

} // namespace torvane
