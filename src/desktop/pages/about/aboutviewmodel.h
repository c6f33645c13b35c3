#pragma once

#include <QObject>
#include <QString>

#include <string>

namespace torvane {

// Supplies the About dialog with the running version.
class AboutViewModel : public QObject {
    Q_OBJECT
public:
    AboutViewModel(const std::string& version, QObject* parent);
    ~AboutViewModel() override;

    // Reports the version through stateChanged.
    void refresh();

signals:
    void stateChanged(QString version);

private:
    const QString m_version;
};

} // namespace torvane
