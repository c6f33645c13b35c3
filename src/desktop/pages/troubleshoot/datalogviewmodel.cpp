/*
 * Reads the adapter's log in steps and reports each step as the rows added and the number dropped
 * from the top. refresh() always reports and wraps the reading in busy signals, while follow()
 * stays silent unless something changed. Both go through read(), which remembers the range already
 * handed over.
 */
#include "pages/troubleshoot/datalogviewmodel.h"

#include <algorithm>
#include <utility>

#include "obd/framework/messagedatamodel.h"
#include "tvn/donglerepository.h"

namespace torvane {

DataLogViewModel::DataLogViewModel(std::shared_ptr<tvn::DongleRepository> repository)
    : QObject(nullptr)
    , m_repository(std::move(repository))
{
}

DataLogViewModel::~DataLogViewModel() = default;

// The rows handed over are numbers m_first up to but not including m_next. With 10 and 20, an
// oldest kept row of 13 drops 3; an oldest of 50 is capped at 20 and drops all 10.
bool DataLogViewModel::read(Items& added, int& dropped)
{
    if (!m_repository)
        return false;
    const tvn::DongleRepository::MessagesSince since = m_repository->getMessagesSince(m_next);
    // The rows before the oldest one the log keeps have left it; when even
    // the last row handed over has (a clearing, or more traffic than the log
    // keeps), every row has.
    const std::uint64_t first = std::min(std::max(m_first, since.oldest), m_next);
    dropped = static_cast<int>(first - m_first);
    added.reserve(static_cast<qsizetype>(since.messages.size()));
    for (const auto& message : since.messages) {
        // The log keeps no empty records; an empty row keeps the count true.
        DataLogItemViewModel item;
        if (message) {
            item.time = QString::fromStdString(message->time);
            item.direction = QString::fromStdString(message->getDirectionStr());
            item.data = QString::fromStdString(message->data);
        }
        added.append(std::make_shared<DataLogItemViewModel>(std::move(item)));
    }
    // When every old row has gone, the range restarts where the new messages do, skipping any gap.
    m_first = first < m_next ? first : since.start;
    m_next = since.start + since.messages.size();
    return dropped > 0 || !added.isEmpty();
}

void DataLogViewModel::refresh()
{
    emit busy(true);
    Items added;
    int dropped = 0;
    read(added, dropped);
    // Emitted before the busy state ends, so that a receiver already has the new rows when it
    // decides which buttons to enable.
    emit updated(added, dropped);
    emit busy(false);
}

bool DataLogViewModel::follow()
{
    Items added;
    int dropped = 0;
    if (!read(added, dropped))
        return false;
    emit updated(added, dropped);
    return true;
}

void DataLogViewModel::clear()
{
    if (m_repository)
        m_repository->clearCache();
    // Reading again reports the cleared rows as dropped.
    refresh();
}

QString DataLogViewModel::exportText() const
{
    QString text = QStringLiteral("TIMESTAMP\tDIRECTION\tDATA");
    if (!m_repository)
        return text;
    // Takes the whole log and leaves the range kept by read() untouched, so an export does not
    // disturb the table.
    const tvn::DongleRepository::Messages messages = m_repository->getMessages();
    std::string body;
    for (const auto& message : messages) {
        if (!message)
            continue;
        // The line break comes before each record, so the text ends without one.
        body += '\n';
        body += message->time;
        body += '\t';
        body += message->getDirectionStr();
        body += "\t\t";
        body += message->data;
    }
    text += QString::fromStdString(body);
    return text;
}

bool DataLogViewModel::isConnected() const
{
    return m_repository && m_repository->isConnected();
}

} // namespace torvane
