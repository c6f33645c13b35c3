#include "shotcheck.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QCheckBox>
#include <QComboBox>
#include <QHash>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QTabBar>
#include <QTextDocument>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>
#include <QWidget>

#include <functional>

#include "showntooltip.h"
#include "titlebarwidth.h"
#include "ui/plot/plotlegend.h"
#include "ui/plot/plotview.h"
#include "ui/style/statuscolors.h"
#include "ui/util/singleline.h"
#include "ui/widgets/elidinglabel.h"

namespace torvane::test {

namespace {

// Antialiasing and rounding: a pixel or two of overhang is not a cut text.
constexpr int kSlack = 2;
constexpr double kMinimumContrast = 4.5;
// What text marked unavailable, the edge of a control and the colour of a
// plotted series must reach.
constexpr double kMinimumUiContrast = 3.0;

QString describe(const QWidget* widget)
{
    QString name = QString::fromLatin1(widget->metaObject()->className());
    if (!widget->objectName().isEmpty())
        name += QLatin1Char('#') + widget->objectName();
    return name;
}

QString shown(QString text)
{
    // A lone '&' marks the mnemonic and is not drawn; "&&" is one '&'.
    text.replace(QLatin1String("&&"), QChar(0x1));
    text.remove(QLatin1Char('&'));
    text.replace(QChar(0x1), QLatin1Char('&'));
    return text;
}

int textWidth(const QFontMetrics& metrics, const QString& text)
{
    int widest = 0;
    for (const QString& line : text.split(QLatin1Char('\n')))
        widest = std::max(widest, metrics.horizontalAdvance(line));
    return widest;
}

void checkLabel(QLabel* label, QStringList& faults)
{
    const QString text = label->text();
    if (text.isEmpty() || label->pixmap().isNull() == false || label->movie())
        return;
    // A label made to cut a long value: cut, it shows the whole value in its
    // tool tip (a carriage return and line feed there is one line break).
    if (auto* eliding = qobject_cast<ElidingLabel*>(label)) {
        QString value = eliding->value();
        value.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
        if (eliding->shownText() != singleLine(text) && showToolTip(eliding).text != value)
            faults << QStringLiteral("text-fit: %1 \"%2\" is cut without the whole text as its tool tip")
                          .arg(describe(label), text.left(60));
        return;
    }
    const bool rich =
        label->textFormat() == Qt::RichText || (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(text));
    const QRect room =
        label->contentsRect().adjusted(label->margin(), label->margin(), -label->margin(), -label->margin());
    QSize needed;
    if (rich) {
        QTextDocument document;
        document.setDefaultFont(label->font());
        document.setDocumentMargin(0);
        document.setHtml(text);
        if (label->wordWrap())
            document.setTextWidth(room.width());
        needed = QSize(static_cast<int>(document.idealWidth()), static_cast<int>(document.size().height()));
    } else {
        const int flags =
            static_cast<int>(label->alignment()) | Qt::TextExpandTabs | (label->wordWrap() ? Qt::TextWordWrap : 0);
        needed = label->fontMetrics()
                     .boundingRect(QRect(0, 0, label->wordWrap() ? room.width() : 4000, 4000), flags, text)
                     .size();
    }
    if (needed.width() > room.width() + kSlack || needed.height() > room.height() + kSlack) {
        faults << QStringLiteral("text-fit: %1 \"%2\" needs %3x%4, has %5x%6")
                      .arg(describe(label), text.left(60))
                      .arg(needed.width())
                      .arg(needed.height())
                      .arg(room.width())
                      .arg(room.height());
    }
}

void checkButton(QAbstractButton* button, QStringList& faults)
{
    const QString text = shown(button->text());
    if (text.isEmpty())
        return;
    QStyle* style = button->style();
    const int advance = textWidth(button->fontMetrics(), text);
    const int icon = button->icon().isNull() ? 0 : button->iconSize().width() + 4;
    int needed = 0;
    if (qobject_cast<QCheckBox*>(button)) {
        needed = style->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, button) +
                 style->pixelMetric(QStyle::PM_CheckBoxLabelSpacing, nullptr, button) + icon + advance;
    } else if (qobject_cast<QRadioButton*>(button)) {
        needed = style->pixelMetric(QStyle::PM_ExclusiveIndicatorWidth, nullptr, button) +
                 style->pixelMetric(QStyle::PM_RadioButtonLabelSpacing, nullptr, button) + icon + advance;
    } else if (auto* tool = qobject_cast<QToolButton*>(button)) {
        needed = tool->toolButtonStyle() == Qt::ToolButtonTextUnderIcon ||
                         tool->toolButtonStyle() == Qt::ToolButtonTextOnly || button->icon().isNull()
                     ? advance
                     : advance + icon;
    } else {
        needed = advance + icon + 2 * style->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, button);
    }
    if (needed > button->width() + kSlack) {
        faults << QStringLiteral("text-fit: %1 \"%2\" needs %3 px, has %4")
                      .arg(describe(button), text)
                      .arg(needed)
                      .arg(button->width());
    }
}

