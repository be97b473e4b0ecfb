/*
 * Shrinks a control's font by quarter points until the caption fits beside the indicator.
 */
#include "widgets/captionfit.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QFontMetrics>
#include <QRadioButton>
#include <QStyle>

namespace tabulo {

void fitCaptionFont(QWidget *control, const QString &caption, int width)
{
    int reserved = 4;
    if (qobject_cast<QRadioButton *>(control))
        reserved += control->style()->pixelMetric(QStyle::PM_ExclusiveIndicatorWidth) +
                    control->style()->pixelMetric(QStyle::PM_RadioButtonLabelSpacing);
    else if (qobject_cast<QCheckBox *>(control))
        reserved += control->style()->pixelMetric(QStyle::PM_IndicatorWidth) +
                    control->style()->pixelMetric(QStyle::PM_CheckBoxLabelSpacing);
    else if (qobject_cast<QAbstractButton *>(control))
        reserved += 8;
    const int available = width - reserved;
    QFont font = control->font();
    // A font sized in pixels reports -1 points; the search then starts from 9.
    double size = font.pointSizeF() > 0 ? font.pointSizeF() : 9.0;
    // From 9 points, twelve steps reach 6.0 and end the loop even if the caption is still too
    // wide.
    while (size > 6.0 && QFontMetrics(font).horizontalAdvance(caption) > available) {
        size -= 0.25;
        font.setPointSizeF(size);
    }
    // Setting an unchanged font would stop the control following its parent's.
    if (font != control->font())
        control->setFont(font);
}

} // namespace tabulo
