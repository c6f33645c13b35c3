// The widget kit: tree rows and their sizes, the tree over a model of its
// own, the table that lets go of its model while hidden, and the small
// display widgets.
#include <QAbstractTableModel>
#include <QCoreApplication>
#include <QHeaderView>
#include <QLabel>
#include <QMovie>
#include <QPointer>
#include <QProxyStyle>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTest>
#include <QToolTip>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <memory>
#include <set>
#include <utility>

#include "languageguard.h"
#include "pages/account/webloginbutton.h"
#include "pages/summary/summarywidget.h"
#include "qstringprinter.h"
#include "services/text/textids.h"
#include "services/text/textlookup.h"
#include "showntooltip.h"
#include "ui/style/fonts.h"
#include "ui/util/tooltiptext.h"
#include "ui/widgets/button.h"
#include "ui/widgets/ctableview.h"
#include "ui/widgets/ctreeview.h"
#include "ui/widgets/ctreewidget.h"
#include "ui/widgets/ctreewidgetitem.h"
#include "ui/widgets/elidingcombobox.h"
#include "ui/widgets/elidinglabel.h"
#include "ui/widgets/exposeditemdelegate.h"
#include "ui/widgets/headerview.h"
#include "ui/widgets/hoverimage.h"
#include "ui/widgets/oxygensensorlegendwidget.h"
#include "ui/widgets/statuslabel.h"
#include "ui/widgets/textbutton.h"
#include "waituntil.h"

