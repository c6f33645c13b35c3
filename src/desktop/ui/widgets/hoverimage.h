#pragma once

#include <QLabel>
#include <QString>

namespace torvane {

// A centred image that changes while the mouse is over it and reports a press.
class HoverImage : public QLabel {
    Q_OBJECT
public:
    HoverImage(const QString& image, const QString& hoverImage, QWidget* parent);
    ~HoverImage() override;

signals:
    void clicked();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    QString m_image;
    QString m_hoverImage;
};

} // namespace torvane
