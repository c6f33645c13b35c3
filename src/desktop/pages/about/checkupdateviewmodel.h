#pragma once

#include <QNetworkAccessManager>
#include <QObject>

#include <array>
#include <memory>
#include <string>

#include "pages/about/checkupdateitemviewmodel.h"
#include "services/replylimits.h"

class QNetworkReply;

namespace torvane {

// Asks the web API ("app/latest") for the newest desktop version and tells
// whether the running one is older. One request on a network access manager
// of its own, with the user agent as its only header, a transfer time-out
// and the whole-request deadline of every web request; destroying the view
// model aborts a request still running. An answer longer than kMaxAnswerBytes,
// or one not whole by the deadline, is abandoned as a failed check.
class CheckUpdateViewModel : public QObject {
    Q_OBJECT
public:
    // How long the whole transfer may take.
    static constexpr int kTransferTimeoutMs = 15000;

    CheckUpdateViewModel(std::string currentVersion, QObject* parent);
    ~CheckUpdateViewModel() override;

    // Starts the request; does nothing while one is running.
    void check();

    // A version text read as three numbers: a number, then for the second and
    // the third one character skipped and a number. A number that can't be
    // read is 0, and so is every number after it; whatever follows the third
    // is ignored ("5.4" reads as 5, 4, 0; "5.4.0-beta" as 5, 4, 0).
    static std::array<int, 3> parseVersion(const std::string& version);
    // Whether the newest version is above the running one.
    static bool isUpdate(const std::string& current, const std::string& newest);

    // Tests only: a shorter transfer time-out for the checks started after
    // the call (1 ms up to the standard 15 s; anything else restores 15 s).
    static void setTransferTimeoutForTesting(int ms);

signals:
    // Once per finished request, on the GUI thread.
    void loaded(std::shared_ptr<CheckUpdateItemViewModel> itemViewModel);

private:
    void onFinished();
    // Abandons a reply past the bounds of every web request (an answer
    // longer than kMaxAnswerBytes, a request past its deadline) as a failed
    // check.
    void cut(ReplyCut why);
    void emitLoaded(int status, const QString& text);

    const std::string m_currentVersion;
    QNetworkAccessManager m_manager;
    QNetworkReply* m_reply = nullptr;
};

} // namespace torvane
