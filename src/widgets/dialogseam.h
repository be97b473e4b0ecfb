#pragma once

class QDialog;

// The program's own modal dialogs are shown through this seam, so that a test can
// fill a dialog in and answer it instead of waiting for a user.
namespace tabulo {

class DialogSeam
{
public:
    virtual ~DialogSeam() = default;
    // Shows the dialog modally and returns its result (QDialog::Accepted or Rejected).
    virtual int exec(QDialog &dialog) = 0;
};

// nullptr restores the default, QDialog::exec(). The caller keeps ownership.
void setDialogSeam(DialogSeam *seam);
int execDialog(QDialog &dialog);

} // namespace tabulo

class QWidget;
class QString;

namespace tabulo {

// Dialogs keep the positions and sizes their design gives in twips; where the desktop's
// font is wider than the design's, a caption would be cut off. This makes the control's
// font just small enough (never below 6 points) for its caption to fit the given width
// in pixels, leaving room for the indicator of a radio button or check box.
void fitCaptionFont(QWidget *control, const QString &caption, int width);

} // namespace tabulo
