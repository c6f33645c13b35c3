// The compiled-in resources: style sheet, images and fonts.
#include "resources/resources.h"

#include <QFile>
#include <QFont>
#include <QFontDatabase>
#include <QFontInfo>
#include <QImageReader>
#include <QRegularExpression>
#include <gtest/gtest.h>

namespace torvane {
namespace {

// Each image is decoded in full, so a file that is present but whose format cannot be read fails
// as well as a missing one. The checks are EXPECTs, so one run names each image that fails.
TEST(Resources, EveryImageOpens)
{
    const char* images[] = {
        "alert.png", "avatar.png", "bluetooth.png", "btn_apple.png", "btn_google.png", "diagnostics.png",
        "extras.png", "icon-diagnostics.png", "icon-extras.png", "icon-information.png", "icon-monitoring.png",
        "icon-summary.png", "icon-trouble_codes.png", "icon_64.png", "icon@1x.png", "icon@2x.png",
        "icon_disabled.png", "icon_not_ready.png", "icon_ready.png", "link.png", "link_break.png", "logo-white.png",
        "mil_off.png", "mil_on.png", "monitoring.png", "oslegend.png", "questionmark.png", "remove.png",
        "remove_hover.png", "rotation.gif", "splash.png", "status_attention.png", "status_ok.png", "summary.png",
        "trouble_codes.png"};
    // This is the length of the list above: adding or dropping a name means changing 35 too.
    EXPECT_EQ(std::size(images), 35u);
    for (const char* name : images) {
        QImageReader reader(QStringLiteral(":/image/") + QLatin1String(name));
        const QImage image = reader.read();
        EXPECT_FALSE(image.isNull()) << name << ": " << reader.errorString().toStdString();
    }
    // size() counts pixels, so the @2x icon must be exactly twice the @1x one: 64 against 32.
    EXPECT_EQ(QImage(QStringLiteral(":/image/icon@1x.png")).size(), QSize(32, 32));
    EXPECT_EQ(QImage(QStringLiteral(":/image/icon@2x.png")).size(), QSize(64, 64));
    // A still picture would pass the loop above; more than one frame shows that the animation is
    // there.
    EXPECT_GT(QImageReader(QStringLiteral(":/image/rotation.gif")).imageCount(), 1);
}

TEST(Resources, StyleSheetHasItsRulesAndTokens)
{
    QFile file(QStringLiteral(":/file/torvane.qss"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly | QIODevice::Text));
    const QString sheet = QString::fromUtf8(file.readAll());
    // One opening brace per rule: 17 matches the 17 selectors below, so a rule added to the sheet
    // without being listed fails here.
    EXPECT_EQ(sheet.count(QLatin1Char('{')), 17);
    for (const char* selector :
         {"QToolTip", "QToolBar", "QFrame.TableFrame", "QFrame.AutoInfoFrame", "QFrame.AutoInfoAvatarFrame",
          "QFrame.AutoInfoTextualFrame", "QFrame.SummaryWidget", "QFrame.SummaryWidget.Label", "QFrame.TableLabel",
          "QFrame.ButtonBox", "QHeaderView::section", "QTreeView::item", "QLabel.Error", "QLabel.TextButton",
          "QPushButton.Login", "QPushButton.Signup", "QPushButton.WebLogin"}) {
        // The selector must start a line and be followed by " {", so "QFrame.SummaryWidget.Label
        // {" cannot pass for "QFrame.SummaryWidget". Escaping keeps the dots literal.
        const QRegularExpression rule(QStringLiteral("(^|\\n)") + QRegularExpression::escape(QLatin1String(selector))
                                      + QStringLiteral(" \\{"));
        EXPECT_TRUE(rule.match(sheet).hasMatch()) << selector;
    }
    EXPECT_EQ(sheet.count(QStringLiteral("tvn-info-gray")), 3);
    EXPECT_EQ(sheet.count(QStringLiteral("tvn-button-bg")), 2);
}

TEST(Resources, FontsRegisteredWithOswaldAsRobotoCondensed)
{
    for (const QString& file : applicationFontFiles())
        EXPECT_TRUE(QFile::exists(file)) << file.toStdString();
    EXPECT_TRUE(QFile::exists(QStringLiteral(":/file/Roboto-copyright")));
    // The fonts must be registered by this point.
    const QStringList families = QFontDatabase::families();
    EXPECT_TRUE(families.contains(QStringLiteral("Roboto")));
    EXPECT_TRUE(families.contains(QStringLiteral("Roboto Condensed")));
    // QFontInfo gives the family actually matched, where QFont::family() would only echo "Oswald"
    // back.
    EXPECT_EQ(QFontInfo(QFont(QStringLiteral("Oswald"))).family(), QStringLiteral("Roboto Condensed"));
    EXPECT_EQ(QFontInfo(QFont(QStringLiteral("Roboto"))).family(), QStringLiteral("Roboto"));
}

} // namespace
} // namespace torvane