namespace torvane {
namespace {

using test::settle;

TEST(TreeItemSize, FollowsTheFormula)
{
    const std::pair<int, int> cases[] = {{0, 0}, {50, 66}, {100, 121}, {200, 234}, {1, 2}, {1000, 1150}};
    for (const auto& [width, expected] : cases) {
        EXPECT_EQ(CTreeWidgetItem::sizeHintForTextWidth(width), QSize(expected, 28)) << width;
    }
}

TEST(TreeItem, PadsDisplayTextOnceAndStoresOtherRolesUnchanged)
{
    CTreeWidget tree(nullptr);
    tree.setColumnCount(2);
    auto* item = new CTreeWidgetItem({QStringLiteral("a"), QStringLiteral("b")}, &tree);
    EXPECT_EQ(item->text(0), QStringLiteral("a"));
    item->setText(1, QStringLiteral("Catalyst"));
    EXPECT_EQ(item->text(1), QStringLiteral(" Catalyst "));
    const int width = QFontMetrics(item->font(1)).horizontalAdvance(QStringLiteral(" Catalyst "));
    EXPECT_EQ(item->sizeHint(1), CTreeWidgetItem::sizeHintForTextWidth(width));
    item->setData(1, Qt::ToolTipRole, QStringLiteral("tip"));
    EXPECT_EQ(item->data(1, Qt::ToolTipRole).toString(), QStringLiteral("tip"));
    EXPECT_EQ(item->text(1), QStringLiteral(" Catalyst "));

    // Outside a tree only the text is stored.
    CTreeWidgetItem loose({}, nullptr);
    loose.setText(0, QStringLiteral("x"));
    EXPECT_EQ(loose.text(0), QStringLiteral(" x "));
    EXPECT_FALSE(loose.sizeHint(0).isValid());
}

// The text a cell already has changes nothing: no new size, no fitting of the
// column (a live table sets its values many times a second).
TEST(TreeItem, TheSameTextAgainChangesNothing)
{
    CTreeWidget tree(nullptr);
    tree.setColumnCount(3);
    tree.header()->setStretchLastSection(false);
    auto* item = new CTreeWidgetItem({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}, &tree);
    item->setText(1, QStringLiteral("12.5 %"));
    tree.header()->resizeSection(1, 300);
    QSignalSpy changed(tree.model(), &QAbstractItemModel::dataChanged);
    item->setText(1, QStringLiteral("12.5 %"));
    EXPECT_EQ(changed.count(), 0);
    EXPECT_EQ(tree.header()->sectionSize(1), 300);

    item->setText(1, QStringLiteral("13.0 %"));
    EXPECT_GE(changed.count(), 1);
    EXPECT_LT(tree.header()->sectionSize(1), 300) << "a new text fits the column";
}

TEST(TreeItem, HeaderItemPadsEveryLabelAndSizesEveryColumn)
{
    CTreeWidget tree(nullptr);
    tree.setColumnCount(2);
    CTreeWidgetItem* item = createHeaderItem({QStringLiteral("$A9"), QStringLiteral("0.21 ratio")}, &tree);
    EXPECT_EQ(tree.topLevelItemCount(), 1);
    EXPECT_EQ(item->text(0), QStringLiteral(" $A9 "));
    EXPECT_EQ(item->text(1), QStringLiteral(" 0.21 ratio "));
    const QFontMetrics metrics(item->font(0));
    EXPECT_EQ(item->sizeHint(0), CTreeWidgetItem::sizeHintForTextWidth(metrics.horizontalAdvance(item->text(0))));
    EXPECT_EQ(item->sizeHint(1), CTreeWidgetItem::sizeHintForTextWidth(metrics.horizontalAdvance(item->text(1))));
    EXPECT_EQ(item->sizeHint(1).height(), 28);

    std::unique_ptr<CTreeWidgetItem> child(createHeaderItem({QStringLiteral("x")}, nullptr));
    EXPECT_EQ(child->treeWidget(), nullptr);
    EXPECT_EQ(child->text(0), QStringLiteral(" x "));
}

std::unique_ptr<QStandardItemModel> numberedModel(int rows)
{
    auto model = std::make_unique<QStandardItemModel>(rows, 2);
    for (int row = 0; row < rows; ++row) {
        model->setItem(row, 0, new QStandardItem(QString::number(row)));
        model->setItem(row, 1, new QStandardItem(QStringLiteral("row %1").arg(row)));
    }
    return model;
}

TEST(HeaderView, WithoutRefitOnDataChangeTheRowsFitTheirColumnsThemselves)
{
    // A wider text in a column sized to its contents: the plain item's
    // change refits the column only through the header; a CTreeWidgetItem
    // fits it itself, so the live table's header can leave data changes be.
    const QString wide = QStringLiteral("a much wider text than before");
    for (const bool refit : {true, false}) {
        CTreeWidget tree(nullptr);
        auto* header = new HeaderView(&tree);
        header->setRefitOnDataChange(refit);
        tree.setHeader(header);
        tree.setColumnCount(2);
        header->setStretchLastSection(false);
        header->setSectionResizeMode(0, QHeaderView::ResizeToContents);
        auto* plain = new QTreeWidgetItem(&tree, QStringList{QStringLiteral("a"), QString()});
        auto* fitting = new CTreeWidgetItem({QStringLiteral("b"), QString()}, &tree);
        tree.resize(600, 200);
        tree.show();
        QCoreApplication::processEvents();
        const int before = header->sectionSize(0);

        plain->setText(0, wide);
        QTest::qWait(50);
        EXPECT_EQ(header->sectionSize(0) > before, refit) << refit;

        fitting->setText(0, wide + wide);
        QCoreApplication::processEvents();
        EXPECT_GE(header->sectionSize(0), QFontMetrics(tree.font()).horizontalAdvance(wide + wide)) << refit;
    }
}

// Notes each cell a view has its style paint.
class NotingStyle : public QProxyStyle {
public:
    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override
    {
        if (element == CE_ItemViewItem) {
            const QModelIndex index = static_cast<const QStyleOptionViewItem*>(option)->index;
            painted.insert({index.row(), index.column()});
        }
        QProxyStyle::drawControl(element, option, painter, widget);
    }
    mutable std::set<std::pair<int, int>> painted;
};

TEST(ExposedItemDelegate, ARepaintPaintsTheChangedCellsAloneAndAPicturePaintsThemAll)
{
    CTreeWidget tree(nullptr);
    NotingStyle style;
    tree.setStyle(&style);
    tree.setItemDelegate(new ExposedItemDelegate(&tree));
    tree.setColumnCount(4);
    tree.setUniformRowHeights(true);
    for (int row = 0; row < 6; ++row)
        new QTreeWidgetItem(&tree,
                            {QStringLiteral("id"), QStringLiteral("name"), QStringLiteral("1"), QStringLiteral("2")});
    tree.resize(500, 300);
    tree.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&tree));
    settle();

