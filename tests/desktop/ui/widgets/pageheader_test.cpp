// The page header's ECU box against an ECU manager that fires as the OBD
// library's does: a user's choice on the GUI thread, a connection opening or
// closing on a pool thread.
#include <QComboBox>
#include <QLabel>
#include <QMetaType>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "fakeapplicationcontroller.h"
#include "fakeecu.h"
#include "fakeecumanager.h"
#include "services/text/textids.h"
#include "services/text/textlookup.h"
#include "ui/style/fonts.h"
#include "ui/widgets/pageheaderitemviewmodel.h"
#include "ui/widgets/pageheaderview.h"
#include "ui/widgets/pageheaderviewmodel.h"
#include "ui/widgets/torvanepage.h"
#include "waituntil.h"

namespace torvane {
namespace {

using test::FakeEcuManager;
using test::settle;
using test::waitUntil;

TEST(PageHeaderItemText, JoinsTheShortenedDescriptionAndTheName)
{
    struct Case {
        const char* description;
        const char* name;
        const char* text;
    };
    // " Control Module" is cut out first, so "Engine Control Module" becomes "Engine" and then
    // "Engine - ECM". If "Control Module" is still there after the cut, the name stands alone. An
    // empty description keeps the separator, which gives " - ECM".
    const Case cases[] = {
        {"Engine Control Module", "ECM", "Engine - ECM"},
        {"Transmission Control Module", "TCM", "Transmission - TCM"},
        {"Hybrid Battery Pack", "HBP", "Hybrid Battery Pack - HBP"},
        {"", "ECM", " - ECM"},
        // "Control Module" without the space before it stays: the name alone.
        {"Engine-Control Module", "ECM", "ECM"},
        {"Control Module 2", "CM2", "CM2"},
        // Case-sensitive.
        {"Engine control module", "ECM", "Engine control module - ECM"},
    };
    for (const Case& c : cases) {
        obd::test::FakeEcu ecu(0x7E8);
        ecu.setDescription(c.description).setName(c.name);
        EXPECT_EQ(pageHeaderItemText(ecu), QString::fromUtf8(c.text)) << c.description;
    }
}

TEST(PageHeaderItemText, EntryCarriesTheEcuIdAndText)
{
    const auto item =
        buildPageHeaderItemViewModel(FakeEcuManager::makeEcu(0x7E9, "TCM", "Transmission Control Module"));
    EXPECT_EQ(item->id, 0x7E9u);
    EXPECT_EQ(item->text, QStringLiteral("Transmission - TCM"));
}

TEST(PageHeaderViewModel, WithoutManagerDoesNothing)
{
    // A null manager is allowed: load() and selectEcu() return without a signal.
    PageHeaderViewModel model(nullptr);
    QSignalSpy updated(&model, &PageHeaderViewModel::updated);
    model.load();
    model.selectEcu(0x7E8);
    EXPECT_EQ(updated.count(), 0);
}

TEST(PageHeaderViewModel, RegistersItsSignalTypesAndUnregistersFromTheManager)
{
    auto manager = std::make_shared<FakeEcuManager>();
    {
        // The inner scope ends the model's life, so the listener count must go from 1 back to 0
        // and the manager is left with no pointer to a dead model.
        PageHeaderViewModel model(manager);
        EXPECT_EQ(manager->listenerCount(), 1);
    }
    EXPECT_EQ(manager->listenerCount(), 0);
    // Arguments of a signal queued between threads are copied through Qt's meta-type system.
    // fromName() finds a type only once it is registered under exactly this spelling.
    EXPECT_TRUE(QMetaType::fromName("obd::EcuId").isValid());
    EXPECT_TRUE(QMetaType::fromName("std::optional<obd::EcuId>").isValid());
    EXPECT_TRUE(QMetaType::fromName("std::vector<std::shared_ptr<PageHeaderItemViewModel>>").isValid());
}

// Gives the tests a controller with a fake manager, two ECUs and a row of shown pages. A test
// calls setEcus() before makePages() if the boxes should start filled, or makePages() first if a
// connection is to open later. m_pages and m_spies run in parallel, so one index names a page and
// the spy on its header.
class PageHeaderTest : public ::testing::Test {
protected:
    static constexpr int kPages = 5;

    void SetUp() override
    {
        // The pages reach the manager through the controller, so it has to be set before the first
        // page is made.
        m_controller.setEcuManager(m_manager);
        ecm = FakeEcuManager::makeEcu(0x7E8, "ECM", "Engine Control Module");
        tcm = FakeEcuManager::makeEcu(0x7E9, "TCM", "Transmission Control Module");
    }

    // The pages were given a pointer to m_controller, so they go while it still exists. Being
    // declared last, they would also be the first members destroyed.
    void TearDown() override { m_pages.clear(); }

