// The Preferences dialog over the program's real settings objects (the OBD
// library's typed settings and the GUI settings) on one recording store:
// what OK writes, when it asks for a restart, and when Cancel asks first.
#include <QApplication>
#include <QButtonGroup>
#include <QComboBox>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "fakeapplicationcontroller.h"
#include "modalanswer.h"
#include "obd/services/iobdtorvane.h"
#include "pages/preferences/preferencesview.h"
#include "pages/preferences/preferencesviewmodel.h"
#include "recordingsettings.h"
#include "services/settings/guisettings.h"
#include "waituntil.h"

namespace torvane {
namespace {

using Writes = std::vector<std::string>;

// Answers every message box that opens with the button and counts them.
class PromptCounter : public QObject {
public:
    // The timer is needed because a modal message box holds its caller in a nested event loop: the
    // click under test does not return until something inside that loop answers the box. Build the
    // counter before the click that may open one.
    explicit PromptCounter(QMessageBox::StandardButton button)
        : m_button(button)
    {
        connect(&m_timer, &QTimer::timeout, this, [this] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            // A box that is still hidden, or that lacks the wanted button, is left for a later
            // tick; other modal widgets are ignored.
            if (!box || !box->isVisible() || !box->button(m_button))
                return;
            // The text is taken before the click, since the click closes the box.
            texts.push_back(box->text());
            box->button(m_button)->click();
        });
        m_timer.start(5);
    }

    // One entry for each answered box, in the order they opened; empty means nothing was asked.
    QStringList texts;

private:
    QMessageBox::StandardButton m_button;
    QTimer m_timer;
};

// Each test gets its own store, settings objects and fake controller; open() then builds the
// dialog on them.
class PreferencesTest : public ::testing::Test {
public:
    // The library facade and the GUI settings share one store, so a single write list shows the
    // order of writes across both.
    PreferencesTest()
        : store(std::make_shared<test::RecordingSettings>())
        , facade(obd::ObdTorvaneBuilder::create(store))
        , guiSettings(std::make_shared<GuiSettings>(store))
    {
        controller.setObdSettings(facade->settings());
        controller.setGuiSettings(guiSettings);
    }

    // The dialog holds a pointer to the controller member, so it is deleted here, before the
    // members go. A view a test has already deleted reads as null, and deleting null does nothing.
    ~PreferencesTest() override { delete view.data(); }

    // Stores the three settings, then opens the dialog.
    void open(int language = 0, int unitSystem = 0, int theme = 0)
    {
        store->setInt("common/language", language);
        store->setInt("common/unitsystem", unitSystem);
        store->setInt("gui/theme", theme);
        // Storing the starting values is itself recorded; clearing leaves only what the dialog
        // writes.
        store->clearWrites();
        view = new PreferencesView(&controller, nullptr);
        // The count is not reset by open(), so a test that opens several dialogs must zero it
        // itself.
        QObject::connect(view, &QDialog::finished, [this] { ++finished; });
        view->show();
        test::settle();
        // The pointer belongs to the dialog and dangles once the view is deleted, until the next
        // open() sets it again.
        languages = view->findChild<QComboBox*>();
        ASSERT_TRUE(languages);
    }

    // Matches the full label. A missing label records a failure and returns null, which callers
    // dereference without a check.
    QRadioButton* radio(const QString& text) const
    {
        for (QRadioButton* button : view->findChildren<QRadioButton*>()) {
            if (button->text() == text)
                return button;
        }
        ADD_FAILURE() << "no radio button " << text.toStdString();
        return nullptr;
    }

    QPushButton* button(const QString& text) const
    {
        for (QPushButton* button : view->findChildren<QPushButton*>()) {
            if (button->text() == text)
                return button;
        }
        ADD_FAILURE() << "no button " << text.toStdString();
        return nullptr;
    }

    // As the user picks a language from the list.
    void chooseLanguage(int value) { languages->setCurrentIndex(languages->findData(value)); }

