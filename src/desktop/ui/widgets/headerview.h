#pragma once

#include <QHeaderView>

namespace torvane {

// The horizontal header of the program's tables; styled by the style sheet's
// header-section rule. A section narrower than its title needs (the title
// then cut) shows the whole title as its tool tip.
class HeaderView : public QHeaderView {
    Q_OBJECT
public:
    explicit HeaderView(QWidget* parent);
    ~HeaderView() override;

    // Whether a change of the cells' data refits the sections (and repaints
    // the header), as a QHeaderView does; on by default. Off for a table
    // whose rows fit their columns themselves (CTreeWidgetItem) and whose
    // values change many times a second.
    void setRefitOnDataChange(bool refit) { m_refitOnDataChange = refit; }

protected:
    QSize sectionSizeFromContents(int logicalIndex) const override;
    void dataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight, const QList<int>& roles) override;
    bool viewportEvent(QEvent* event) override;

private:
    bool m_refitOnDataChange = true;
};

} // namespace torvane
