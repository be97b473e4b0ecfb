#pragma once

#include <QWidget>

class QProgressBar;

// The progress window: a small frameless window in the middle of the screen holding
// only its bar, shown during long work (the ledger load and a preview's document build
// with a bar of their own steps) by the work state alone (longwork.h). The mouse pointer
// shows the hourglass while it is open.
namespace tabulo {

class frmProgress final : public QWidget
{
    Q_OBJECT

public:
    explicit frmProgress(QWidget *parent = nullptr);
    ~frmProgress() override;
    frmProgress(const frmProgress &) = delete;
    frmProgress &operator=(const frmProgress &) = delete;

    // Shows the window with the bar's range 0 to maximum and its value at 0.
    void open(int maximum);
    void setValue(int value);
    int value() const;
    void close();

    QProgressBar *bar() const { return m_bar; }
    bool isOpen() const { return m_open; }
    int maximum() const;
    // A short text on the bar, until the window closes (empty: none).
    void showNotice(const QString &text);
    QString notice() const;

protected:
    void hideEvent(QHideEvent *event) override;

private:
    QProgressBar *m_bar = nullptr;
    bool m_open = false;
};

} // namespace tabulo