    // Five shown pages, as in the main window, each after its first loop turn.
    void makePages(int count = kPages)
    {
        for (int i = 0; i < count; ++i) {
            auto page = std::make_unique<TorvanePage>(&m_controller, nullptr);
            page->header()->showEcuSelection();
            page->header()->enableEcuSelection();
            page->resize(400, 200);
            page->show();
            // The spy is attached before the loop turns, so a signal sent by the first filling
            // would be counted. The tests that expect 0 changes rely on this.
            m_spies.push_back(std::make_unique<QSignalSpy>(page->header(), &PageHeaderView::ecuChanged));
            m_pages.push_back(std::move(page));
        }
        settle();
    }

    // The box is looked up by its object name, so renaming it in the header makes this return
    // null.
    QComboBox* box(int page) const { return m_pages[page]->header()->findChild<QComboBox*>(QStringLiteral("ecuBox")); }
    QStringList entries(int page) const
    {
        QStringList texts;
        for (int i = 0; i < box(page)->count(); ++i)
            texts.append(box(page)->itemText(i));
        return texts;
    }
    int changes(int page) const { return static_cast<int>(m_spies[page]->count()); }

    test::FakeApplicationController m_controller;
    std::shared_ptr<FakeEcuManager> m_manager = std::make_shared<FakeEcuManager>();
    std::shared_ptr<obd::IEcu> ecm;
    std::shared_ptr<obd::IEcu> tcm;
    std::vector<std::unique_ptr<QSignalSpy>> m_spies;
    std::vector<std::unique_ptr<TorvanePage>> m_pages;
};

TEST_F(PageHeaderTest, ShowsTheCurrentEcuElseTheFirst)
{
    m_manager->setEcus({ecm, tcm}, 0x7E9);
    makePages(1);
    EXPECT_EQ(entries(0), (QStringList{QStringLiteral("Engine - ECM"), QStringLiteral("Transmission - TCM")}));
    EXPECT_EQ(box(0)->currentIndex(), 1);
    EXPECT_EQ(box(0)->currentData(Qt::UserRole).toUInt(), 0x7E9u);

    // Without a current ECU the box falls back to the first entry. Hiding and showing the page
    // makes it load again. A count of 2, not 4, shows that the list is replaced, and 0 changes
    // show that loading does not signal.
    m_manager->setEcus({ecm, tcm}, std::nullopt);
    m_pages[0]->hide();
    m_pages[0]->show();
    settle();
    EXPECT_EQ(box(0)->count(), 2);
    EXPECT_EQ(box(0)->currentIndex(), 0);
    EXPECT_EQ(changes(0), 0);
}

TEST_F(PageHeaderTest, BoxIsCreatedHiddenAndDisabledAndTheTitleUpperCase)
{
    TorvanePage page(&m_controller, nullptr);
    page.setHeader(QPixmap(), torvane::tr(TXT_Diagnostics));
    page.show();
    settle();
    const auto* ecuBox = page.header()->findChild<QComboBox*>(QStringLiteral("ecuBox"));
    EXPECT_FALSE(ecuBox->isVisible());
    EXPECT_FALSE(ecuBox->isEnabled());
    const auto* title = page.header()->findChild<QLabel*>(QStringLiteral("title"));
    EXPECT_EQ(title->text(), QStringLiteral("DIAGNOSTICS"));
    EXPECT_EQ(title->font(), titleFont());
    // The inactive colour group is read, so the title has to stay white when its window is not the
    // active one.
    EXPECT_EQ(title->palette().color(QPalette::Inactive, QPalette::WindowText), QColor(Qt::white));
    EXPECT_LE(page.header()->height(), 70);
    EXPECT_EQ(page.header()->maximumHeight(), 70);
}

TEST_F(PageHeaderTest, ConnectionFromPoolThreadRefillsMovesAndSignalsEveryHeaderOnce)
{
    makePages();
    for (int i = 0; i < kPages; ++i)
        EXPECT_EQ(box(i)->count(), 0);

    // Waiting for the future ends only the pool thread's part. The headers change their boxes on
    // the GUI thread, so its loop has to turn afterwards.
    m_manager->openFromPool({ecm, tcm}, 0x7E9).waitForFinished();
    ASSERT_TRUE(waitUntil([&] {
        for (int i = 0; i < kPages; ++i) {
            if (changes(i) == 0)
                return false;
        }
        return true;
    }));
    // The wait above stops at the first signal of the slowest header. Turning the loop once more
    // lets a second signal arrive, so a count of 1 means exactly one.
    settle();
    for (int i = 0; i < kPages; ++i) {
        EXPECT_EQ(entries(i).size(), 2) << i;
        EXPECT_EQ(box(i)->currentData(Qt::UserRole).toUInt(), 0x7E9u) << i;
        EXPECT_EQ(changes(i), 1) << i;
    }
}

// A key press takes the same path as a user's choice, here from 0x7E8 at index 0 to 0x7E9 at index
// 1. The manager must get one selection although five boxes move: a box that follows may not
// report its own move as a new choice.
TEST_F(PageHeaderTest, UserChoiceInOneHeaderMovesAllHeaders)
{
    m_manager->setEcus({ecm, tcm}, 0x7E8);
    makePages();
    box(2)->setFocus();
    QTest::keyClick(box(2), Qt::Key_Down);
    settle();
    EXPECT_EQ(m_manager->selectedIds(), std::vector<obd::EcuId>{0x7E9});
    for (int i = 0; i < kPages; ++i) {
        EXPECT_EQ(box(i)->currentData(Qt::UserRole).toUInt(), 0x7E9u) << i;
        EXPECT_EQ(changes(i), 1) << i;
    }
}

TEST_F(PageHeaderTest, ClosingEmptiesTheBoxesWithoutEcuChanged)
{
    m_manager->setEcus({ecm, tcm}, 0x7E8);
    makePages();
    // The close is announced from a pool thread, so the boxes empty later, on the GUI thread. The
    // settle() after the wait gives a late ecuChanged its chance before the count of 0 is checked.
    m_manager->closeFromPool().waitForFinished();
    ASSERT_TRUE(waitUntil([&] {
        for (int i = 0; i < kPages; ++i) {
            if (box(i)->count() != 0)
                return false;
        }
        return true;
    }));
    settle();
    for (int i = 0; i < kPages; ++i)
        EXPECT_EQ(changes(i), 0) << i;
}

TEST_F(PageHeaderTest, CurrentEcuWithoutEntryKeepsTheEntryAndStillSignals)
{
    m_manager->setEcus({ecm, tcm}, 0x7E9);
    makePages(1);
    // 0x7EA is not in the list, so the box has no entry to move to and stays on 0x7E9. The ECU in
    // use has still changed, and pages that listen for ecuChanged must hear of it once.
    m_manager->setCurrentEcu(FakeEcuManager::makeEcu(0x7EA, "ABS", "Anti-Lock Brake Control Module"));
    m_manager->fire(obd::ECU_MANAGER_CURRENT_ECU_CHANGED);
    settle();
    EXPECT_EQ(box(0)->currentData(Qt::UserRole).toUInt(), 0x7E9u);
    EXPECT_EQ(changes(0), 1);
}

// Covers both ways to have no manager: a controller without one, and no controller at all. Either
// page must show with an empty box.
TEST_F(PageHeaderTest, WithoutEcuManagerTheBoxStaysEmpty)
{
    test::FakeApplicationController bare;
    TorvanePage page(&bare, nullptr);
    page.show();
    settle();
    const auto* ecuBox = page.header()->findChild<QComboBox*>(QStringLiteral("ecuBox"));
    EXPECT_EQ(ecuBox->count(), 0);

    TorvanePage orphan(nullptr, nullptr);
    orphan.show();
    settle();
    EXPECT_EQ(orphan.header()->findChild<QComboBox*>(QStringLiteral("ecuBox"))->count(), 0);
}

TEST_F(PageHeaderTest, HeaderShownBeforeItsSetUpStillGetsItsList)
{
    m_manager->setEcus({ecm, tcm}, 0x7E9);
    // Shown in the same turn it was made, as a window shows its pages.
    TorvanePage page(&m_controller, nullptr);
    // The header has not had a loop turn when it is shown, so its list can come only afterwards.
    // Index 1 shows that the current ECU, 0x7E9, is selected as well.
    page.show();
    settle();
    const auto* ecuBox = page.header()->findChild<QComboBox*>(QStringLiteral("ecuBox"));
    EXPECT_EQ(ecuBox->count(), 2);
    EXPECT_EQ(ecuBox->currentIndex(), 1);
}

// Each header registers one listener. No loop turns between clearing the pages and the check, so
// they must unregister while being destroyed and not by a deferred call.
TEST_F(PageHeaderTest, HeaderGoingAwayUnregistersFromTheManager)
{
    makePages(2);
    EXPECT_EQ(m_manager->listenerCount(), 2);
    m_spies.clear();
    m_pages.clear();
    EXPECT_EQ(m_manager->listenerCount(), 0);
}

TEST_F(PageHeaderTest, SecondContentWidgetDeletesTheFirst)
{
    TorvanePage page(&m_controller, nullptr);
    // The page takes ownership of its content widget. The QPointer shows that the first one is
    // deleted as soon as the second is set.
    QPointer<QWidget> first = new QWidget;
    page.setContentWidget(first);
    EXPECT_EQ(first->parentWidget(), &page);
    auto* second = new QWidget;
    page.setContentWidget(second);
    EXPECT_TRUE(first.isNull());
    EXPECT_EQ(second->parentWidget(), &page);
}

} // namespace
} // namespace torvane
