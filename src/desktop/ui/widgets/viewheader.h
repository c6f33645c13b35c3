#pragma once

#include <QWidget>

#include <memory>

class QLabel;
class QPixmap;

namespace torvane {

// The header strip of a dialog: a logo and an upper-case title on a blue
// gradient, optionally ending in a dark line at the bottom. Its layout is
// made on the first event-loop turn; the background is painted once per size.
class ViewHeader : public QWidget {
    Q_OBJECT
public:
    ViewHeader(QWidget* parent, bool bottomLine);
    ~ViewHeader() override;

    void setHeader(const QPixmap& icon, const QString& title);

    // The header background of a size: a vertical gradient from RGB(23, 46,
    // 105) to RGB(59, 108, 180), with a black line on its last row when asked.
    // A null picture for an empty size.
    static QPixmap paintBackground(const QSize& size, bool bottomLine);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void setUp();

    std::unique_ptr<QPixmap> m_background;
    QLabel* m_icon;
    QLabel* m_title;
    const bool m_bottomLine;
};

} // namespace torvane
