#pragma once

#include <QHeaderView>

namespace torvane {

// The horizontal header of the program's tables; styled by the style sheet's
// header-section rule.
class HeaderView : public QHeaderView {
    Q_OBJECT
public:
    explicit HeaderView(QWidget* parent);
    ~HeaderView() override;

protected:
    QSize sectionSizeFromContents(int logicalIndex) const override;
};

} // namespace torvane
