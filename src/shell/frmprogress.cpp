#include "frmprogress.h"

#include <QApplication>
#include <QGuiApplication>
#include <QProgressBar>
#include <QScreen>
#include <QVBoxLayout>

namespace tabulo {
namespace {

// 6030 by 390 twips at 15 twips a pixel.
constexpr int kWidthTwips = 6030;
constexpr int kHeightTwips = 390;
constexpr int kTwipsPerPixel = 15;

} // namespace

frmProgress::frmProgress(QWidget *parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("frmProgress"));
    // Shown in the middle of long work, it never takes the focus from the window the
    // user works in.
    setAttribute(Qt::WA_ShowWithoutActivating);
    m_bar = new QProgressBar(this);
    m_bar->setObjectName(QStringLiteral("bar"));
    m_bar->setTextVisible(false);
    // A screen reader names the window and its bar and reads the bar's value.
    setAccessibleName(QStringLiteral("Progress"));
    m_bar->setAccessibleName(QStringLiteral("Progress"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_bar);
    setFixedSize(kWidthTwips / kTwipsPerPixel, kHeightTwips / kTwipsPerPixel);
}

frmProgress::~frmProgress()
{
    if (m_open)
        QApplication::restoreOverrideCursor();
}

void frmProgress::open(int maximum)
{
    m_bar->setRange(0, qMax(maximum, 0));
    m_bar->setValue(0);
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->geometry().center() - rect().center());
    show();
    if (!m_open)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    m_open = true;
}

int frmProgress::maximum() const
{
    return m_bar->maximum();
}

void frmProgress::showNotice(const QString &text)
{
    m_bar->setFormat(text);
    m_bar->setTextVisible(!text.isEmpty());
    m_bar->setAccessibleDescription(text);
}

QString frmProgress::notice() const
{
    return m_bar->isTextVisible() ? m_bar->format() : QString();
}

void frmProgress::setValue(int value)
{
    m_bar->setValue(qBound(m_bar->minimum(), value, m_bar->maximum()));
}

int frmProgress::value() const
{
    return m_bar->value();
}

void frmProgress::close()
{
    hide();
}

void frmProgress::hideEvent(QHideEvent *event)
{
    // However the window goes away (close(), Quit closing every window), the pointer
    // comes back.
    if (m_open)
        QApplication::restoreOverrideCursor();
    m_open = false;
    showNotice(QString());
    QWidget::hideEvent(event);
}

} // namespace tabulo
