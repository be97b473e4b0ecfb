#pragma once

#include "reports/reportload.h"

namespace tabulo::reports {

// Builds Level 1 into its grid; page 1 made current unless the report's column
// formats are faulty. Returns false when the program was ended.
bool buildLevel1(const GridModel &report, GridModel &level1, LevelState &state, ReportsHost &host);
// Builds Level 1/2 into its grid; page 1 made current. Returns false when the
// program was ended.
bool buildLevel12(const GridModel &report, GridModel &level12, LevelState &state,
                  ReportsHost &host);
// Builds Level 2 for state.groupNumber and state.groupTitle; page 2 made current.
bool buildLevel2(const GridModel &report, GridModel &level2, LevelState &state, ReportsHost &host);

inline const QString kWaitCaption1 = QStringLiteral("Generating Report. Please Wait.");
inline const QString kWaitCaption2 = QStringLiteral("Generating Report. Please Wait..");
inline const QString kWaitCaption3 = QStringLiteral("Generating Report. Please Wait...");

} // namespace tabulo::reports
