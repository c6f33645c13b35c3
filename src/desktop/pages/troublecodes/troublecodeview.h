#pragma once

#include <QMessageBox>

#include <memory>

#include "pages/troublecodes/troublecodeviewmodel.h"
#include "tvn/troublecodetype.h"
#include "ui/widgets/pageview.h"

class QPushButton;

namespace torvane {

class CTreeWidget;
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
class TroubleCodeView : public PageView {
    Q_OBJECT
public:
    TroubleCodeView(IApplicationController* context, PageHeaderView* header, tvn::TroubleCodeType type,
                    QWidget* parent);
    ~TroubleCodeView() override;

    tvn::TroubleCodeType type() const { return m_type; }

private:
    void createLayout() override;
    void createConnections() override;
    void load() override;
    void onDisconnected() override;
    void updateState(bool busy, bool connected);
    void updateItems(const TroubleCodeViewModel::Items& items);
    void showFailure();
    // A box with the reason a clearing failed, before the lists load again.
    void showResetFailure(const QString& reason);
    void exportReport();
    void clearTroubleCodes();
    bool confirm(QMessageBox::Icon icon, const QString& text, const QString& informativeText);
    void setButtonsEnabled(bool enabled);
    void showMessage(const QString& message);

    QString title() const;
    QString helpText() const;
    QString emptyText() const;

    tvn::TroubleCodeType m_type;
    CTreeWidget* m_tree;
    QPushButton* m_exportButton;
    QPushButton* m_refreshButton;
    QPushButton* m_clearButton;
    std::unique_ptr<TroubleCodeViewModel> m_viewModel;
    bool m_failed = false;
};

} // namespace torvane
