#pragma once

#include <QMessageBox>

#include <memory>

#include "pages/troublecodes/troublecodeviewmodel.h"
#include "tvn/troublecodetype.h"
#include "ui/widgets/tablepageview.h"

class QPushButton;

namespace torvane {

class IApplicationController;
class PageHeaderView;

// The confirmation box of clearing the codes: window-modal over the parent,
// titled with the application's name, Ok and Cancel with Cancel the default;
// the informative text only when given.
QMessageBox* createConfirmationBox(QWidget* parent, QMessageBox::Icon icon, const QString& text,
                                   const QString& informativeText);

// One trouble-code list of the current ECU (confirmed, pending or permanent)
// in a table, with Export, Refresh and Clear the DTCs. Every showing, Refresh
// and ECU change reads the list from the car again.
class TroubleCodeView : public TablePageView {
    Q_OBJECT
public:
    TroubleCodeView(IApplicationController* context, PageHeaderView* header, tvn::TroubleCodeType type,
                    QWidget* parent);
    ~TroubleCodeView() override;

    tvn::TroubleCodeType type() const { return m_type; }

private:
    // The table over Export, Refresh and Clear the DTCs.
    void createLayout() override;
    void setUpColumns() override;
    void createPageConnections() override;
    void load() override;
    bool libraryConnected() const override;
    void discardPending() override;
    void exportTo(const QString& fileName) override;
    // Clear the DTCs goes with Export and Refresh.
    void enableChoices(bool enabled) override;
    void showDisconnected() override;
    // The table's state, then what an empty list means: none found, or a
    // read that failed.
    void updateState(bool busy);
    void updateItems(const TroubleCodeViewModel::Items& items);
    // A box with the reason a clearing failed, before the lists load again.
    void showResetFailure(const QString& reason);
    void clearTroubleCodes();
    bool confirm(QMessageBox::Icon icon, const QString& text, const QString& informativeText);

    QString emptyText() const;

    tvn::TroubleCodeType m_type;
    QPushButton* m_clearButton;
    std::unique_ptr<TroubleCodeViewModel> m_viewModel;
    // The last read failed: an empty list says so, not "none detected".
    bool m_failed = false;
};

} // namespace torvane
