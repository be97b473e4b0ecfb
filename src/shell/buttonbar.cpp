/*
 * Builds a toolbar from QActions and keeps them in one list, in the order they were added, so that
 * a button can be found by position or by key. addButton and addGap stamp the position on the
 * action and then append it; the static readers take key, tag and index back from those
 * properties. A click travels from the action's triggered signal to buttonClick.
 */
#include "buttonbar.h"

#include <QMenu>
#include <QToolButton>

namespace tabulo {

ButtonBar::ButtonBar(const QString &name, QWidget *parent) : QToolBar(parent)
{
    setObjectName(name);
    setMovable(false);
    setFloatable(false);
    setToolButtonStyle(Qt::ToolButtonTextOnly);
}

QAction *ButtonBar::addButton(const QString &caption, const QString &key, const QString &tag,
                              const QString &toolTip)
{
    QAction *action = addAction(caption);
    action->setObjectName(key);
    action->setProperty("Key", key);
    action->setProperty("Tag", tag);
    // The index is read before the append, hence the + 1: after two buttons and a gap the next
    // button gets 4.
    action->setProperty("Index", int(m_buttons.size()) + 1);
    // An empty tool tip keeps the bar from showing the caption as one.
    action->setToolTip(toolTip);
    m_buttons.append(action);
    // A click on a button leaves the keyboard focus with the control that has it. A
    // screen reader names the button by its caption without the mnemonic mark.
    if (QWidget *widget = widgetForAction(action)) {
        widget->setFocusPolicy(Qt::NoFocus);
        widget->setAccessibleName(QString(caption).remove(QLatin1Char('&')));
        widget->setAccessibleDescription(toolTip);
    }
    connect(action, &QAction::triggered, this, [this, action] { Q_EMIT buttonClick(action); });
    return action;
}

void ButtonBar::addGap()
{
    QAction *separator = addSeparator();
    separator->setProperty("Index", int(m_buttons.size()) + 1);
    m_buttons.append(separator);
}

void ButtonBar::setDropDown(QAction *button, QMenu *menu)
{
    // A gap has no tool button, so the cast gives null and no menu is set.
    auto *tool = qobject_cast<QToolButton *>(widgetForAction(button));
    if (!tool)
        return;
    tool->setMenu(menu);
    tool->setPopupMode(QToolButton::MenuButtonPopup);
}

QAction *ButtonBar::button(int index) const
{
    if (index < 1 || index > m_buttons.size())
        return nullptr;
    return m_buttons.at(index - 1);
}

QAction *ButtonBar::button(const QString &key) const
{
    // The first match wins. Without the separator test an empty key would find a gap, whose
    // objectName is not set.
    for (QAction *action : m_buttons) {
        if (!action->isSeparator() && action->objectName() == key)
            return action;
    }
    return nullptr;
}

QString ButtonBar::key(const QAction *button)
{
    return button ? button->property("Key").toString() : QString();
}

QString ButtonBar::tag(const QAction *button)
{
    return button ? button->property("Tag").toString() : QString();
}

int ButtonBar::index(const QAction *button)
{
    return button ? button->property("Index").toInt() : 0;
}

} // namespace tabulo
