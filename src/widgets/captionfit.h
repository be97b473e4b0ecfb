#pragma once

class QWidget;
class QString;

namespace tabulo {

// Dialogs keep the positions and sizes their design gives in twips; where the desktop's
// font is wider than the design's, a caption would be cut off. This makes the control's
// font just small enough (never below 6 points) for its caption to fit the given width
// in pixels, leaving room for the indicator of a radio button or check box.
void fitCaptionFont(QWidget *control, const QString &caption, int width);

} // namespace tabulo