    std::shared_ptr<test::RecordingSettings> store;
    std::shared_ptr<obd::IObdTorvane> facade;
    std::shared_ptr<GuiSettings> guiSettings;
    test::FakeApplicationController controller;
    QPointer<PreferencesView> view;
    QComboBox* languages = nullptr;
    int finished = 0;
};

const QString kRestart = QStringLiteral("Please restart the application for the changes to take effect");

// One changed value writes all three, in the order language, unit system, theme. No net change
// writes none.
TEST_F(PreferencesTest, OkWritesAllThreeWhenAnyChangedAndAsksForARestartForLanguageOrTheme)
{
    struct Case {
        const char* name;
        // The fixture comes in as an argument, so the table's lambdas need no capture.
        std::function<void(PreferencesTest&)> act;
        Writes writes;
        bool restart;
    };
    const std::vector<Case> cases = {
        {"untouched", [](PreferencesTest&) {}, {}, false},
        {"unit system only",
         [](PreferencesTest& t) { t.radio("Imperial - English units")->click(); },
         {"common/language=0", "common/unitsystem=1", "gui/theme=0"},
         false},
        {"theme",
         [](PreferencesTest& t) { t.radio("Dark")->click(); },
         {"common/language=0", "common/unitsystem=0", "gui/theme=2"},
         true},
        // The language stays chosen when the stored unit system is clicked after it.
        {"language, then the stored unit system",
         [](PreferencesTest& t) {
             t.chooseLanguage(3);
             t.radio("Metric - International System of Units")->click();
         },
         {"common/language=3", "common/unitsystem=0", "gui/theme=0"},
         true},
        {"a language and back",
         [](PreferencesTest& t) {
             // What counts is the difference from the stored value, not the clicks: 0 to 19 and
             // back to 0 leaves nothing to write.
             t.chooseLanguage(19);
             t.chooseLanguage(0);
         },
         {},
         false},
        {"the stored theme clicked", [](PreferencesTest& t) { t.radio("System default")->click(); }, {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        open();
        c.act(*this);
        PromptCounter prompts(QMessageBox::Ok);
        button("OK")->click();
        EXPECT_EQ(store->writes(), c.writes);
        EXPECT_EQ(prompts.texts, c.restart ? QStringList{kRestart} : QStringList{});
        EXPECT_EQ(finished, 1);
        EXPECT_FALSE(view->isVisible());
        // Each row needs a fresh dialog and a zero count; otherwise the second row would see
        // finished at 2.
        delete view.data();
        finished = 0;
    }
}

TEST_F(PreferencesTest, CancelClosesAtOnceWithoutPendingChanges)
{
    // Non-zero stored values show that "unchanged" means equal to the store, not equal to the
    // defaults.
    open(5, 1, 2);
    chooseLanguage(16);
    chooseLanguage(5);
    // An unexpected prompt would be answered and recorded here, so the test fails instead of
    // hanging.
    PromptCounter prompts(QMessageBox::Cancel);
    button("Cancel")->click();
    EXPECT_TRUE(prompts.texts.isEmpty());
    EXPECT_EQ(finished, 1);
    EXPECT_TRUE(store->writes().empty());
}

TEST_F(PreferencesTest, CancelWithChangesAsksAndCancelKeepsTheChoices)
{
    open();
    radio("Imperial - English units")->click();
    radio("Light")->click();
    {
        // The block ends this answerer before the counter below starts, so the two never compete
        // for one box.
        test::ModalAnswer answer(QMessageBox::Cancel);
        button("Cancel")->click();
        ASSERT_TRUE(answer.answered());
        EXPECT_EQ(answer.seen().text, "The preferences has been modified.");
        EXPECT_EQ(answer.seen().informativeText, "Discard changes?");
        EXPECT_EQ(answer.seen().icon, QMessageBox::Warning);
        EXPECT_EQ(answer.seen().buttons, QMessageBox::Discard | QMessageBox::Cancel);
    }
    EXPECT_EQ(finished, 0);
    EXPECT_TRUE(view->isVisible());
    EXPECT_TRUE(radio("Imperial - English units")->isChecked());
    EXPECT_TRUE(radio("Light")->isChecked());
    EXPECT_TRUE(store->writes().empty());

    // The choices are still pending: OK writes them.
    PromptCounter prompts(QMessageBox::Ok);
    button("OK")->click();
    EXPECT_EQ(store->writes(), (Writes{"common/language=0", "common/unitsystem=1", "gui/theme=1"}));
    EXPECT_EQ(prompts.texts, QStringList{kRestart});
}

TEST_F(PreferencesTest, DiscardClosesWithoutWriting)
{
    open();
    chooseLanguage(11);
    test::ModalAnswer answer(QMessageBox::Discard);
    button("Cancel")->click();
    EXPECT_TRUE(answer.answered());
    EXPECT_EQ(finished, 1);
    EXPECT_FALSE(view->isVisible());
    EXPECT_TRUE(store->writes().empty());
}

// Escape differs from the Cancel button: even with Dark pending, it drops the choice without a
// prompt.
TEST_F(PreferencesTest, EscapeClosesWithoutAskingOrWriting)
{
    open();
    radio("Dark")->click();
    PromptCounter prompts(QMessageBox::Cancel);
    QTest::keyClick(view, Qt::Key_Escape);
    EXPECT_TRUE(prompts.texts.isEmpty());
    EXPECT_EQ(finished, 1);
    EXPECT_TRUE(store->writes().empty());
}

TEST_F(PreferencesTest, ShowsTheStoredValues)
{
    open(14, 1, 2);
    EXPECT_EQ(languages->currentText(), "Portuguese");
    EXPECT_TRUE(radio("Imperial - English units")->isChecked());
    EXPECT_TRUE(radio("Dark")->isChecked());
    // open() overwrites the view pointer, so the first dialog must be deleted before the second is
    // made.
    delete view.data();

    // A stored language outside the list reads as English.
    open(4, 0, 1);
    // 4 falls in a gap of the offered values, between German at 3 and French at 5.
    EXPECT_EQ(languages->currentText(), "English");
    EXPECT_TRUE(radio("Metric - International System of Units")->isChecked());
    EXPECT_TRUE(radio("Light")->isChecked());
}

TEST_F(PreferencesTest, OffersTheTenLanguagesInOrder)
{
    open();
    // Rows are sorted by name and their values are not: row 0, Dutch, carries 2. Code must
    // therefore look a language up by its data, never use the value as an index.
    const std::vector<std::pair<QString, int>> expected = {
        {"Dutch", 2},    {"English", 0}, {"Finnish", 1},     {"French", 5},   {"German", 3},
        {"Italian", 16}, {"Polish", 19}, {"Portuguese", 14}, {"Spanish", 10}, {"Swedish", 11},
    };
    // Stops the test on a different count, which keeps expected[i] in range below.
    ASSERT_EQ(languages->count(), static_cast<int>(expected.size()));
    for (int i = 0; i < languages->count(); ++i) {
        EXPECT_EQ(languages->itemText(i), expected[i].first);
        EXPECT_EQ(languages->itemData(i, Qt::UserRole).toInt(), expected[i].second);
    }
    EXPECT_TRUE(view->isModal());
    EXPECT_EQ(view->windowTitle(), "Preferences");
}

// A dialog restored from minimised is shown again: one click is still one apply.
TEST_F(PreferencesTest, ShownAgainStillAppliesOncePerOk)
{
    open();
    radio("Dark")->click();
    // If showing connected the buttons again, one OK would then apply or prompt more than once.
    for (int i = 0; i < 2; ++i) {
        view->hide();
        view->show();
        test::settle();
    }
    EXPECT_TRUE(radio("Dark")->isChecked());
    PromptCounter prompts(QMessageBox::Ok);
    button("OK")->click();
    test::settle();
    EXPECT_EQ(store->writes(), (Writes{"common/language=0", "common/unitsystem=0", "gui/theme=2"}));
    EXPECT_EQ(prompts.texts, QStringList{kRestart});
    EXPECT_EQ(finished, 1);
}

TEST(PreferencesViewModelTest, ApplyFiresEachStoresEventInOrder)
{
    auto store = std::make_shared<test::RecordingSettings>();
    auto facade = obd::ObdTorvaneBuilder::create(store);
    auto guiSettings = std::make_shared<GuiSettings>(store);
    // One listener for both event types puts them in a single list, so the order between the two
    // stores can be checked.
    struct Journal : vantrel::IEventListener<obd::TorvaneSettingsEvent>, vantrel::IEventListener<GuiSettingsEvent> {
        std::vector<std::string> events;
        void onEvent(const obd::TorvaneSettingsEvent& event) override
        {
            events.push_back("library " + std::to_string(static_cast<int>(event)));
        }
        void onEvent(const GuiSettingsEvent& event) override
        {
            events.push_back("gui " + std::to_string(static_cast<int>(event)));
        }
    } journal;
    facade->settings()->addListener(&journal);
    guiSettings->addListener(&journal);

    PreferencesViewModel model(facade->settings(), guiSettings);
    model.setUnitSystem(1);
    EXPECT_TRUE(model.isChanged());
    // The result is false although events were fired, so it does not report whether anything was
    // applied. Only the unit system changed, the case in which the dialog asks for no restart.
    EXPECT_FALSE(model.apply());
    // One changed value still raises three events: two from the library settings, then one from
    // the GUI settings.
    EXPECT_EQ(journal.events, (std::vector<std::string>{"library 1", "library 0", "gui 2"}));
    // Applying makes the new values the baseline for later comparisons.
    EXPECT_FALSE(model.isChanged());

    // The stores were given the address of a local object that is destroyed before they are, so it
    // is taken off both first.
    facade->settings()->removeListener(&journal);
    guiSettings->removeListener(&journal);
}

} // namespace
} // namespace torvane