    // Two cells of two rows far apart change in one turn, as values of a
    // live table do: the view repaints both rows across its whole width.
    style.painted.clear();
    tree.topLevelItem(1)->setText(2, QStringLiteral("3"));
    tree.topLevelItem(4)->setText(3, QStringLiteral("4"));
    settle();
    EXPECT_EQ(style.painted, (std::set<std::pair<int, int>>{{1, 2}, {4, 3}}));

    // A picture of the view has no region: every cell is in it.
    style.painted.clear();
    const QImage picture = tree.grab().toImage();
    EXPECT_EQ(style.painted.size(), 6u * 4u);
}

TEST(CTableView, HiddenTableLetsGoOfItsModelAndComesBackAtTheSameRow)
{
    auto model = numberedModel(1000);
    CTableView view(nullptr);
    view.resize(300, 300);
    view.setModel(model.get());
    view.show();
    settle();
    view.scrollTo(model->index(500, 0), QAbstractItemView::PositionAtTop);
    settle();
    ASSERT_EQ(view.indexAt(QPoint(0, 0)).row(), 500);

    view.hide();
    EXPECT_NE(view.model(), model.get());
    view.show();
    settle();
    EXPECT_EQ(view.model(), model.get());
    EXPECT_EQ(view.indexAt(QPoint(0, 0)).row(), 500);
}

TEST(CTableView, NewModelTakesTheCurrentSort)
{
    QStandardItemModel first(0, 1);
    QStandardItemModel second(0, 1);
    for (const char* text : {"b", "c", "a"}) {
        first.appendRow(new QStandardItem(QString::fromLatin1(text)));
        second.appendRow(new QStandardItem(QString::fromLatin1(text)));
    }
    CTableView view(nullptr);
    view.setModel(&first);
    view.setSortingEnabled(true);
    view.sortByColumn(0, Qt::DescendingOrder);
    view.setModel(&second);
    EXPECT_EQ(second.item(0)->text(), QStringLiteral("c"));
    EXPECT_EQ(second.item(2)->text(), QStringLiteral("a"));
    EXPECT_TRUE(view.isSortingEnabled());
}

TEST(CTableView, HideShowCyclesLeaveNoObjectsBehind)
{
    auto model = numberedModel(50);
    CTableView view(nullptr);
    view.setModel(model.get());
    view.show();
    settle();
    const auto children = view.children().size();
    for (int i = 0; i < 100; ++i) {
        view.hide();
        view.show();
    }
    settle();
    EXPECT_EQ(view.children().size(), children);
    // A new model replaces the selection model too, without leaving the old one.
    auto other = numberedModel(5);
    view.setModel(other.get());
    settle();
    EXPECT_EQ(view.children().size(), children);
    EXPECT_EQ(view.selectionModel()->model(), other.get());
}

TEST(CTableView, ModelDeletedWhileHiddenIsNotAttachedAgain)
{
    auto model = numberedModel(20);
    CTableView view(nullptr);
    view.setModel(model.get());
    view.show();
    settle();
    view.hide();
    model.reset();
    view.show();
    settle();
    EXPECT_EQ(view.model(), nullptr);
}

// A cell whose text its column cuts shows the whole text, without the
// row's padding, as its tool tip; a cell with room shows none, and a cell
// the row gives a tool tip of its own shows that one.
TEST(CTreeWidget, ACutCellShowsItsWholeTextAsItsToolTip)
{
    const QString name = QStringLiteral("Exhaust Gas Sensor Monitor Bank 1 - Sensor 2");
    CTreeWidget tree(nullptr);
    tree.setColumnCount(2);
    tree.header()->setStretchLastSection(false);
    CTreeWidgetItem* row = createHeaderItem({name, QStringLiteral("1.2 V")}, &tree);
    CTreeWidgetItem* own = createHeaderItem({name, QStringLiteral("0.4 V")}, &tree);
    own->setToolTip(0, QStringLiteral("its own"));
    tree.header()->resizeSection(0, 90);
    tree.resize(400, 200);
    tree.show();
    QCoreApplication::processEvents();

    const QModelIndex cut = tree.model()->index(0, 0);
    EXPECT_TRUE(tree.cutsText(cut));
    EXPECT_EQ(test::showItemToolTip(&tree, cut).text, name);
    EXPECT_EQ(test::showItemToolTip(&tree, tree.model()->index(1, 0)).text, QStringLiteral("its own"));
    EXPECT_FALSE(tree.cutsText(tree.model()->index(0, 1)));
    EXPECT_FALSE(test::showItemToolTip(&tree, tree.model()->index(0, 1)).shown);

    // Wide enough for the whole name (beside the room of the rows' branch
    // marks): no cut, no tip.
    tree.header()->resizeSection(0,
                                 tree.indentation() + QFontMetrics(tree.font()).horizontalAdvance(row->text(0)) + 20);
    QCoreApplication::processEvents();
    EXPECT_FALSE(tree.cutsText(cut));
    EXPECT_FALSE(test::showItemToolTip(&tree, cut).shown);
}

