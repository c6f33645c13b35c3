/*
 * Keeps the model the caller set apart from the one the view holds: hiding the table notes the top
 * row and detaches the model, showing it attaches the model again and scrolls back. Both steps and
 * setModel go through attachModel. When the mouse moves onto the header or out of the table,
 * entered is emitted with an invalid index, which tells a listener that no cell is under it.
 */
#include "ui/widgets/ctableview.h"

#include <QEvent>
#include <QHideEvent>
#include <QItemSelectionModel>
#include <QPainter>
#include <QShowEvent>

#include "ui/widgets/cutcelltooltip.h"
#include "ui/widgets/headerview.h"

namespace torvane {

CTableView::CTableView(QWidget* parent)
    : QTableView(parent)
{
    setAttribute(Qt::WA_Hover);
    auto* header = new HeaderView(this);
    setHorizontalHeader(header);
    header->viewport()->installEventFilter(this);
}

CTableView::~CTableView() = default;

void CTableView::setMessage(const QString& message)
{
    m_message = message;
}

void CTableView::attachModel(QAbstractItemModel* model)
{
    QItemSelectionModel* replaced = selectionModel();
    QTableView::setModel(model);
    // Setting the model already attached keeps its selection model, which must then survive. A
    // replaced one is deleted, and connections made to it end there, so they do not outlast a
    // hide.
    if (replaced && replaced != selectionModel())
        delete replaced;
}

void CTableView::setModel(QAbstractItemModel* model)
{
    m_model = model;
    if (isSortingEnabled()) {
        // Switching sorting back on is what sorts the new model by the header's current section.
        setSortingEnabled(false);
        attachModel(model);
        setSortingEnabled(true);
    } else {
        attachModel(model);
    }
}

bool CTableView::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == horizontalHeader()->viewport() && event->type() == QEvent::Enter)
        emit entered(QModelIndex());
    return QTableView::eventFilter(watched, event);
}

bool CTableView::viewportEvent(QEvent* event)
{
    return showCutCellToolTip(*this, event) || QTableView::viewportEvent(event);
}

void CTableView::leaveEvent(QEvent* event)
{
    emit entered(QModelIndex());
    QTableView::leaveEvent(event);
}

void CTableView::paintEvent(QPaintEvent* event)
{
    QTableView::paintEvent(event);
    if (m_message.isEmpty())
        return;
    QRect area = rect();
    area.setHeight(area.height() - verticalHeader()->height() - 2);
    QPainter painter(viewport());
    painter.setPen(viewport()->palette().color(QPalette::Text));
    painter.drawText(area, Qt::AlignCenter, m_message);
}

void CTableView::showEvent(QShowEvent* event)
{
    QTableView::showEvent(event);
    if (m_model) {
        attachModel(m_model);
        // The scroll range follows the rows only once the geometry is updated.
        updateGeometries();
        if (m_topIndex.isValid())
            scrollTo(m_topIndex, QAbstractItemView::PositionAtTop);
    }
}

void CTableView::hideEvent(QHideEvent* event)
{
    if (m_model) {
        // Read before the detach, since a view without a model finds no index. Being persistent,
        // it follows its row when others are inserted or removed meanwhile.
        m_topIndex = indexAt(QPoint(0, 0));
        attachModel(nullptr);
    }
    QTableView::hideEvent(event);
}

} // namespace torvane
