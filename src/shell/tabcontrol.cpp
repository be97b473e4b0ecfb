#include "tabcontrol.h"

#include <QWidget>

namespace tabulo {

TabControl::TabControl(QWidget *parent) : QStackedWidget(parent)
{
    setObjectName(QStringLiteral("vsIndexTabcodes"));
}

int TabControl::addPage(const QString &caption, QWidget *page, PageFocus focus)
{
    m_captions.append(caption);
    m_focus.append(focus);
    return addWidget(page);
}

bool TabControl::setCurrTab(int index)
{
    // An index without a page is refused before the handler sees it.
    if (index < 0 || index >= count())
        return false;
    bool refuse = false;
    if (m_switchHandler)
        m_switchHandler(index, &refuse);
    if (refuse)
        return currentIndex() == index;
    // The stack hands the focus to the new page when it was on the page going. For a page
    // that keeps it out, the focus is parked on the tab control first.
    if (index != currentIndex() && m_focus.value(index) == PageFocus::Kept) {
        QWidget *outgoing = currentWidget();
        QWidget *focus = window()->focusWidget();
        if (outgoing && focus && outgoing->isAncestorOf(focus))
            setFocus(Qt::OtherFocusReason);
    }
    setCurrentIndex(index);
    return true;
}

} // namespace tabulo
