#include "ui/widgets/tabtitlefitter.h"

#include <QEvent>
#include <QFontMetrics>
#include <QStyle>
#include <QTabBar>
#include <QTabWidget>

#include <algorithm>
#include <cstdlib>

namespace torvane {

TabTitleFitter::TabTitleFitter(QTabWidget* tabs)
    : QObject(tabs)
    , m_tabs(tabs)
{
    for (int i = 0; i < tabs->count(); ++i)
        m_titles << tabs->tabText(i);
    tabs->installEventFilter(this);
}

TabTitleFitter::~TabTitleFitter() = default;

QString TabTitleFitter::twoLines(const QString& title)
{
    const qsizetype middle = title.size() / 2;
    qsizetype best = -1;
    for (qsizetype i = 0; i < title.size(); ++i) {
        if (title.at(i) == QLatin1Char(' ') && (best < 0 || std::abs(i - middle) < std::abs(best - middle)))
            best = i;
    }
    if (best < 0)
        return title;
    QString wrapped = title;
    wrapped[best] = QLatin1Char('\n');
    return wrapped;
}

bool TabTitleFitter::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_tabs && (event->type() == QEvent::Resize || event->type() == QEvent::FontChange))
        fit();
    return QObject::eventFilter(watched, event);
}

void TabTitleFitter::fit()
{
    QTabBar* bar = m_tabs->tabBar();
    const QFontMetrics metrics(bar->font());
    // A tab is its title and the style's room on both sides of it.
    const int room = bar->style()->pixelMetric(QStyle::PM_TabBarTabHSpace, nullptr, bar);
    int oneLine = 0;
    for (const QString& title : std::as_const(m_titles))
        oneLine += metrics.horizontalAdvance(title) + room;
    const bool wrap = oneLine > m_tabs->width();
    int tallest = 0;
    for (int i = 0; i < m_titles.size() && i < bar->count(); ++i) {
        const QString text = wrap ? twoLines(m_titles.at(i)) : m_titles.at(i);
        if (bar->tabText(i) != text)
            bar->setTabText(i, text);
        tallest = std::max(tallest, metrics.size(Qt::TextShowMnemonic, text).height());
    }
    // The tab bar makes its tabs one line high: a title on two lines gets
    // the room of both, with the style's own room above and below them, or
    // the second line loses its descenders.
    QString sheet;
    if (tallest > metrics.height()) {
        const int room = bar->style()->pixelMetric(QStyle::PM_TabBarTabVSpace, nullptr, bar);
        sheet = QStringLiteral("QTabBar::tab { min-height: %1px; }").arg(tallest + room);
    }
    if (bar->styleSheet() != sheet)
        bar->setStyleSheet(sheet);
}

} // namespace torvane
