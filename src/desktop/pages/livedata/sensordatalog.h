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
// A recording runs for hours at the adapter's full rate, so each value takes
// sixteen bytes: its time, its column and either the number it reads (when
// its text is a plain decimal number that prints back to the same text) or a
// place in the recording's text store (other texts, as read, untrimmed; a
// column's text repeated is stored once). Both stores grow in fixed pages,
// never moved or copied once written.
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
    // One value read. stamp: the milliseconds since midnight in the low 27
    // bits (kNoTime for an invalid time), above them the form (see the source).
    struct Entry {
        uint32_t stamp;
        uint32_t column;
        uint64_t payload;
    };
    struct Snapshot;

    // Appends bytes to the text store at its end (lock held).
    void appendText(const char* data, size_t size);
    Snapshot snapshot() const;
    QString csvHeader() const;
    template <typename Sink>
    bool csvRows(const Snapshot& snapshot, Sink&& sink) const;

    // Set in the constructor, unchanged afterwards.
    QMap<int, QString> m_titles;
    QMap<int, int> m_columns;

    mutable std::mutex m_lock;
    // Pages of kEntriesPerPage entries; the last one partly filled.
    std::vector<std::unique_ptr<Entry[]>> m_entryPages;
    uint64_t m_entryCount = 0;
    // Pages of kTextPageSize bytes: each text as its length (7 bits a byte,
    // low first, the high bit set on all but the last) then its bytes, free
    // to run on into the next page.
    std::vector<std::unique_ptr<char[]>> m_textPages;
    uint64_t m_textSize = 0;
    // Per column (the last for values without a column): the last text
    // stored, and where.
    struct LastText {
        std::string text;
        uint64_t offset = 0;
        bool set = false;
    };
    std::vector<LastText> m_lastTexts;
};

} // namespace torvane
