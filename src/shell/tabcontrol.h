#pragma once

#include <QList>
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

    // What becomes of the keyboard focus when a page becomes current while the focus is
    // on the page going: Passed on to the first control of the new page, or Kept with
    // the tab control (no control of the new page receives it unasked).
    enum class PageFocus { PassedOn, Kept };
    int addPage(const QString &caption, QWidget *page, PageFocus focus = PageFocus::PassedOn);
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
    QList<PageFocus> m_focus;
    QString m_tag;
    SwitchHandler m_switchHandler;
};

} // namespace tabulo
