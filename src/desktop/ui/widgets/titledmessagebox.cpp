#include "ui/widgets/titledmessagebox.h"

#include <QApplication>
#include <QEvent>
#include <QFontMetrics>
#include <QLayout>
#include <QScreen>

#include <algorithm>

namespace torvane {

namespace {

// The room beside the title, in lines of its font. Window managers (openbox,
// KWin, mutter) centre the title on the whole bar, so it needs the room of
// the wider end on both sides: three buttons and their gaps, about five
// lines each side (openbox's 8-point title, centred, is cut in a box less
// than about 110 pixels wider than the text).
constexpr int kFrameLines = 10;

} // namespace

TitledMessageBox::TitledMessageBox(QWidget* parent)
    : QMessageBox(parent)
{
}

TitledMessageBox::~TitledMessageBox() = default;

int TitledMessageBox::titleBarWidth(const QString& title)
{
    QFont font = QApplication::font("QMdiSubWindowTitleBar");
    font.setBold(true);
    const QFontMetrics metrics(font);
    return metrics.horizontalAdvance(title) + kFrameLines * metrics.height();
}

bool TitledMessageBox::event(QEvent* event)
{
    // QMessageBox fixes its size on these (the texts' size, and its own
    // allowance for the title): the title's room is made after it.
    const bool handled = QMessageBox::event(event);
    switch (event->type()) {
    case QEvent::Show:
    case QEvent::LayoutRequest:
    case QEvent::FontChange:
    case QEvent::StyleChange:
    case QEvent::WindowTitleChange:
        fitTitle();
        break;
    default:
        break;
    }
    return handled;
}

void TitledMessageBox::fitTitle()
{
    // Hidden, the box has no size of its own yet: it takes one when shown.
    if (!isVisible() || windowTitle().isEmpty())
        return;
    int wanted = titleBarWidth(windowTitle());
    if (const QScreen* shownOn = screen())
        wanted = std::min(wanted, shownOn->availableGeometry().width());
    if (width() >= wanted)
        return;
    // Wider, a wrapped text may take fewer lines.
    const QLayout* grid = layout();
    const int height = grid && grid->hasHeightForWidth() ? grid->totalHeightForWidth(wanted) : this->height();
    setFixedSize(wanted, height);
}

} // namespace torvane
