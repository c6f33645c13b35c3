#include "pages/livedata/graphnotes.h"

#include <QEvent>
#include <QGridLayout>
#include <QLabel>
#include <QPalette>
#include <QVBoxLayout>

#include <utility>

#include "pages/livedata/silentadapternote.h"
#include "platform/platformhooks.h"
#include "services/text/textids.h"
#include "services/text/textlookup.h"
#include "ui/widgets/sharedplace.h"

namespace torvane {

GraphNotes::GraphNotes(std::shared_ptr<ConnectivityManager> manager, QWidget* parent)
    : QWidget(parent)
    // Any one-line hint gives the place its height until the first one comes.
    , m_hint(new QLabel(torvane::tr(TXT_Open_connection_to_get_information), this))
    , m_note(new SilentAdapterNote(std::move(manager), this))
{
    // The graphs are white in the light theme and keep the window's colour
    // in the dark one (the theme applied at start decides, once).
    if (!appliedDarkTheme()) {
        QPalette colours = palette();
        colours.setBrush(QPalette::All, backgroundRole(), QBrush(Qt::white));
        setPalette(colours);
        setAutoFillBackground(true);
    }
    m_hint->setObjectName(QStringLiteral("graphHint"));
    m_hint->setAlignment(Qt::AlignCenter);
    m_hint->setWordWrap(true);
    m_hint->setContentsMargins(8, 4, 8, 4);
    m_hintText = m_hint->text();
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addLayout(createSharedPlace({m_hint, m_note}));
    // The note shows and hides itself as the adapter and the car answer.
    m_note->installEventFilter(this);
    showHint();
}

GraphNotes::~GraphNotes() = default;

void GraphNotes::setHint(const QString& hint)
{
    m_hintText = hint;
    showHint();
}

bool GraphNotes::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_note && (event->type() == QEvent::ShowToParent || event->type() == QEvent::HideToParent))
        showHint();
    return QWidget::eventFilter(watched, event);
}

void GraphNotes::showHint()
{
    // A hidden hint keeps its last text: its room stays as tall as when it showed.
    if (!m_hintText.isEmpty())
        m_hint->setText(m_hintText);
    m_hint->setVisible(!m_hintText.isEmpty() && m_note->isHidden());
}

} // namespace torvane
