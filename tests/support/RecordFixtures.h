#pragma once

#include "datafiles/DataFileRecord.h"

#include <vector>

namespace testrecords {

// A loaded record holding the rows given (the time first in each), its times
// rising; names, units and formats are the test's own to set.
inline void FillRows(DataFileRecord& record, const std::vector<std::vector<float>>& rows) {
    record.Clear();
    record.loaded = true;
    record.columnCount = int(rows.front().size());
    record.rowCount = int(rows.size());
    for (const auto& row : rows)
        record.matrix.insert(record.matrix.end(), row.begin(), row.end());
    record.firstTime = rows.front()[0];
    record.lastTime = rows.back()[0];
    record.timesNonDecreasing = true;
}

} // namespace testrecords
