#pragma once

#include <QList>
#include <QToolBar>

class QMenu;

// A toolbar whose buttons are addressed as the program addresses them: by their
// 1-based index (separators count), by their key and by their tag. A button is a
// QAction whose objectName is its key; its index and tag are the properties "Index"
// and "Tag".
namespace tabulo {

class ButtonBar final : public QToolBar
{
    Q_OBJECT

public:
    explicit ButtonBar(const QString &name, QWidget *parent = nullptr);
    ButtonBar(const ButtonBar &) = delete;
    ButtonBar &operator=(const ButtonBar &) = delete;

    QAction *addButton(const QString &caption, const QString &key, const QString &tag = {},
                       const QString &toolTip = {});
    void addGap();
    // Gives the button a drop-down menu beside its own click.
    void setDropDown(QAction *button, QMenu *menu);

    int count() const { return int(m_buttons.size()); }
    QAction *button(int index) const; // 1-based; nullptr outside the buttons
    QAction *button(const QString &key) const;
    static QString key(const QAction *button);
    static QString tag(const QAction *button);
    static int index(const QAction *button);

Q_SIGNALS:
    // A button (not a separator) was clicked.
    void buttonClick(QAction *button);

private:
    QList<QAction *> m_buttons;
};

} // namespace tabulo
