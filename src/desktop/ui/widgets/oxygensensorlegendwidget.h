#pragma once

#include <QDialog>
#include <QPixmap>

class QLabel;

namespace torvane {

// The window that explains the oxygen-sensor locations with a picture, which
// scales with the window and keeps its aspect ratio. Not modal by itself.
class OxygenSensorLegendWidget : public QDialog {
    Q_OBJECT
public:
    explicit OxygenSensorLegendWidget(QWidget* parent);
    ~OxygenSensorLegendWidget() override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QLabel* m_label;
    QPixmap m_picture;
};

} // namespace torvane