// A column sized to its contents fits its rows as in Qt's tree until the
// model gives the column's contents width; then it takes that width (or the
// label's, when wider) the next time the columns are fitted.
TEST(CTreeView, AColumnSizedToItsContentsTakesTheWidthTheModelGives)
{
    auto model = numberedModel(50);
    CTreeView tree(nullptr);
    QTreeView plain(nullptr);
    for (QTreeView* view : {static_cast<QTreeView*>(&tree), &plain}) {
        view->setHeader(new HeaderView(view));
        view->setModel(model.get());
        view->header()->setStretchLastSection(false);
        view->header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
        view->resize(400, 300);
        view->show();
    }
    settle();
    const int fitted = tree.columnWidth(0);
    EXPECT_EQ(fitted, plain.columnWidth(0));

    for (const int width : {fitted + 90, 1}) {
        model->setHeaderData(0, Qt::Horizontal, width, CTreeView::ContentsWidthRole);
        EXPECT_EQ(tree.sizeHintForColumn(0), width);
        model->item(0, 0)->setText(QStringLiteral("0"));
        settle();
        EXPECT_EQ(tree.columnWidth(0), std::max(width, tree.header()->sectionSizeHint(0))) << width;
    }
}

// Rows whose texts change all at once, each time one change of every row's
// data; each row is as high as the model says.
class ChangingRows : public QAbstractTableModel {
public:
    int rowCount(const QModelIndex& parent = QModelIndex()) const override { return parent.isValid() ? 0 : 1000; }
    int columnCount(const QModelIndex& parent = QModelIndex()) const override { return parent.isValid() ? 0 : 2; }
    QVariant data(const QModelIndex& index, int role) const override
    {
        if (role == Qt::DisplayRole)
            return QStringLiteral("%1.%2").arg(generation).arg(index.row());
        if (role == Qt::SizeHintRole)
            return QSize(60, height);
        return {};
    }
    void changeEveryRow(int rowHeight)
    {
        ++generation;
        height = rowHeight;
        emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
    }

    int generation = 0;
    int height = 20;
};

// A change of every row of a long table repaints the rows in view, and the
// row height follows the first row's even while it is out of view.
TEST(CTreeView, AChangeOfEveryRowRepaintsTheRowsInViewAndTheRowsTakeTheFirstRowsHeight)
{
    ChangingRows model;
    CTreeView tree(nullptr);
    NotingStyle style;
    tree.setStyle(&style);
    tree.setUniformRowHeights(true);
    tree.setRootIsDecorated(false);
    tree.setModel(&model);
    tree.resize(300, 300);
    tree.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&tree));
    tree.scrollTo(model.index(500, 0), QAbstractItemView::PositionAtTop);
    settle();
    const auto cellsInView = [&] {
        std::set<std::pair<int, int>> cells;
        for (int row = tree.indexAt(QPoint(0, 0)).row(); row < model.rowCount(); ++row) {
            if (!tree.viewport()->rect().intersects(tree.visualRect(model.index(row, 0))))
                break;
            cells.insert({row, 0});
            cells.insert({row, 1});
        }
        return cells;
    };
    ASSERT_EQ(tree.indexAt(QPoint(0, 0)).row(), 500);

    for (const int height : {20, 32}) {
        style.painted.clear();
        model.changeEveryRow(height);
        settle();
        EXPECT_EQ(tree.visualRect(model.index(500, 0)).height(), height);
        EXPECT_EQ(style.painted, cellsInView()) << height;
    }
}

