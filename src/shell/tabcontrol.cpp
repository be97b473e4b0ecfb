#include "tabcontrol.h"

namespace tabulo {

TabControl::TabControl(QWidget *parent) : QStackedWidget(parent)
{
    setObjectName(QStringLiteral("vsIndexTabcodes"));
}

int TabControl::addPage(const QString &caption, QWidget *page)
{
    m_captions.append(caption);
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
    setCurrentIndex(index);
    return true;
}

} // namespace tabulo
