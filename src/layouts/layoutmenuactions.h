#pragma once

#include "layouts/layoutmenu.h"

#include <array>

class QAction;

namespace tabulo::layouts {

// Shows the layout menu on the shell's actions: the separator `sepudl` and the twenty
// slots `cd1(0)` to `cd1(19)` (visibility, caption, and the layout's index as the
// action's data). A triggered slot n goes to LayoutEditor::layoutSlotChosen(n), which
// takes the definition from the LayoutMenu. Null actions are skipped.
void mirrorLayoutMenu(const LayoutMenu &menu, QAction *sepudl,
                      const std::array<QAction *, kLayoutSlotCount> &cd1);

} // namespace tabulo::layouts
