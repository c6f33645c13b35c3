#pragma once

#include <QItemDelegate>

namespace torvane {

// Paints a light separator line at the right edge of every cell.
class CItemDelegate : public QItemDelegate {
    Q_OBJECT
public:
    explicit CItemDelegate(QObject* parent);
    ~CItemDelegate() override;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

} // namespace torvane
