/*
 * Turns a settings problem into a warning box whose text depends on the problem's kind, and
 * returns it unshown.
 */
#include "app/settingsproblembox.h"

#include <QApplication>
#include <QDir>
#include <QMessageBox>

#include "services/settings/settings.h"
#include "services/text/textids.h"
#include "services/text/textlookup.h"
#include "ui/util/standardbuttons.h"

namespace torvane {

QMessageBox* createSettingsProblemBox(const SettingsProblem& problem, QWidget* parent)
{
    const QString file = QDir::toNativeSeparators(problem.file);
    // For damage the detail is treated as a path and gets native separators; for any other kind it
    // goes in unchanged.
    const QString text =
        problem.kind == SettingsProblem::Kind::Damaged
            ? torvane::tr(TXT_Stored_settings_damaged).arg(file, QDir::toNativeSeparators(problem.detail))
            : torvane::tr(TXT_Stored_settings_not_saved).arg(file, problem.detail);
    auto* box = new QMessageBox(QMessageBox::Warning, QApplication::applicationName(), text, QMessageBox::Ok, parent);
    box->setObjectName(QStringLiteral("settingsProblem"));
    nameStandardButtons(*box);
    // Plain text keeps a path or detail that contains "<" or "&" from being read as markup.
    box->setTextFormat(Qt::PlainText);
    box->setAttribute(Qt::WA_DeleteOnClose);
    return box;
}

} // namespace torvane
