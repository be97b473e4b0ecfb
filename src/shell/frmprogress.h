#pragma once

#include "core/progress.h"

#include <QWidget>

class QProgressBar;

// The progress window: a small frameless window in the middle of the screen holding
// only its bar, shown while the ledger loads or a preview builds its document. The
// mouse pointer shows the hourglass while it is open.
namespace tabulo {

class frmProgress final : public QWidget, public ProgressSink
{
    Q_OBJECT

public:
    explicit frmProgress(QWidget *parent = nullptr);
    ~frmProgress() override;
    frmProgress(const frmProgress &) = delete;
    frmProgress &operator=(const frmProgress &) = delete;

    void open(int maximum) override;
    void setValue(int value) override;
    int value() const override;
    void close() override;

    QProgressBar *bar() const { return m_bar; }
    bool isOpen() const { return m_open; }
    int maximum() const;
    // Counts the openings, so that whoever opened the window can tell whether it is still
    // theirs.
    int openings() const { return m_openings; }
    // A short text on the bar, until the window closes (empty: none).
    void showNotice(const QString &text);
    QString notice() const;

protected:
    void hideEvent(QHideEvent *event) override;

private:
    QProgressBar *m_bar = nullptr;
    bool m_open = false;
    int m_openings = 0;
};

} // namespace tabulo
