// Enabling combo-box entries and selecting the nearest enabled one.
#include <QComboBox>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <gtest/gtest.h>

#include <vector>

#include "logcapture.h"
#include "ui/util/qcombobox-ext.h"

namespace torvane {
namespace {

// Builds the box from one flag per entry. The entry has to be added before setItemEnabled() is
// called on it, since an index without an entry is logged and ignored.
void fill(QComboBox& box, const std::vector<bool>& enabled)
{
    box.clear();
    for (std::size_t i = 0; i < enabled.size(); ++i) {
        box.addItem(QStringLiteral("entry %1").arg(i));
        setItemEnabled(&box, static_cast<int>(i), enabled[i]);
    }
}

TEST(SelectNearestEnabledItem, SearchesUpwardThenDownward)
{
    struct Case {
        std::vector<bool> enabled;
        int current;
        int index;
        int selected;
    };
    // For {true, false, false} and index 2, nothing at 2 or above is enabled, so the search goes
    // down to 0. {true, false, true} with index 1 has an enabled neighbour on both sides, and
    // upward wins. Index -3 starts at the first entry and 7 at the last. With no enabled entry the
    // current one stays.
    const Case cases[] = {
        {{true, false, false}, 1, 2, 0},  {{false, true}, 0, 0, 1},
        {{false, false, false}, 1, 2, 1}, {{false, true, true}, 0, -3, 1},
        {{true, true, true}, 0, 7, 2},    {{true, false, true}, 2, 1, 2},
        {{true, false, false}, 2, 1, 0},  {{}, -1, 0, -1},
    };
    for (const Case& c : cases) {
        QComboBox box;
        fill(box, c.enabled);
        box.setCurrentIndex(c.current);
        selectNearestEnabledItem(&box, c.index);
        EXPECT_EQ(box.currentIndex(), c.selected) << "index " << c.index << ", " << c.enabled.size() << " entries";
    }
}

TEST(SelectNearestEnabledItem, SelectingTheCurrentEntryEmitsNothing)
{
    QComboBox box;
    fill(box, {true, true});
    // The spy is attached after filling, because the first entry added to an empty box becomes
    // current and would count as a change.
    QSignalSpy changed(&box, &QComboBox::currentIndexChanged);
    selectNearestEnabledItem(&box, 0);
    EXPECT_EQ(changed.count(), 0);
}

TEST(SetItemEnabled, TogglesSelectableAndEnabled)
{
    QComboBox box;
    box.addItem(QStringLiteral("a"));
    // The cast works because a QComboBox uses a QStandardItemModel unless it is given another
    // model.
    auto* item = qobject_cast<QStandardItemModel*>(box.model())->item(0);
    setItemEnabled(&box, 0, false);
    EXPECT_FALSE(item->flags() & (Qt::ItemIsSelectable | Qt::ItemIsEnabled));
    setItemEnabled(&box, 0, true);
    EXPECT_TRUE(item->flags().testFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled));
}

TEST(SetItemEnabled, IndexWithoutEntryIsLoggedAndChangesNothing)
{
    QComboBox box;
    box.addItem(QStringLiteral("a"));
    obd::test::LogCapture log;
    // Indexes past the end and below zero must both be refused without touching the one entry
    // there is.
    setItemEnabled(&box, 5, false);
    setItemEnabled(&box, -1, false);
    EXPECT_EQ(log.texts(vantrel::LOG_LEVEL_ERROR),
              (std::vector<std::string>{"No item at index 5", "No item at index -1"}));
    EXPECT_TRUE(qobject_cast<QStandardItemModel*>(box.model())->item(0)->isEnabled());
}

} // namespace
} // namespace torvane
