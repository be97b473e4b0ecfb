#pragma once

#include <QStackedWidget>
#include <QStringList>

#include <functional>

// The analysis window's tab control: pages switched only by the program, their tab
// strip never shown. A switch runs the page switch handler first, which may refuse it.
// The current page is the property CurrTab, so that the developer commands can step
// it on whichever child window is active; Tag holds the find command's marker text.
namespace tabulo {

class TabControl final : public QStackedWidget
{
    Q_OBJECT
    Q_PROPERTY(int CurrTab READ CurrTab WRITE setCurrTab)
    Q_PROPERTY(QString Tag READ Tag WRITE setTag)

public:
    explicit TabControl(QWidget *parent = nullptr);
    TabControl(const TabControl &) = delete;
    TabControl &operator=(const TabControl &) = delete;

    int addPage(const QString &caption, QWidget *page);
    QString caption(int index) const { return m_captions.value(index); }

    int CurrTab() const { return currentIndex(); }
    // Runs the switch handler; the page becomes current unless the handler refuses.
    // Returns whether the page is current afterwards.
    bool setCurrTab(int index);

    QString Tag() const { return m_tag; }
    void setTag(const QString &tag) { m_tag = tag; }

    using SwitchHandler = std::function<void(int newIndex, bool *refuse)>;
    void setSwitchHandler(SwitchHandler handler) { m_switchHandler = std::move(handler); }

private:
    QStringList m_captions;
    QString m_tag;
    SwitchHandler m_switchHandler;
};

} // namespace tabulo
