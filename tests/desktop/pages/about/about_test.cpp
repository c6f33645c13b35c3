// The About dialog: its version line after the set-up turn, its notices and
// credits as plain wrapped text, and Close.
#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QTextLayout>
#include <gtest/gtest.h>

#include "pages/about/aboutview.h"
#include "pages/about/aboutviewmodel.h"
#include "ui/style/fonts.h"
#include "waituntil.h"

namespace torvane {
namespace {

QLabel* versionLabel(QWidget* dialog)
{
    for (QLabel* label : dialog->findChildren<QLabel*>()) {
        if (label->font() == largeBoldFont())
            return label;
    }
    return nullptr;
}

TEST(AboutTest, ShowsTheVersionAfterTheSetUpTurn)
{
    QApplication::setApplicationName(QStringLiteral("OBD Torvane"));
    AboutView view(nullptr, nullptr);
    QLabel* version = versionLabel(&view);
    ASSERT_TRUE(version);
    view.show();
    // Empty until the view model has reported: never a placeholder.
    EXPECT_TRUE(version->text().isEmpty());
    test::settle();
    EXPECT_EQ(version->text(), "Version 5.4.0");
    EXPECT_EQ(view.windowTitle(), "About OBD Torvane");
    EXPECT_TRUE(view.isModal());
    // The copyright line says what the LICENSE file says.
    QStringList texts;
    for (QLabel* label : view.findChildren<QLabel*>())
        texts << label->text();
    EXPECT_TRUE(texts.contains("Copyright (c) 2026 OBD Torvane developers. Released under the MIT License."))
        << texts.join('|').toStdString();
}

TEST(AboutTest, NoticesAndCreditsArePlainWrappedLines)
{
    AboutView view(nullptr, nullptr);
    auto* credits = view.findChild<QGroupBox*>();
    ASSERT_TRUE(credits);
    EXPECT_EQ(credits->title(), "3rd Party Licenses and Credits");
    const QList<QLabel*> lines = credits->findChildren<QLabel*>();
    ASSERT_EQ(lines.size(), 4);
    QString all;
    for (QLabel* line : lines) {
        EXPECT_EQ(line->textFormat(), Qt::PlainText);
        EXPECT_TRUE(line->wordWrap());
        EXPECT_FALSE(line->text().contains(QLatin1Char('\n')));
        all += line->text() + QLatin1Char('\n');
    }
    // Word joiners hold the addresses together; they are not drawn.
    all.remove(QChar(0x2060));
    // What the build ships, each with its licence.
    for (const char* credit : {"Qt ", "LGPL-3.0", "https://www.qt.io/licensing/", "Roboto", "Apache-2.0", "MIT License",
                               "data/dtc", "tools/artwork"})
        EXPECT_TRUE(all.contains(QLatin1String(credit))) << credit;
    EXPECT_TRUE(all.contains(QLatin1String(qVersion())));
}

// Wrapped at any width the dialog can have, an address stays on one line:
// broken at a slash or a dot it reads as two.
TEST(AboutTest, AnAddressIsNeverBrokenAcrossLines)
{
    AboutView view(nullptr, nullptr);
    view.show();
    test::settle();
    // "https:" and on to the next blank, word joiners or not.
    const QRegularExpression address(QStringLiteral("h\\x{2060}?t\\x{2060}?t\\x{2060}?p\\x{2060}?s\\x{2060}?:[^ ]*"));
    int addresses = 0;
    for (QLabel* line : view.findChild<QGroupBox*>()->findChildren<QLabel*>()) {
        const QString text = line->text();
        const QRegularExpressionMatch match = address.match(text);
        if (!match.hasMatch())
            continue;
        ++addresses;
        for (int width = line->minimumWidth(); width <= 2 * line->minimumWidth(); width += 7) {
            QTextLayout layout(text, line->font());
            QTextOption option;
            option.setWrapMode(QTextOption::WordWrap);
            layout.setTextOption(option);
            layout.beginLayout();
            for (QTextLine row = layout.createLine(); row.isValid(); row = layout.createLine())
                row.setLineWidth(width);
            layout.endLayout();
            const QTextLine first = layout.lineForTextPosition(static_cast<int>(match.capturedStart()));
            const QTextLine last = layout.lineForTextPosition(static_cast<int>(match.capturedEnd()) - 1);
            EXPECT_EQ(first.lineNumber(), last.lineNumber())
                << match.captured().remove(QChar(0x2060)).toStdString() << " at " << width << " px";
        }
    }
    EXPECT_EQ(addresses, 2);
}

TEST(AboutTest, CloseDismissesTheDialog)
{
    AboutView view(nullptr, nullptr);
    int finished = -1;
    QObject::connect(&view, &QDialog::finished, [&](int result) { finished = result; });
    view.show();
    test::settle();
    auto* close = view.findChild<QPushButton*>();
    ASSERT_TRUE(close);
    EXPECT_EQ(close->text(), "Close");
    close->click();
    EXPECT_EQ(finished, 0);
    EXPECT_FALSE(view.isVisible());
}

TEST(AboutViewModelTest, RefreshReportsTheVersion)
{
    AboutViewModel model("5.4.0", nullptr);
    QString reported;
    QObject::connect(&model, &AboutViewModel::stateChanged, [&](const QString& version) { reported = version; });
    model.refresh();
    EXPECT_EQ(reported, "5.4.0");
}

} // namespace
} // namespace torvane
