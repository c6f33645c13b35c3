// Dialog base, dialog header, fonts and panels.
#include <QApplication>
#include <QLabel>
#include <QLayout>
#include <QPointer>
#include <QPushButton>
#include <gtest/gtest.h>

#include "ui/style/fonts.h"
#include "ui/style/statuscolors.h"
#include "ui/widgets/dialog.h"
#include "ui/widgets/panel.h"
#include "ui/widgets/viewheader.h"
#include "waituntil.h"

namespace torvane {
namespace {

using test::settle;

// The pointer belongs to the dialog and is valid just as long as the dialog is.
ViewHeader* headerOf(Dialog& dialog)
{
    return dialog.findChild<ViewHeader*>();
}

TEST(Dialog, IsModalTitledClosableAndHasAFixedHeader)
{
    // The title is expected to be the application's name, so the name is set before the dialog is
    // made.
    QApplication::setApplicationName(QStringLiteral("OBD Torvane"));
    Dialog dialog(nullptr, true);
    EXPECT_TRUE(dialog.isModal());
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("OBD Torvane"));
    const Qt::WindowFlags flags = dialog.windowFlags();
    EXPECT_FALSE(flags.testFlag(Qt::WindowContextHelpButtonHint));
    EXPECT_TRUE(flags.testFlag(Qt::CustomizeWindowHint));
    EXPECT_TRUE(flags.testFlag(Qt::WindowCloseButtonHint));
    // An equal minimum and maximum height keep the layout from stretching or squeezing the header.
    EXPECT_EQ(headerOf(dialog)->minimumHeight(), 70);
    EXPECT_EQ(headerOf(dialog)->maximumHeight(), 70);
}

TEST(Dialog, DismissEndsWithResultZero)
{
    Dialog dialog(nullptr, true);
    // A new dialog's result is 0 already. Starting from 5 shows that dismiss() sets the 0, which
    // is QDialog::Rejected.
    dialog.setResult(5);
    dialog.show();
    dialog.dismiss();
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.result(), 0);
}

// The header keeps one pixel free at the bottom for the line: the margin is 1 with it and 0
// without it. The title is given in mixed case and must come out in capitals.
TEST(Dialog, HeaderBottomMarginFollowsTheBottomLine)
{
    for (const bool bottomLine : {true, false}) {
        Dialog dialog(nullptr, bottomLine);
        dialog.setHeader(QPixmap(), QStringLiteral("Connection status"));
        dialog.show();
        settle();
        ViewHeader* header = headerOf(dialog);
        ASSERT_NE(header->layout(), nullptr);
        const QMargins margins = header->layout()->contentsMargins();
        EXPECT_EQ(margins, QMargins(15, 1, 15, bottomLine ? 1 : 0)) << bottomLine;
        EXPECT_EQ(header->findChild<QLabel*>(QStringLiteral("title"))->text(), QStringLiteral("CONNECTION STATUS"));
    }
}

TEST(Dialog, SecondContentWidgetDeletesTheFirst)
{
    Dialog dialog(nullptr, true);
    // A QPointer turns null when its object is deleted. No event loop turns before the check, so
    // the first widget has to be deleted during the second setContentWidget() and not by a
    // deferred delete.
    QPointer<QWidget> first = new QPushButton(QStringLiteral("first"));
    dialog.setContentWidget(first);
    auto* second = new QPushButton(QStringLiteral("second"));
    dialog.setContentWidget(second);
    EXPECT_TRUE(first.isNull());
    EXPECT_EQ(second->parentWidget(), &dialog);
    // The new widget takes the place at index 1 and is not appended behind a leftover of the old
    // one.
    EXPECT_EQ(dialog.layout()->indexOf(second), 1);
}

