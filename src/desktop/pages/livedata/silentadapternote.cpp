#include "pages/livedata/silentadapternote.h"

#include <QLabel>

#include "platform/platformhooks.h"
#include "services/connectivitymanager.h"
#include "services/text/textids.h"
#include "services/text/textlookup.h"
#include "ui/style/statuscolors.h"

namespace torvane {

QLabel* createSilentAdapterNote(const std::shared_ptr<ConnectivityManager>& manager, QWidget* parent)
{
    auto* note = new QLabel(torvane::tr(TXT_No_response_from_adapter), parent);
    note->setObjectName(QStringLiteral("adapterSilentNote"));
    note->setContentsMargins(8, 4, 8, 4);
    // Qt 6.4 has no colour-scheme hint: the applied theme decides, once.
    note->setStyleSheet(QStringLiteral("color: %1;").arg(failureColor(appliedDarkTheme()).name()));
    note->setVisible(manager && manager->isConnected() && !manager->isAdapterAnswering());
    if (manager) {
        QObject::connect(manager.get(), &ConnectivityManager::adapterAnswering, note,
                         [note](bool answering) { note->setVisible(!answering); });
    }
    return note;
}

} // namespace torvane
