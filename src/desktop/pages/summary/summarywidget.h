#pragma once

#include <QFrame>
#include <QMovie>
#include <QPixmap>
#include <QStringList>

class QLabel;
class QSpacerItem;

namespace torvane {

// A card of the summary page: an icon (or the busy animation), an upper-case
// title and either a message of one or two lines or two label-value rows.
// Messages and values come from the adapter or the vehicle and are shown as
// plain text.
class SummaryWidget : public QFrame {
    Q_OBJECT
public:
    explicit SummaryWidget(QWidget* parent);
    ~SummaryWidget() override;

    void setTitle(const QString& title);
    void setIcon(const QPixmap& icon);
    // Plays the busy animation in place of the icon, or shows the icon again.
    void setBusy(bool busy);
    // One or two lines; any other count shows an empty message. Hides the rows.
    void setMessage(const QStringList& lines);
    // True while the card shows a message rather than its rows.
    bool showsMessage() const;
    // Shows that row and hides the message.
    void setFirstRow(const QString& label, const QString& value);
    void setSecondRow(const QString& label, const QString& value);
    // Keeps room from the start for a row that the card shows only after a
    // read: the card takes its width once, and what a connection brings
    // cannot widen a window that the user made small. The row takes the
    // widest of its values.
    void reserveRow(const QString& label, const QStringList& values);

private:
    void reserveWidth(int width);

    QLabel* m_icon;
    QLabel* m_title;
    QLabel* m_message;
    QPixmap m_iconPixmap;
    QMovie m_busy;
    QLabel* m_firstRowLabel;
    QLabel* m_firstRowValue;
    QLabel* m_secondRowLabel;
    QLabel* m_secondRowValue;
    QLayout* m_firstRow;
    QSpacerItem* m_reserved;
    int m_reservedWidth = 0;
};

} // namespace torvane