void checkHeader(QHeaderView* header, QStringList& faults)
{
    if (!header->model() || header->orientation() != Qt::Horizontal)
        return;
    const QFontMetrics metrics(header->font());
    for (int logical = 0; logical < header->count(); ++logical) {
        if (header->isSectionHidden(logical) || header->sectionSize(logical) == 0)
            continue;
        const QString text = header->model()->headerData(logical, Qt::Horizontal, Qt::DisplayRole).toString();
        // The style sheet pads a section by 4 px each side.
        const int needed = metrics.horizontalAdvance(text) + 8;
        if (needed > header->sectionSize(logical) + kSlack) {
            faults << QStringLiteral("text-fit: %1 section \"%2\" needs %3 px, has %4")
                          .arg(describe(header), text.trimmed())
                          .arg(needed)
                          .arg(header->sectionSize(logical));
        }
    }
}

void checkTabs(QTabBar* tabs, QStringList& faults)
{
    for (int i = 0; i < tabs->count(); ++i) {
        const QRect rect = tabs->tabRect(i);
        const QString text = shown(tabs->tabText(i));
        const int needed = textWidth(tabs->fontMetrics(), text) + 8;
        if (rect.right() > tabs->width() + kSlack || rect.width() < needed) {
            faults << QStringLiteral("text-fit: %1 tab \"%2\" needs %3 px, has %4 (bar %5)")
                          .arg(describe(tabs), text)
                          .arg(needed)
                          .arg(rect.width())
                          .arg(tabs->width());
        }
        // Every line of the title with its descenders, and the style's room
        // above and below them (an unselected tab draws its text lower).
        const int high = tabs->fontMetrics().size(Qt::TextShowMnemonic, tabs->tabText(i)).height() +
                         tabs->style()->pixelMetric(QStyle::PM_TabBarTabVSpace, nullptr, tabs);
        if (rect.height() + kSlack < high || rect.bottom() > tabs->height() + kSlack) {
            faults << QStringLiteral("text-fit: %1 tab \"%2\" needs %3 px high, has %4 (bar %5)")
                          .arg(describe(tabs), QString(text).replace(QLatin1Char('\n'), QLatin1Char(' ')))
                          .arg(high)
                          .arg(rect.height())
                          .arg(tabs->height());
        }
    }
}

void checkMenuBar(QMenuBar* bar, QStringList& faults)
{
    for (QAction* action : bar->actions()) {
        if (!action->isVisible() || action->isSeparator())
            continue;
        const QRect rect = bar->actionGeometry(action);
        if (rect.isEmpty() || rect.right() > bar->width() + kSlack)
            faults
                << QStringLiteral("text-fit: %1 entry \"%2\" is out of view").arg(describe(bar), shown(action->text()));
    }
}

void checkToolBar(QToolBar* bar, QStringList& faults)
{
    for (QAction* action : bar->actions()) {
        if (!action->isVisible() || action->isSeparator())
            continue;
        QWidget* widget = bar->widgetForAction(action);
        if (!widget || !widget->isVisible())
            faults << QStringLiteral("text-fit: %1 entry \"%2\" is hidden behind the overflow")
                          .arg(describe(bar), shown(action->text()));
    }
}

