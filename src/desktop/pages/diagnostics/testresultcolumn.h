#pragma once

#include <QStringList>

#include "services/text/textids.h"
#include "services/text/textlookup.h"

namespace torvane {

// The columns of a table of test results, as the on-board monitor and the
// oxygen-sensor pages show them: the test, its value and limits, and the
// result with its icon.
enum TestResultColumn { TestColumn, ValueColumn, MinimumColumn, MaximumColumn, ResultColumn, TestResultColumnCount };

// The headers of those columns, in their order.
inline QStringList testResultColumnLabels()
{
    return {trPadded(TXT_Monitor_description), trPadded(TXT_Value), trPadded(TXT_Minimum), trPadded(TXT_Maximum),
            trPadded(TXT_Result)};
}

} // namespace torvane
