/*
 * Shows a fixed picture from the program's resources in a white dialog that opens at the picture's
 * own size. Each resize fits the label to the window again.
 */
#include "ui/widgets/oxygensensorlegendwidget.h"

#include <QCoreApplication>
#include <QLabel>
#include <QPalette>
#include <QResizeEvent>

#include "services/text/textids.h"
#include "services/text/textlookup.h"

namespace torvane {

OxygenSensorLegendWidget::OxygenSensorLegendWidget(QWidget* parent)
    : QDialog(parent)
    , m_label(new QLabel(this))
    , m_picture(QStringLiteral(":/image/oslegend.png"))
{
    // The label stretches its pixmap to its own size, so resizing the label alone scales the
    // picture.
    m_label->setScaledContents(true);
    m_label->setPixmap(m_picture);
    m_label->resize(m_picture.size());

    QPalette windowPalette = palette();
    windowPalette.setColor(QPalette::Window, Qt::white);
    setPalette(windowPalette);
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    setWindowTitle(QCoreApplication::applicationName() + QStringLiteral(" - ") + torvane::tr(TXT_Oxygen_Sensor_Legend));
    resize(m_label->size());
}

OxygenSensorLegendWidget::~OxygenSensorLegendWidget() = default;

void OxygenSensorLegendWidget::resizeEvent(QResizeEvent* event)
{
    // No layout places the label: it stays in the top left corner and takes the largest size of
    // the picture's proportions that fits. A 400 x 200 picture in a 600 x 600 window becomes 600 x
    // 300, with the window's white below.
    m_label->resize(m_picture.size().scaled(event->size(), Qt::KeepAspectRatio));
    QDialog::resizeEvent(event);
}

} // namespace torvane
