#pragma once

#include <memory>

#include "pages/connection/bluetoothsearchviewmodel.h"
#include "ui/widgets/dialog.h"

class QLabel;
class QListWidget;
class QPushButton;

namespace torvane {

class IApplicationController;

// Searches Bluetooth devices as soon as it is shown and lists them by
// address; "Select device" stores the chosen one in the connection options
// (the options dialog hears it from there) and closes. When the computer
// cannot search (no Bluetooth, or it is off), says so above the list.
// Modal.
class BluetoothSearchView : public Dialog {
    Q_OBJECT
public:
    // With the process-wide discovery.
    BluetoothSearchView(IApplicationController* context, QWidget* parent);
    // With the given discovery (tests).
    BluetoothSearchView(IApplicationController* context, std::shared_ptr<IBluetoothHci> hci, QWidget* parent);
    ~BluetoothSearchView() override;

    void dismiss() override;
    void done(int result) override;

private:
    void init();
    void onStateChanged(const std::shared_ptr<BluetoothSearchViewModel::ViewState>& state);
    void addDevice(const std::shared_ptr<BluetoothSearchItemViewModel>& item);
    void onSelectionChanged();
    void restoreCursor();

    QLabel* m_messageLabel;
    QPushButton* m_searchButton;
    QPushButton* m_selectButton;
    QPushButton* m_closeButton;
    QListWidget* m_list;
    std::shared_ptr<BluetoothSearchItemViewModel> m_selected;
    // Gone before the widgets: it leaves the discovery (and stops a search
    // still running) before any of them goes.
    std::unique_ptr<BluetoothSearchViewModel> m_viewModel;
    // Whether this dialog's search set the wait cursor still in place.
    bool m_waitCursor = false;
};

} // namespace torvane
