#include "ui/widgets/titledmessagebox.h"

#include <QApplication>
#include <QDialogButtonBox>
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

void TitledMessageBox::setVisible(bool visible)
{
    if (visible && !isVisible()) {
        // Sized here, hidden, the window is made at its size: the layout's
        // smallest width (the title's room included), as tall as its texts
        // need at that width, which is what QMessageBox comes to on showing.
        // (A text wider than half the screen it wraps then, and resizes the
        // box once more, still before the window is mapped.)
        ensurePolished();
        makeRoomForTitle();
        if (QLayout* grid = layout()) {
            grid->activate();
            const int width = grid->totalMinimumSize().width();
            setFixedSize(width, grid->hasHeightForWidth() ? grid->totalHeightForWidth(width)
                                                          : grid->totalMinimumSize().height());
        }
    }
    QMessageBox::setVisible(visible);
}

bool TitledMessageBox::event(QEvent* event)
{
    switch (event->type()) {
    case QEvent::FontChange:
    case QEvent::StyleChange:
    case QEvent::WindowTitleChange:
    case QEvent::LayoutRequest:
        // Before QMessageBox sizes the box again on a layout request (new
        // texts on the buttons), and shown, a changed room asks for one.
        makeRoomForTitle();
        break;
    default:
        break;
    }
    return QMessageBox::event(event);
}

void TitledMessageBox::makeRoomForTitle()
{
    auto* buttons = findChild<QDialogButtonBox*>(QString(), Qt::FindDirectChildrenOnly);
    const QLayout* grid = layout();
    if (!buttons || !grid)
        return;
    int wanted = windowTitle().isEmpty() ? 0 : titleBarWidth(windowTitle());
    if (const QScreen* shownOn = screen())
        wanted = std::min(wanted, shownOn->availableGeometry().width());
    // The buttons' row spans the whole box, inside its margins.
    const QMargins margins = contentsMargins() + grid->contentsMargins();
    const int room = wanted - margins.left() - margins.right();
    // Only a title longer than the buttons' row widens it; an explicit
    // minimum never narrows the row below what its buttons need.
    const int minimum = room > buttons->minimumSizeHint().width() ? room : 0;
    if (buttons->minimumWidth() != minimum)
        buttons->setMinimumWidth(minimum);
}

} // namespace torvane
