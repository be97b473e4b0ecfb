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
