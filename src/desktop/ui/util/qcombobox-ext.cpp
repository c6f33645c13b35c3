/*
 * Switches single entries of a combo box on or off and moves the selection to an enabled one. Both
 * functions work on the box's QStandardItemModel; a null box or another kind of model is treated
 * as having no entries.
 */
#include "ui/util/qcombobox-ext.h"

#include <QComboBox>
#include <QStandardItem>
#include <QStandardItemModel>

#include <algorithm>

#include "common/tracelogger.h"

namespace torvane {

namespace {

vantrel::NullDebugStream s_debug;

QStandardItem* itemAt(QComboBox* box, int index)
{
    auto* model = box ? qobject_cast<QStandardItemModel*>(box->model()) : nullptr;
    return model && index >= 0 ? model->item(index, 0) : nullptr;
}

} // namespace

void setItemEnabled(QComboBox* box, int index, bool enabled)
{
    QStandardItem* item = itemAt(box, index);
    if (!item) {
        LOG_ERROR << "No item at index " << index;
        return;
    }
    const Qt::ItemFlags flags = Qt::ItemIsSelectable | Qt::ItemIsEnabled;
    item->setFlags(enabled ? item->flags() | flags : item->flags() & ~flags);
}

void selectNearestEnabledItem(QComboBox* box, int index)
{
    const auto* model = box ? qobject_cast<QStandardItemModel*>(box->model()) : nullptr;
    const int rows = model ? model->rowCount() : 0;
    // Needs a model: without one rows is 0, so neither loop below gets to call this.
    const auto enabledAt = [&](int row) {
        const QStandardItem* item = model->item(row, 0);
        return item && item->flags().testFlag(Qt::ItemIsEnabled);
    };
    // With four rows and index 2, rows 2 and 3 are tried first, then 1 and 0.
    if (index < rows) {
        for (int row = std::max(index, 0); row < rows; ++row) {
            if (enabledAt(row)) {
                box->setCurrentIndex(row);
                return;
            }
        }
    }
    if (index > 0) {
        // The minimum brings an index past the end back into range: index 9 with four rows starts
        // at row 3.
        for (int row = std::min(index, rows) - 1; row >= 0; --row) {
            if (enabledAt(row)) {
                box->setCurrentIndex(row);
                return;
            }
        }
    }
    s_debug << "Selection not changed";
}

} // namespace torvane