// A widget's tool tip as a hover brings it up: nowhere past the screen's
// edges (Qt shows a plain-text tip on one line, however long).
void checkToolTip(QWidget* widget, QStringList& faults)
{
    if (widget->toolTip().isEmpty())
        return;
    const ShownToolTip tip = showToolTip(widget);
    if (tip.shown && !tip.withinScreen()) {
        faults << QStringLiteral("tool-tip: %1's tool tip \"%2\" is %3x%4 at %5,%6, past the %7x%8 screen")
                      .arg(describe(widget), widget->toolTip().left(60))
                      .arg(tip.geometry.width())
                      .arg(tip.geometry.height())
                      .arg(tip.geometry.x())
                      .arg(tip.geometry.y())
                      .arg(tip.screen.width())
                      .arg(tip.screen.height());
    }
}

// A message box fixes its own width: at least what a title bar needs for its
// title (titleBarWidth: no window manager draws one here to measure).
void checkTitle(QMessageBox* box, QStringList& faults)
{
    const int needed = titleBarWidth(box->windowTitle());
    if (!box->windowTitle().isEmpty() && box->width() + kSlack < needed) {
        faults << QStringLiteral("text-fit: %1 title \"%2\" needs %3 px, the box is %4")
                      .arg(describe(box), box->windowTitle())
                      .arg(needed)
                      .arg(box->width());
    }
}

// A label's text colour against what is drawn behind it in the picture: at
// each corner of its rectangle the better of the pixel just inside (a glyph
// of a label sized to its text may fill it, as a "J" does) and the one just
// outside (a neighbour or a band's edge may be there); of the four corners
// the one that reads worst.
void checkContrast(QLabel* label, const QImage& picture, const QWidget* window, QStringList& faults)
{
    if (!label->isEnabled() || label->textFormat() == Qt::RichText ||
        (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(label->text())))
        return;
    if (label->visibleRegion().boundingRect() != label->rect())
        return;
    const QRect rect(label->mapTo(window, QPoint(0, 0)), label->size());
    if (!picture.rect().contains(rect))
        return;
    const QColor text = label->palette().color(QPalette::Active, label->foregroundRole());
    double worst = 21;
    QColor under;
    const QRect around = rect.adjusted(-1, -1, 1, 1) & picture.rect();
    const QPoint inside[] = {rect.topLeft(), rect.topRight(), rect.bottomLeft(), rect.bottomRight()};
    const QPoint outside[] = {around.topLeft(), around.topRight(), around.bottomLeft(), around.bottomRight()};
    for (int corner = 0; corner < 4; ++corner) {
        QColor pixel = picture.pixelColor(inside[corner]);
        double ratio = contrastRatio(text, pixel);
        const QColor next = picture.pixelColor(outside[corner]);
        if (contrastRatio(text, next) > ratio) {
            pixel = next;
            ratio = contrastRatio(text, next);
        }
        if (ratio < worst) {
            worst = ratio;
            under = pixel;
        }
    }
    if (worst + 0.005 < kMinimumContrast) {
        faults << QStringLiteral("contrast: %1 \"%2\" %3 on %4 is %5:1")
                      .arg(describe(label), label->text().left(40), text.name(), under.name())
                      .arg(worst, 0, 'f', 2);
    }
}

// Item text (and an item's own foreground) on the view's base colours.
void checkItems(QAbstractItemView* view, QStringList& faults)
{
    if (!view->model())
        return;
    const QPalette palette = view->palette();
    const int rows = std::min(view->model()->rowCount(view->rootIndex()), 50);
    const int columns = view->model()->columnCount(view->rootIndex());
    for (int row = 0; row < rows; ++row) {
        for (int column = 0; column < columns; ++column) {
            const QModelIndex index = view->model()->index(row, column, view->rootIndex());
            if (index.data(Qt::DisplayRole).toString().isEmpty())
                continue;
            const QVariant foreground = index.data(Qt::ForegroundRole);
            const QVariant background = index.data(Qt::BackgroundRole);
            // A row marked unavailable is drawn in the disabled colours; it
            // must still be read, at the lower bar of a control's parts.
            const bool unavailable = !view->isEnabled() || !(index.flags() & Qt::ItemIsEnabled);
            const QColor text =
                foreground.isValid()
                    ? foreground.value<QBrush>().color()
                    : palette.color(unavailable ? QPalette::Disabled : QPalette::Active, QPalette::Text);
            const double minimum = unavailable ? kMinimumUiContrast : kMinimumContrast;
            for (QPalette::ColorRole role : {QPalette::Base, QPalette::AlternateBase}) {
                const QColor under = background.isValid() ? background.value<QBrush>().color() : palette.color(role);
                const double ratio = contrastRatio(text, under);
                if (ratio + 0.005 < minimum) {
                    faults << QStringLiteral("contrast: %1 item \"%2\" %3 on %4 is %5:1")
                                  .arg(describe(view), index.data().toString().left(40), text.name(), under.name())
                                  .arg(ratio, 0, 'f', 2);
                    return;
                }
            }
        }
    }
}