TEST(StatusLabel, ResetColorGivesTheDefaultBackgroundNotTheLastColour)
{
    StatusLabel status(nullptr);
    auto* box = status.findChild<QLabel*>(QStringLiteral("colorBox"));
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->size(), QSize(15, 10));
    EXPECT_TRUE(box->isHidden());
    const QPalette::ColorRole role = box->backgroundRole();
    status.setColor(QColor(46, 158, 68));
    for (const auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        EXPECT_EQ(box->palette().color(group, role), QColor(46, 158, 68));
    status.resetColor();
    EXPECT_EQ(box->palette().color(role), QPalette().color(role));
    status.setColorVisible(true);
    EXPECT_FALSE(box->isHidden());
}

TEST(StatusLabel, ShowsOutsideTextAsPlainText)
{
    StatusLabel status(nullptr);
    status.setText(QStringLiteral("<img src=x>ELM327"));
    EXPECT_EQ(status.findChild<QLabel*>(QStringLiteral("text"))->textFormat(), Qt::PlainText);
}

// The adapter's identity and the protocol arrive on connecting: a long value
// asks for no more room at least (the window keeps the user's size), and is
// cut with an ellipsis, whole in its tool tip, when the room is short.
TEST(StatusLabel, ALongValueNeitherWidensTheWindowNorIsLost)
{
    StatusLabel status(nullptr);
    status.setTitle(QStringLiteral("Protocol:"));
    status.setText(QStringLiteral("NA"));
    const int least = status.minimumSizeHint().width();
    const QString protocol = QStringLiteral("ISO 15765-4 CAN (11 bit ID, 500 kbaud)");
    status.setText(protocol);
    EXPECT_LE(status.minimumSizeHint().width(), least);
    EXPECT_GT(status.sizeHint().width(), least);

    status.resize(status.minimumSizeHint());
    status.show();
    QCoreApplication::processEvents();
    auto* text = status.findChild<ElidingLabel*>(QStringLiteral("text"));
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->text(), protocol);
    EXPECT_NE(text->shownText(), protocol);
    EXPECT_TRUE(text->shownText().endsWith(QChar(0x2026)));
    EXPECT_EQ(test::showToolTip(text).text, protocol);

    status.resize(status.sizeHint());
    QCoreApplication::processEvents();
    EXPECT_EQ(text->shownText(), protocol);
    EXPECT_TRUE(text->toolTip().isEmpty());
}

// A value cut to its field is whole in the tool tip a hover brings up: read
// as it was typed (never as markup), and wrapped within the screen however
// long it is, with spaces or without.
TEST(ElidingWidgets, TheToolTipShowsTheWholeValueWithinTheScreen)
{
    const QString values[] = {
        QString(256, QLatin1Char('P')),
        QStringLiteral("Family estate with a roof box and a bike rack, ").repeated(5).trimmed(),
        QStringLiteral("<b>B&amp;R</b>  <i>1</i>"),
        QStringLiteral("e\u0301").repeated(200),
    };
    ElidingLabel label(nullptr);
    ElidingComboBox combo(nullptr);
    label.resize(60, label.sizeHint().height());
    combo.resize(90, combo.sizeHint().height());
    label.show();
    combo.show();
    for (const QString& value : values) {
        SCOPED_TRACE(value.left(40).toStdString());
        label.setFullText(value);
        combo.clear();
        combo.addItem(value);
        QCoreApplication::processEvents();
        for (QWidget* widget : std::initializer_list<QWidget*>{&label, &combo}) {
            SCOPED_TRACE(widget->metaObject()->className());
            const test::ShownToolTip tip = test::showToolTip(widget);
            EXPECT_EQ(tip.text, value);
            EXPECT_TRUE(tip.withinScreen()) << tip.geometry.width() << " px wide at x " << tip.geometry.x()
                                            << ", the screen " << tip.screen.width();
        }
    }
}

