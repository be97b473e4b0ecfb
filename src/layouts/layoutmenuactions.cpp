/*
 * Copies each menu slot onto the action at the same position. Hidden slots are copied too, so an
 * emptied slot does not keep the caption and index of its former layout.
 */
#include "layouts/layoutmenuactions.h"

#include <QAction>

namespace tabulo::layouts {

void mirrorLayoutMenu(const LayoutMenu &menu, QAction *sepudl,
                      const std::array<QAction *, kLayoutSlotCount> &cd1)
{
    if (sepudl)
        sepudl->setVisible(menu.separatorVisible);
    for (std::size_t i = 0; i < cd1.size(); ++i) {
        QAction *action = cd1[i];
        if (!action)
            continue;
        const LayoutSlot &slot = menu.cd1[i];
        action->setText(slot.caption);
        action->setData(slot.index);
        action->setVisible(slot.visible);
    }
}

} // namespace tabulo::layouts
