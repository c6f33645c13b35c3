/*
 * Picks the one warning that matters most for a live page and hides itself when there is none.
 * Signals of the manager and the page's calls to apply and clearSensors end in refresh, which
 * works the text out anew from the manager's state and m_notCurrent, so it does not matter in
 * which order they come.
 */
#include "pages/livedata/silentadapternote.h"

#include <utility>

#include "pages/livedata/readingwatch.h"
#include "platform/platformhooks.h"
#include "services/connectivitymanager.h"
#include "services/text/textids.h"
#include "services/text/textlookup.h"
#include "ui/style/statuscolors.h"

namespace torvane {

SilentAdapterNote::SilentAdapterNote(std::shared_ptr<ConnectivityManager> manager, QWidget* parent)
    : QLabel(parent)
    , m_manager(std::move(manager))
{
    setObjectName(QStringLiteral("adapterSilentNote"));
    setContentsMargins(8, 4, 8, 4);
    // Sensor names come from the car's data.
    setTextFormat(Qt::PlainText);
    setWordWrap(true);
    // Qt 6.4 has no colour-scheme hint: the applied theme decides, once.
    setStyleSheet(QStringLiteral("color: %1;").arg(failureColor(appliedDarkTheme()).name()));
    if (m_manager) {
        connect(m_manager.get(), &ConnectivityManager::adapterAnswering, this, &SilentAdapterNote::refresh);
        connect(m_manager.get(), &ConnectivityManager::vehicleAnswering, this, &SilentAdapterNote::refresh);
        connect(m_manager.get(), &ConnectivityManager::disconnected, this, &SilentAdapterNote::clearSensors);
    }
    refresh();
}

SilentAdapterNote::~SilentAdapterNote() = default;

void SilentAdapterNote::apply(const ReadingChanges& changes)
{
    // Passed on before the empty test, so the manager hears of it whatever isEmpty counts as a
    // change.
    if (changes.vehicleAnswering && m_manager)
        m_manager->setVehicleAnswering(*changes.vehicleAnswering);
    if (changes.isEmpty())
        return;
    // The list is replaced as a whole, not merged: a sensor that is missing from it is current
    // again.
    m_notCurrent = changes.notCurrent;
    refresh();
}

void SilentAdapterNote::clearSensors()
{
    m_notCurrent.clear();
    refresh();
}

void SilentAdapterNote::refresh()
{
    const bool connected = m_manager && m_manager->isConnected();
    QString text;
    // The order is the priority: a silent adapter explains a silent car, and a silent car explains
    // missing sensors, so the wider cause is named alone.
    if (connected && !m_manager->isAdapterAnswering())
        text = torvane::tr(TXT_No_response_from_adapter);
    else if (connected && !m_manager->isVehicleAnswering())
        text = torvane::tr(TXT_Not_answering_vehicle);
    else if (!m_notCurrent.isEmpty())
        text = torvane::tr(TXT_Not_current_reading).arg(m_notCurrent.join(QStringLiteral(", ")));
    // The silent adapter's text while hidden, as before any problem.
    setText(text.isEmpty() ? torvane::tr(TXT_No_response_from_adapter) : text);
    setVisible(!text.isEmpty());
}

} // namespace torvane