// The rows of a picture that carry text: rows holding a pixel far from
// the picture's background (its most common colour), the frame's outer two
// pixels left out; each band of such rows that touch is one line of text.
struct InkRows {
    explicit InkRows(const QImage& picture)
    {
        const QImage image = picture.convertToFormat(QImage::Format_RGB32);
        std::map<QRgb, int> counts;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                ++counts[image.pixel(x, y)];
        const QRgb background =
            std::max_element(counts.begin(), counts.end(), [](auto& a, auto& b) { return a.second < b.second; })->first;
        const auto far = [&](QRgb pixel) { return std::abs(qGray(pixel) - qGray(background)) > 80; };
        bool inBand = false;
        for (int y = 2; y < image.height() - 2; ++y) {
            bool ink = false;
            for (int x = 2; x < image.width() - 2 && !ink; ++x)
                ink = far(image.pixel(x, y));
            if (ink && !inBand)
                ++bands;
            if (ink)
                last = y;
            inBand = ink;
        }
        height = image.height();
    }
    int bands = 0;
    int last = -1;
    int height = 0;
};

// Every tool tip fits its screen, whatever the shape of its value: a value
// of 128 one-character lines is cut after the lines that fit, whole lines
// and an ellipsis drawn within the screen; a sentence (a failed read's
// status in Polish, the longest) is drawn on one line; a long text without
// line breaks wraps at a reading width, no wider than the screen.
TEST(ElidingWidgets, AToolTipFitsTheScreenWhateverTheShapeOfItsValue)
{
    QStringList lines;
    for (int i = 0; i < 128; ++i)
        lines << QString(QChar(u'A' + i % 26));
    ElidingLabel label(nullptr);
    label.resize(40, label.sizeHint().height());
    label.show();

    label.setFullText(lines.join(QLatin1Char('\n')));
    QCoreApplication::processEvents();
    test::ShownToolTip tip = test::showToolTip(&label);
    ASSERT_TRUE(tip.shown);
    EXPECT_TRUE(tip.withinScreen()) << tip.geometry.height() << " px tall at y " << tip.geometry.y() << ", the screen "
                                    << tip.screen.height();
    const QStringList shown = tip.text.split(QLatin1Char('\n'));
    ASSERT_GT(shown.size(), 2);
    EXPECT_LT(shown.size(), 128);
    EXPECT_EQ(shown.mid(0, shown.size() - 1), lines.mid(0, shown.size() - 1));
    EXPECT_EQ(shown.back(), lines[shown.size() - 1] + QChar(0x2026));
    // As drawn: a band of ink for each line shown, the last within the
    // tip's padding, not cut by its bottom edge.
    InkRows rows(tip.picture);
    EXPECT_EQ(rows.bands, shown.size());
    EXPECT_LT(rows.last, rows.height - 4);

    {
        test::LanguageGuard polish(19);
        const QString sentence = torvane::tr(TXT_Request_timeout_or_failure);
        // Shown over the tall tip still up (the pointer moved on to another
        // cut text): fitted to its own text.
        QToolTip::showText(label.mapToGlobal(QPoint(1, 1)), plainToolTip(lines.join(QLatin1Char('\n'))), &label);
        label.setFullText(sentence);
        QCoreApplication::processEvents();
        tip = test::showToolTip(&label);
        EXPECT_EQ(tip.text, sentence);
        EXPECT_EQ(InkRows(tip.picture).bands, 1) << tip.geometry.width() << "x" << tip.geometry.height();
        EXPECT_GE(tip.geometry.width(), label.fontMetrics().horizontalAdvance(sentence));
    }

    const QString paragraph = QStringLiteral("Family estate with a roof box and a bike rack, ").repeated(12).trimmed();
    label.setFullText(paragraph);
    QCoreApplication::processEvents();
    tip = test::showToolTip(&label);
    EXPECT_EQ(tip.text, paragraph);
    EXPECT_TRUE(tip.withinScreen());
    EXPECT_LE(tip.geometry.width(), label.fontMetrics().averageCharWidth() * 80 + 40);
    EXPECT_GT(InkRows(tip.picture).bands, 3);
}