TEST(HeaderBackground, GradientSpansTheHeightWithTheLineOnTheLastRow)
{
    // Two heights show that the gradient is scaled to the header: both must start and end on the
    // same colours. The tolerance of 2 per channel leaves room for rounding in the painting.
    for (const int height : {70, 35}) {
        const QImage withLine = ViewHeader::paintBackground(QSize(200, height), true).toImage();
        const QImage without = ViewHeader::paintBackground(QSize(200, height), false).toImage();
        EXPECT_EQ(withLine.size(), QSize(200, height));
        const QColor first = withLine.pixel(10, 0);
        EXPECT_NEAR(first.red(), 23, 2);
        EXPECT_NEAR(first.green(), 46, 2);
        EXPECT_NEAR(first.blue(), 105, 2);
        // The line is compared exactly, at x = 10 and at the last column, so it has to be solid
        // black and reach the right edge.
        EXPECT_EQ(QColor(withLine.pixel(10, height - 1)), QColor(Qt::black));
        EXPECT_EQ(QColor(withLine.pixel(199, height - 1)), QColor(Qt::black));
        // The end colour is read from the picture without a line, because the line covers that row
        // in the other. It is the lightest part of the gradient and so the worst case for white
        // text: white on (59, 108, 180) has a contrast of about 5.3.
        const QColor last = without.pixel(10, height - 1);
        EXPECT_NEAR(last.red(), 59, 2);
        EXPECT_NEAR(last.green(), 108, 2);
        EXPECT_NEAR(last.blue(), 180, 2);
        // White titles read at 4.5:1 or more down to the lower edge.
        EXPECT_GE(contrastRatio(Qt::white, last), 4.5);
    }
    // A header without width gives a null pixmap, so callers may ask before the layout has given
    // it a size.
    EXPECT_TRUE(ViewHeader::paintBackground(QSize(0, 70), true).isNull());
}

TEST(Fonts, AreTheDefaultsAdjustedOnce)
{
    // The sizes are relative to what fresh widgets get from the platform. If a label has 10
    // points, the small font has 8, the large one 11 and the large bold one 12. The title does not
    // follow this and stays at 18.
    const QFont label = QLabel().font();
    const QFont button = QPushButton().font();
    EXPECT_EQ(smallFont().pointSize(), label.pointSize() - 2);
    EXPECT_EQ(largeFont().pointSize(), label.pointSize() + 1);
    EXPECT_EQ(largeBoldFont().pointSize(), label.pointSize() + 2);
    EXPECT_EQ(largeBoldFont().weight(), QFont::Bold);
    EXPECT_EQ(buttonFont().pointSize(), button.pointSize() + 1);
    const QFont title = titleFont();
    // family() returns the name that was asked for, while QFontInfo below tells which font was
    // really found. Only the second shows that the substitution works.
    EXPECT_EQ(title.family(), QStringLiteral("Oswald"));
    EXPECT_EQ(title.styleName(), QStringLiteral("Regular"));
    EXPECT_EQ(title.pointSize(), 18);
    // "Oswald" stands for Roboto Condensed.
    EXPECT_EQ(QFontInfo(title).family(), QStringLiteral("Roboto Condensed"));
    EXPECT_EQ(titleFont(), title);
}

TEST(Panel, FillsTheParentsBackgroundRoleWhiteOrNearlyTransparent)
{
    QWidget parent;
    // The parent gets a role other than the default, Window, so that the colours below have to be
    // set for the parent's role and not for a fixed one.
    parent.setBackgroundRole(QPalette::Base);
    QFrame* light = createPanel(&parent, false);
    QFrame* dark = createPanel(&parent, true);
    EXPECT_EQ(light->parentWidget(), &parent);
    EXPECT_TRUE(light->autoFillBackground());
    // Colours set for the active group alone would change when the window loses focus or is
    // disabled, so the three groups are checked. An alpha of 12 out of 255 lets about 95% of the
    // background through.
    for (const auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        EXPECT_EQ(light->palette().color(group, QPalette::Base), QColor(Qt::white));
        EXPECT_EQ(dark->palette().color(group, QPalette::Base), QColor(1, 1, 1, 12));
    }
}

} // namespace
} // namespace torvane
