// The compiled-in resources: style sheet, images and fonts.
#include "ui/style/resources.h"
#include "ui/style/statuscolors.h"

#include <QFile>
#include <QFont>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFrame>
#include <QImageReader>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace torvane {
namespace {

// Checks the images, style sheet and fonts built into the program, from the raw resource up to
// pixels on screen. The first tests decode each listed image, compare the raw sheet with a fixed
// set of rules and colour tokens, and look up the font families. The last one applies the finished
// sheet to sample widgets in a light and a dark window, collects Qt's warnings through a global
// list, and reads colours back from the rendered picture. Adding a rule, a token or an image
// therefore means updating the numbers here as well.
TEST(ProgramResources, EveryImageOpens)
{
    const char* images[] = {"alert.png",
                            "avatar.png",
                            "bluetooth.png",
                            "btn_apple.png",
                            "btn_google.png",
                            "diagnostics.png",
                            "extras.png",
                            "icon-diagnostics.png",
                            "icon-extras.png",
                            "icon-information.png",
                            "icon-monitoring.png",
                            "icon-summary.png",
                            "icon-trouble_codes.png",
                            "icon_64.png",
                            "icon@1x.png",
                            "icon@2x.png",
                            "icon_disabled.png",
                            "icon_not_ready.png",
                            "icon_ready.png",
                            "link.png",
                            "link_break.png",
                            "logo-white.png",
                            "mil_off.png",
                            "mil_on.png",
                            "monitoring.png",
                            "oslegend.png",
                            "questionmark.png",
                            "remove.png",
                            "remove_hover.png",
                            "rotation.gif",
                            "splash.png",
                            "status_attention.png",
                            "status_ok.png",
                            "summary.png",
                            "trouble_codes.png"};
    // Pins the length of the list above, so an entry cannot be dropped from it by accident.
    EXPECT_EQ(std::size(images), 35u);
    for (const char* name : images) {
        // Reading decodes the picture, so a damaged file or a missing image format plugin fails
        // here, not just a missing file.
        QImageReader reader(QStringLiteral(":/image/") + QLatin1String(name));
        const QImage image = reader.read();
        EXPECT_FALSE(image.isNull()) << name << ": " << reader.errorString().toStdString();
    }
    EXPECT_EQ(QImage(QStringLiteral(":/image/icon@1x.png")).size(), QSize(32, 32));
    EXPECT_EQ(QImage(QStringLiteral(":/image/icon@2x.png")).size(), QSize(64, 64));
    // The GIF has to be an animation; a still picture would report a single frame.
    EXPECT_GT(QImageReader(QStringLiteral(":/image/rotation.gif")).imageCount(), 1);
}

TEST(ProgramResources, StyleSheetHasItsRulesAndTokens)
{
    QFile file(QStringLiteral(":/file/torvane.qss"));
    // ASSERT, because each later check needs the text of the sheet.
    ASSERT_TRUE(file.open(QIODevice::ReadOnly | QIODevice::Text));
    const QString sheet = QString::fromUtf8(file.readAll());
    // One opening brace per rule: 17 matches the 17 selectors listed below, so a rule missing from
    // that list is noticed too.
    EXPECT_EQ(sheet.count(QLatin1Char('{')), 17);
    for (const char* selector :
         {"QToolTip", "QToolBar", "QFrame.TableFrame", "QFrame.AutoInfoFrame", "QFrame.AutoInfoAvatarFrame",
          "QFrame.AutoInfoTextualFrame", "QFrame.SummaryWidget", "QFrame.SummaryWidget.Label", "QFrame.TableLabel",
          "QFrame.ButtonBox", "QHeaderView::section", "QTreeView::item", "QLabel.Error", "QLabel.TextButton",
          "QPushButton.Login", "QPushButton.Signup", "QPushButton.WebLogin"}) {
        // The selector is escaped because its dots would otherwise match any character. It must
        // start a line and be followed by " {", so "QFrame.SummaryWidget" is not satisfied by the
        // rule for "QFrame.SummaryWidget.Label".
        const QRegularExpression rule(QStringLiteral("(^|\\n)") + QRegularExpression::escape(QLatin1String(selector)) +
                                      QStringLiteral(" \\{"));
        EXPECT_TRUE(rule.match(sheet).hasMatch()) << selector;
    }
    // The raw sheet still holds the tokens; programStyleSheet() has to replace them all, which the
    // loop below checks for both schemes.
    EXPECT_EQ(sheet.count(QStringLiteral("tvn-info-gray")), 3);
    EXPECT_EQ(sheet.count(QStringLiteral("tvn-button-bg")), 2);
    EXPECT_EQ(sheet.count(QStringLiteral("tvn-grid-line")), 1);
    EXPECT_EQ(sheet.count(QStringLiteral("tvn-link-gray")), 1);
    for (bool dark : {false, true})
        EXPECT_FALSE(programStyleSheet(dark).contains(QStringLiteral("tvn-"))) << dark;
}

TEST(ProgramResources, FontsRegisteredWithOswaldAsRobotoCondensed)
{
    for (const QString& file : applicationFontFiles())
        EXPECT_TRUE(QFile::exists(file)) << file.toStdString();
    EXPECT_TRUE(QFile::exists(QStringLiteral(":/file/Roboto-copyright")));
    const QStringList families = QFontDatabase::families();
    EXPECT_TRUE(families.contains(QStringLiteral("Roboto")));
    EXPECT_TRUE(families.contains(QStringLiteral("Roboto Condensed")));
    // QFontInfo tells which family is really used, so this proves that a request for Oswald ends
    // at Roboto Condensed.
    EXPECT_EQ(QFontInfo(QFont(QStringLiteral("Oswald"))).family(), QStringLiteral("Roboto Condensed"));
    EXPECT_EQ(QFontInfo(QFont(QStringLiteral("Roboto"))).family(), QStringLiteral("Roboto"));
}

// Global because a Qt message handler is a plain function pointer and cannot capture a local list.
QStringList g_warnings;

void collectWarnings(QtMsgType type, const QMessageLogContext&, const QString& message)
{
    // Keeps warnings and anything more severe; debug and info messages are no sign of a bad sheet.
    if (type != QtDebugMsg && type != QtInfoMsg)
        g_warnings.append(message);
}

// The sheet with its colour tokens replaced parses, and its class rules reach
// the widgets whose "class" property names them, in both colour schemes.
TEST(ProgramResources, StyleSheetStylesClassedWidgets)
{
    for (bool dark : {false, true}) {
        const QString text = programStyleSheet(dark);

        // The layout makes the added widgets children of this window, which deletes them at the
        // end of each round.
        QWidget window;
        window.setAutoFillBackground(true);
        window.setPalette(QPalette(dark ? QColor(0x30, 0x30, 0x30) : QColor(0xf0, 0xf0, 0xf0)));
        auto* layout = new QVBoxLayout(&window);
        // Sets the "class" property before the sheet is applied, since Qt does not restyle a
        // widget by itself when a property changes later.
        auto add = [&](QWidget* widget, const char* cls) {
            widget->setProperty("class", QString::fromLatin1(cls));
            layout->addWidget(widget);
            return widget;
        };
        QWidget* signup = add(new QPushButton(QStringLiteral("Sign up")), "Signup");
        QWidget* login = add(new QPushButton(QStringLiteral("Log in")), "Login");
        add(new QPushButton(QStringLiteral("Continue with Google")), "WebLogin");
        add(new QLabel(QStringLiteral("Enter valid email address")), "Error");
        add(new QLabel(QStringLiteral("Forgot password?")), "TextButton");
        auto* tableLabel = new QLabel(QStringLiteral("Trouble Codes"));
        add(tableLabel, "TableLabel");
        auto* summary = new QFrame;
        // An empty frame has no height of its own, and the colour check needs pixels to sample.
        summary->setMinimumHeight(30);
        add(summary, "SummaryWidget");
        auto* buttonBox = new QFrame;
        buttonBox->setMinimumHeight(30);
        add(buttonBox, "ButtonBox");

        // The list outlives a round, so the light scheme's messages must not count against the
        // dark one.
        g_warnings.clear();
        // Qt reports a sheet it cannot parse as a warning, not as an error value. The handler
        // covers both the setting of the sheet and the drawing, and is put back before any check
        // runs.
        const QtMessageHandler previous = qInstallMessageHandler(collectWarnings);
        window.setStyleSheet(text);
        window.resize(320, 360);
        // grab() lays out and paints the window without showing it.
        const QImage image = window.grab().toImage();
        qInstallMessageHandler(previous);
        EXPECT_TRUE(g_warnings.isEmpty()) << g_warnings.join(QLatin1Char('\n')).toStdString();

        // Samples dx pixels in from the widget's left edge at half its height. Geometry is
        // relative to the window, so it serves as image coordinates as long as the device pixel
        // ratio is 1.
        const auto colourAt = [&](QWidget* widget, int dx) {
            const QRect r = widget->geometry();
            return image.pixelColor(r.left() + dx, r.center().y()).name();
        };
        EXPECT_EQ(colourAt(signup, 4), QStringLiteral("#ff6600"));
        // An offset of 1 lands on the button's border, the offset of 5 below on its fill.
        EXPECT_EQ(colourAt(login, 1), QStringLiteral("#ff6600")) << "border";
        EXPECT_EQ(colourAt(login, 5), dark ? QColor("dimgray").name() : QStringLiteral("#ffffff"));
        EXPECT_EQ(colourAt(tableLabel, 2), QStringLiteral("#3b6cb4"));
        EXPECT_GE(contrastRatio(Qt::white, QColor(QStringLiteral("#3b6cb4"))), 4.5);
        EXPECT_EQ(colourAt(summary, 10), dark ? QColor("dimgray").name() : QStringLiteral("#666666"));
        // White text on the summary cards reads at 4.5:1 or more.
        EXPECT_GE(contrastRatio(Qt::white,
                                image.pixelColor(summary->geometry().left() + 10, summary->geometry().center().y())),
                  4.5);
        EXPECT_EQ(colourAt(buttonBox, 10).size(), 7);

        // Pictures are saved only when the variable names a folder; an empty value counts as
        // unset.
        if (const QByteArray folder = qgetenv("TORVANE_SCREENSHOT_DIR"); !folder.isEmpty())
            image.save(QString::fromLocal8Bit(folder) +
                       (dark ? QStringLiteral("/qss-dark.png") : QStringLiteral("/qss-light.png")));
    }
}

} // namespace
} // namespace torvane