// A value with line breaks (a plate from a settings file) is shown on one
// line, each break a space: the label is as high as one with that line, and
// what it draws is what that one draws; cut, its tool tip keeps the breaks.
// The combo box draws its entry so too.
TEST(ElidingWidgets, AValueWithLineBreaksIsShownOnOneLine)
{
    const QString broken = QStringLiteral("AB\n12\r\n34");
    const QString line = QStringLiteral("AB 12 34");
    for (const bool selectable : {false, true}) {
        SCOPED_TRACE(selectable ? "selectable" : "plain");
        ElidingLabel label(nullptr);
        ElidingLabel oneLine(nullptr);
        for (ElidingLabel* each : {&label, &oneLine}) {
            if (selectable)
                each->setTextInteractionFlags(Qt::TextSelectableByMouse);
        }
        label.setFullText(broken);
        oneLine.setFullText(line);
        EXPECT_EQ(label.sizeHint(), oneLine.sizeHint());
        EXPECT_EQ(label.minimumSizeHint(), oneLine.minimumSizeHint());
        label.resize(oneLine.sizeHint());
        oneLine.resize(oneLine.sizeHint());
        EXPECT_EQ(label.shownText(), line);
        EXPECT_EQ(label.grab().toImage(), oneLine.grab().toImage());
        EXPECT_TRUE(label.toolTip().isEmpty());

        label.resize(oneLine.minimumSizeHint());
        label.show();
        QCoreApplication::processEvents();
        EXPECT_TRUE(label.shownText().startsWith(QStringLiteral("A")));
        EXPECT_TRUE(label.shownText().endsWith(QChar(0x2026)));
        EXPECT_EQ(test::showToolTip(&label).text.split(QLatin1Char('\n')),
                  QStringList({QStringLiteral("AB"), QStringLiteral("12"), QStringLiteral("34")}));
    }

    ElidingComboBox combo(nullptr);
    ElidingComboBox oneLine(nullptr);
    combo.addItem(broken);
    oneLine.addItem(line);
    for (ElidingComboBox* each : {&combo, &oneLine})
        each->resize(oneLine.sizeHint().width() + 40, oneLine.sizeHint().height());
    EXPECT_EQ(combo.shownText(), line);
    EXPECT_EQ(combo.grab().toImage(), oneLine.grab().toImage());
}

class SummaryWidgetTest : public ::testing::Test {
protected:
    QLabel* label(const char* name) { return card.findChild<QLabel*>(QString::fromLatin1(name)); }
    bool rowsHidden()
    {
        return label("firstRowLabel")->isHidden() && label("firstRowValue")->isHidden() &&
               label("secondRowLabel")->isHidden() && label("secondRowValue")->isHidden();
    }

    SummaryWidget card{nullptr};
};

TEST_F(SummaryWidgetTest, NewCardShowsItsRowsAndHidesTheMessage)
{
    EXPECT_EQ(card.property("class").toString(), QStringLiteral("SummaryWidget"));
    EXPECT_TRUE(label("message")->isHidden());
    EXPECT_FALSE(label("firstRowLabel")->isHidden());
    EXPECT_FALSE(label("secondRowValue")->isHidden());
    card.setTitle(QStringLiteral("Vehicle"));
    EXPECT_EQ(label("title")->text(), QStringLiteral("VEHICLE"));
}

TEST_F(SummaryWidgetTest, MessageOfOneTwoOrOtherLines)
{
    struct Case {
        QStringList lines;
        QString text;
    };
    const Case cases[] = {
        {{QStringLiteral("One")}, QStringLiteral("One")},
        {{QStringLiteral("One"), QStringLiteral("%1 two")}, QStringLiteral("One\n%1 two")},
        {{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}, QString()},
        {{}, QString()},
    };
    for (const Case& c : cases) {
        card.setFirstRow(QStringLiteral("VIN:"), QStringLiteral("X"));
        card.setMessage(c.lines);
        EXPECT_EQ(label("message")->text(), c.text) << c.lines.join('|').toStdString();
        EXPECT_FALSE(label("message")->isHidden());
        EXPECT_TRUE(rowsHidden());
    }
}

TEST_F(SummaryWidgetTest, RowHidesTheMessageAndLeavesTheOtherRow)
{
    card.setMessage({QStringLiteral("One")});
    card.setSecondRow(QStringLiteral("Protocol:"), QStringLiteral("CAN"));
    EXPECT_TRUE(label("message")->isHidden());
    EXPECT_FALSE(label("secondRowValue")->isHidden());
    EXPECT_TRUE(label("firstRowValue")->isHidden());
    EXPECT_EQ(label("secondRowValue")->text(), QStringLiteral("CAN"));
}

