#pragma once

#include <QFrame>

namespace torvane {

// A one-pixel black line across its width.
class FrameSeparator : public QFrame {
    Q_OBJECT
public:
    explicit FrameSeparator(QWidget* parent);
    ~FrameSeparator() override;

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace torvane