// Item text wider than the cell it is drawn in (cut or elided by the
// delegate) without the whole text as the tool tip a hover over the cell
// brings up: the text, within the item delegates' margins, on the view's
// font or the item's own; the rows of a tree with the rows under them, as
// far as they are open. A cell covered by a widget of its own, or with an
// icon or check box beside its text, is left to the other checks.
void checkItemText(QAbstractItemView* view, QStringList& faults)
{
    if (!view->model())
        return;
    const int margin = view->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view) + 1;
    const auto* tree = qobject_cast<QTreeView*>(view);
    int left = 200;
    std::function<void(const QModelIndex&)> checkRows = [&](const QModelIndex& parent) {
        const int rows = view->model()->rowCount(parent);
        const int columns = view->model()->columnCount(parent);
        for (int row = 0; row < rows && left > 0; ++row, --left) {
            for (int column = 0; column < columns; ++column) {
                const QModelIndex index = view->model()->index(row, column, parent);
                const QString text = index.data(Qt::DisplayRole).toString();
                const QRect rect = view->visualRect(index);
                if (text.trimmed().isEmpty() || rect.isEmpty() || view->indexWidget(index) ||
                    !index.data(Qt::DecorationRole).isNull() || index.data(Qt::CheckStateRole).isValid())
                    continue;
                const QVariant font = index.data(Qt::FontRole);
                const QFontMetrics metrics(font.isValid() ? font.value<QFont>() : view->font());
                const int needed = textWidth(metrics, text) + 2 * margin;
                if (needed > rect.width() + kSlack && showItemToolTip(view, index).text != text.trimmed()) {
                    faults << QStringLiteral("text-fit: %1 item \"%2\" needs %3 px, has %4, and is cut without "
                                             "the whole text as its tool tip")
                                  .arg(describe(view), text.trimmed().left(60))
                                  .arg(needed)
                                  .arg(rect.width());
                }
            }
            const QModelIndex first = view->model()->index(row, 0, parent);
            if (tree && tree->isExpanded(first))
                checkRows(first);
        }
    };
    checkRows(view->rootIndex());
}

// The edge of an input field against what lies around it: of the first
// pixels in from its left edge, halfway down, the one that stands out most
// from the pixel just outside. A focused field has its own outline and a
// disabled one is not to be used; neither is checked.
void checkInputEdge(QWidget* input, const QImage& picture, const QWidget* window, QStringList& faults)
{
    if (!input->isEnabled() || input->hasFocus())
        return;
    if (input->visibleRegion().boundingRect() != input->rect())
        return;
    const QPoint middle = input->mapTo(window, QPoint(0, input->height() / 2));
    const QPoint outside = middle - QPoint(1, 0);
    if (!picture.rect().contains(outside) || !picture.rect().contains(middle + QPoint(2, 0)))
        return;
    const QColor around = picture.pixelColor(outside);
    double best = 1.0;
    QColor edge;
    for (int x = 0; x < 3; ++x) {
        const QColor pixel = picture.pixelColor(middle + QPoint(x, 0));
        if (contrastRatio(pixel, around) > best) {
            best = contrastRatio(pixel, around);
            edge = pixel;
        }
    }
    if (best + 0.005 < kMinimumUiContrast) {
        faults << QStringLiteral("contrast: %1 edge %2 on %3 is %4:1")
                      .arg(describe(input), edge.name(), around.name())
                      .arg(best, 0, 'f', 2);
    }
}

