/*
 * Builds a dialog from a titled header, an empty panel and a Close button, all put together in the
 * constructor.
 */
#include "graphconfigurationview.h"

#include <QDialogButtonBox>
#include <QFrame>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>

#include "pal/posix/platformhooks.h"
#include "textids.h"
#include "textlookup.h"
#include "widget/button.h"
#include "widget/panel.h"

namespace torvane {

GraphConfigurationView::GraphConfigurationView(IApplicationController* controller, QWidget* parent)
    : Dialog(parent, true)
{
    // The controller is accepted but not used, so a null one does no harm here.
    Q_UNUSED(controller);
    const QString title = torvane::tr(TXT_Add_sensors_to_graph);
    setHeader(QPixmap(QStringLiteral(":/image/logo-white.png")), title);
    QFrame* panel = createPanel(this, appliedDarkTheme());
    panel->setMinimumSize(360, 120);
    auto* buttons = new QDialogButtonBox(Qt::Horizontal, this);
    QPushButton* close = createButton(torvane::tr(TXT_Close), this);
    buttons->addButton(close, QDialogButtonBox::RejectRole);
    // The button's own click dismisses the dialog; the button box's rejected() signal is not
    // connected.
    connect(close, &QPushButton::clicked, this, &Dialog::dismiss);
    auto* content = new QWidget(this);
    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 0, 0, 0);
    // With stretch 1 against 0 the panel takes all extra height, and the buttons stay at the
    // bottom.
    layout->addWidget(panel, 1);
    layout->addWidget(buttons, 0, Qt::AlignBottom);
    setContentWidget(content);
}

GraphConfigurationView::~GraphConfigurationView() = default;

} // namespace torvane