TEST_F(SummaryWidgetTest, OutsideTextIsPlainText)
{
    for (const char* name : {"message", "firstRowValue", "secondRowValue"})
        EXPECT_EQ(label(name)->textFormat(), Qt::PlainText) << name;
}

TEST_F(SummaryWidgetTest, BusyPlaysTheAnimationAndThenShowsTheIconAgain)
{
    QPixmap icon(16, 16);
    icon.fill(Qt::red);
    card.setIcon(icon);
    card.setBusy(true);
    QMovie* movie = label("icon")->movie();
    ASSERT_NE(movie, nullptr);
    EXPECT_EQ(movie->fileName(), QStringLiteral(":/image/rotation.gif"));
    EXPECT_EQ(movie->state(), QMovie::Running);
    card.setBusy(false);
    EXPECT_EQ(label("icon")->movie(), nullptr);
    EXPECT_EQ(movie->state(), QMovie::NotRunning);
    EXPECT_EQ(label("icon")->pixmap().toImage(), icon.toImage());
}

TEST(TextButton, ClicksOnRelease)
{
    TextButton button(nullptr);
    EXPECT_EQ(button.property("class").toString(), QStringLiteral("TextButton"));
    button.setText(QStringLiteral("Forgot password?"));
    button.show();
    QSignalSpy clicked(&button, &TextButton::clicked);
    QTest::mousePress(&button, Qt::LeftButton);
    EXPECT_EQ(clicked.count(), 0);
    QTest::mouseRelease(&button, Qt::LeftButton);
    EXPECT_EQ(clicked.count(), 1);
}

TEST(HoverImage, ClicksOnPress)
{
    HoverImage image(QStringLiteral(":/image/remove.png"), QStringLiteral(":/image/remove_hover.png"), nullptr);
    image.show();
    QSignalSpy clicked(&image, &HoverImage::clicked);
    QTest::mousePress(&image, Qt::LeftButton);
    EXPECT_EQ(clicked.count(), 1);
    QTest::mouseRelease(&image, Qt::LeftButton);
    EXPECT_EQ(clicked.count(), 1);
    EXPECT_EQ(image.alignment(), Qt::AlignCenter);
}

TEST(Buttons, WebLoginButtonWithoutLogoSizesLikeAStandardButton)
{
    const QString text = QStringLiteral("Continue with Google");
    std::unique_ptr<QPushButton> plain(createButton(text, nullptr));
    EXPECT_EQ(plain->minimumHeight(), 26);
    EXPECT_EQ(plain->font(), buttonFont());
    WebLoginButton button(text, nullptr);
    EXPECT_EQ(button.sizeHint(), plain->sizeHint());
    EXPECT_EQ(button.minimumHeight(), 26);

    QPixmap logo(20, 60);
    logo.fill(Qt::blue);
    button.setLogo(logo);
    EXPECT_EQ(button.sizeHint().width(), plain->sizeHint().width() + 20);
    EXPECT_EQ(button.sizeHint().height(), std::max(plain->sizeHint().height(), 60));
}

TEST(OxygenSensorLegend, TitledPictureThatKeepsItsAspectRatio)
{
    QCoreApplication::setApplicationName(QStringLiteral("OBD Torvane"));
    OxygenSensorLegendWidget legend(nullptr);
    EXPECT_EQ(legend.windowTitle(), QStringLiteral("OBD Torvane - ") + torvane::tr(TXT_Oxygen_Sensor_Legend));
    EXPECT_FALSE(legend.windowFlags().testFlag(Qt::WindowContextHelpButtonHint));
    EXPECT_FALSE(legend.isModal());
    auto* picture = legend.findChild<QLabel*>();
    const QSize natural = QPixmap(QStringLiteral(":/image/oslegend.png")).size();
    ASSERT_FALSE(natural.isEmpty());
    EXPECT_EQ(picture->size(), natural);
    legend.resize(natural.width() * 2, natural.height());
    legend.show();
    settle();
    EXPECT_EQ(picture->size(), natural.scaled(legend.size(), Qt::KeepAspectRatio));
}

} // namespace
} // namespace torvane
