/*
 * Shows an icon from the program's resources and attaches the given help text as its tool tip.
 */
#include "ui/widgets/helpwidget.h"

#include <QPixmap>

namespace torvane {

HelpWidget::HelpWidget(const QString& helpText, QWidget* parent)
    : QLabel(parent)
{
    setPixmap(QPixmap(QStringLiteral(":/image/questionmark.png")));
    setToolTip(helpText);
    setContentsMargins(12, 0, 4, 0);
}

HelpWidget::~HelpWidget() = default;

} // namespace torvane