// The colour of a plotted series (its scale's colour, which its curve or bars
// are drawn in) against the plot's background as the picture shows it: the
// colour most pixels of the plot have, the curves and grid being thin.
void checkSeries(PlotLegend* legend, const QImage& picture, const QWidget* window, QStringList& faults)
{
    const QWidget* holder = legend->parentWidget();
    const PlotView* plot = holder ? holder->findChild<PlotView*>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
    if (!plot || !plot->isVisible())
        return;
    const QWidget* inside = plot->viewport();
    const QRect area = QRect(inside->mapTo(window, QPoint(0, 0)), inside->size()) & picture.rect();
    QHash<QRgb, int> counts;
    for (int y = area.top(); y <= area.bottom(); y += 3) {
        for (int x = area.left(); x <= area.right(); x += 3)
            ++counts[picture.pixel(x, y)];
    }
    if (counts.isEmpty())
        return;
    QRgb background = counts.constBegin().key();
    for (auto count = counts.constBegin(); count != counts.constEnd(); ++count) {
        if (count.value() > counts.value(background))
            background = count.key();
    }
    const QColor colour = legend->color();
    const double ratio = contrastRatio(colour, QColor(background));
    if (ratio + 0.005 < kMinimumUiContrast) {
        faults << QStringLiteral("contrast: %1 series \"%2\" %3 on the plot's %4 is %5:1")
                      .arg(describe(legend), legend->title().left(40), colour.name(), QColor(background).name())
                      .arg(ratio, 0, 'f', 2);
    }
}

// A field with an edge of its own: a framed line edit that is not part of a
// spin box or combo box (those draw the edge), a framed spin box or combo box.
bool isInputField(QWidget* widget)
{
    if (auto* edit = qobject_cast<QLineEdit*>(widget)) {
        QWidget* parent = edit->parentWidget();
        return edit->hasFrame() && !qobject_cast<QAbstractSpinBox*>(parent) && !qobject_cast<QComboBox*>(parent);
    }
    if (auto* spin = qobject_cast<QAbstractSpinBox*>(widget))
        return spin->hasFrame();
    if (auto* combo = qobject_cast<QComboBox*>(widget))
        return combo->hasFrame();
    return false;
}

} // namespace

QStringList checkShot(QWidget* window, const QImage& picture, const QSize& largest)
{
    QStringList faults;
    const QSize size = window->frameGeometry().size();
    if (size.width() > largest.width() || size.height() > largest.height()) {
        faults << QStringLiteral("window: %1 is %2x%3, larger than %4x%5")
                      .arg(describe(window))
                      .arg(size.width())
                      .arg(size.height())
                      .arg(largest.width())
                      .arg(largest.height());
    }
    if (auto* box = qobject_cast<QMessageBox*>(window))
        checkTitle(box, faults);
    // Held weakly: Qt's tool tip window is a child of the widget it is shown
    // for, and showing the next one (as the checks do) deletes it.
    QList<QPointer<QWidget>> widgets;
    widgets << window;
    for (QWidget* child : window->findChildren<QWidget*>())
        widgets << child;
    for (QWidget* widget : widgets) {
        // A message box or dialog over the window is a window of its own.
        if (!widget || !widget->isVisible() || widget->width() <= 0 || widget->height() <= 0 ||
            widget->window() != window)
            continue;
        if (auto* label = qobject_cast<QLabel*>(widget)) {
            checkLabel(label, faults);
            if (!label->text().isEmpty())
                checkContrast(label, picture, window, faults);
        } else if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
            checkButton(button, faults);
        } else if (auto* header = qobject_cast<QHeaderView*>(widget)) {
            checkHeader(header, faults);
        } else if (auto* tabs = qobject_cast<QTabBar*>(widget)) {
            checkTabs(tabs, faults);
        } else if (auto* menu = qobject_cast<QMenuBar*>(widget)) {
            checkMenuBar(menu, faults);
        } else if (auto* bar = qobject_cast<QToolBar*>(widget)) {
            checkToolBar(bar, faults);
        }
        if (auto* view = qobject_cast<QAbstractItemView*>(widget); view && !qobject_cast<QHeaderView*>(widget)) {
            checkItems(view, faults);
            checkItemText(view, faults);
        }
        if (isInputField(widget))
            checkInputEdge(widget, picture, window, faults);
        if (auto* legend = qobject_cast<PlotLegend*>(widget))
            checkSeries(legend, picture, window, faults);
        checkToolTip(widget, faults);
    }
    return faults;
}

} // namespace torvane::test
