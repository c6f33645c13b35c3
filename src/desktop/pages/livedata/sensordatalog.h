#pragma once

#include <QMap>
#include <QString>

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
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
// A recording runs for hours at the adapter's full rate, so the values are
// kept as one stream of bytes, a few for each: the time as the change from
// the value before, the column, and either the number the text reads (when
// it is a plain decimal number that prints back to the same text) or the
// text itself, as read, untrimmed (a column's text repeated only as a mark).
// The stream grows in fixed pages, never moved or copied once written.
//
// Thread-safe: polling tasks add on pool threads while an export reads; the
// export reads the values present when it began, without holding the lock.
class SensorDataLog {
public:
    explicit SensorDataLog(const std::vector<std::shared_ptr<tvn::ParameterModel>>& parameters);
    ~SensorDataLog();
    SensorDataLog(const SensorDataLog&) = delete;
    SensorDataLog& operator=(const SensorDataLog&) = delete;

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
    struct Snapshot;

    // Appends bytes to the stream (lock held).
    void append(const char* data, size_t size);
    Snapshot snapshot() const;
    QString csvHeader() const;
    template <typename Sink>
    bool csvRows(const Snapshot& snapshot, Sink&& sink) const;

    // Set in the constructor, unchanged afterwards.
    QMap<int, QString> m_titles;
    QMap<int, int> m_columns;

    mutable std::mutex m_lock;
    // Pages of kPageSize bytes; the last one partly filled.
    std::vector<std::unique_ptr<char[]>> m_pages;
    uint64_t m_size = 0;
    uint64_t m_entryCount = 0;
    // The last entry's time (milliseconds since midnight plus one, 0 for an
    // invalid time).
    int64_t m_lastTime = 0;
    // Per column (the last for values without a column): the last text
    // written, if any.
    struct LastText {
        std::string text;
        bool set = false;
    };
    std::vector<LastText> m_lastTexts;
};

} // namespace torvane
