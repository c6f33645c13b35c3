// Standard buttons named from the program's text tables: Qt's own names are
// English whatever language the user chose.
#include <QAbstractButton>
#include <QDialogButtonBox>
#include <QMessageBox>
#include <QPushButton>
#include <gtest/gtest.h>

#include "languageguard.h"
#include "services/text/textids.h"
#include "services/text/textlookup.h"
#include "ui/util/standardbuttons.h"

namespace torvane {
namespace {

// Ties a Qt button to the id of its text in the program's tables and to the English name that must
// not show in another language.
struct Kind {
    QDialogButtonBox::StandardButton button;
    int text;
    const char* english;
};

constexpr Kind kKinds[] = {
    {QDialogButtonBox::Ok, TXT_Ok, "OK"},          {QDialogButtonBox::Cancel, TXT_Cancel, "Cancel"},
    {QDialogButtonBox::Yes, TXT_Yes, "Yes"},       {QDialogButtonBox::No, TXT_No, "No"},
    {QDialogButtonBox::Close, TXT_Close, "Close"}, {QDialogButtonBox::Save, TXT_Save, "Save"},
};

// Names each kind in both a message box and a plain button box, since nameStandardButtons() takes
// either.
TEST(StandardButtons, EveryKindTheProgramShowsSpeaksTheUsersLanguage)
{
    test::LanguageGuard dutch(test::kDutch);
    for (const Kind& kind : kKinds) {
        SCOPED_TRACE(kind.english);
        QMessageBox box;
        // QMessageBox and QDialogButtonBox give their standard buttons the same values, so one
        // table serves both through a cast.
        box.setStandardButtons(QMessageBox::StandardButton(kind.button));
        nameStandardButtons(box);
        QDialogButtonBox buttons;
        buttons.setStandardButtons(kind.button);
        nameStandardButtons(buttons);
        for (const QAbstractButton* shown :
             {static_cast<QAbstractButton*>(box.button(QMessageBox::StandardButton(kind.button))),
              static_cast<QAbstractButton*>(buttons.button(kind.button))}) {
            ASSERT_NE(shown, nullptr);
            EXPECT_EQ(shown->text(), torvane::tr(kind.text));
            // Qt may put an ampersand in a name to mark its shortcut key. Without removing it, an
            // untranslated "&Yes" would differ from "Yes" and pass. The check also needs a Dutch
            // text that differs from the English one, so a kind spelt alike in both cannot join
            // the table.
            EXPECT_NE(shown->text().remove(QLatin1Char('&')), QLatin1String(kind.english));
        }
    }
}

TEST(StandardButtons, OtherButtonsKeepTheirTexts)
{
    test::LanguageGuard dutch(test::kDutch);
    QDialogButtonBox buttons;
    buttons.addButton(QStringLiteral("Export"), QDialogButtonBox::ActionRole);
    buttons.setStandardButtons(QDialogButtonBox::Help);
    // Help is a standard button that the table leaves out. Its text is read before the call, so
    // the test does not depend on how Qt words it.
    const QString help = buttons.button(QDialogButtonBox::Help)->text();
    nameStandardButtons(buttons);
    QStringList texts;
    for (QAbstractButton* button : buttons.buttons())
        texts << button->text();
    // The order of buttons() follows the box's layout, so the texts are sorted, and the expected
    // list has to be in sorted order too.
    texts.sort();
    EXPECT_EQ(texts, (QStringList{QStringLiteral("Export"), help}));
}

} // namespace
} // namespace torvane
