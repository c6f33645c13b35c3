#pragma once

#include <QString>

#include <map>

namespace torvane {

// A text table: writes the texts of one language, keyed by text id, and the
// unit labels, keyed by MeasurementUnit code, into maps the caller owns. A
// table only inserts or replaces entries (through the map's subscript
// operator, in ascending id); it never reads, clears or erases one. Tables
// hold no state. The tables are generated from the data files in data/.
class ITrn {
public:
    virtual ~ITrn();

    virtual void loadUnits(std::map<int, QString>& units) = 0;
    virtual void loadTexts(std::map<int, QString>& texts) = 0;
};

} // namespace torvane
