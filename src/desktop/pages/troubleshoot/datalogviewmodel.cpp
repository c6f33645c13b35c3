#include "pages/troubleshoot/datalogviewmodel.h"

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

void DataLogViewModel::refresh()
{
    emit busy(true);
    Items items;
    if (m_repository) {
        const tvn::DongleRepository::Messages messages = m_repository->getMessages();
        items.reserve(static_cast<qsizetype>(messages.size()));
        for (const auto& message : messages) {
            if (!message)
                continue;
            items.append(std::make_shared<DataLogItemViewModel>(DataLogItemViewModel{
                QString::fromStdString(message->time), QString::fromStdString(message->getDirectionStr()),
                QString::fromStdString(message->data)}));
        }
    }
    emit updated(items);
    emit busy(false);
}

void DataLogViewModel::clear()
{
    if (m_repository)
        m_repository->clearCache();
    refresh();
}

QString DataLogViewModel::exportText() const
{
    QString text = QStringLiteral("TIMESTAMP\tDIRECTION\tDATA");
    if (!m_repository)
        return text;
    const tvn::DongleRepository::Messages messages = m_repository->getMessages();
    std::string body;
    for (const auto& message : messages) {
        if (!message)
            continue;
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
