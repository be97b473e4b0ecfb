#pragma once

#include "find/findingrid.h"

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

namespace tabulo::find {

// The Find dialog: a text box and the buttons "Find" and "Cancel". It searches the
// grid fg from the top; a search that finds nothing brings it back with the text kept,
// a search that finds a row closes it. runFindDialog shows it.
class frmFindDialog final : public QDialog
{
    Q_OBJECT

public:
    explicit frmFindDialog(QWidget *parent = nullptr);

    GridModel *fg = nullptr; // the grid to search, set before the dialog is shown
    int found = -1;          // row found by the last search, -1 when none

    QLabel *Label1 = nullptr;
    QLineEdit *txtFind = nullptr;
    QPushButton *cmdOK = nullptr;
    QPushButton *cmdCancel = nullptr;

    // Whether the dialog was closed by "Find" (or Enter) rather than by "Cancel".
    bool searchRequested() const { return m_searchRequested; }
    void clearSearchRequest() { m_searchRequested = false; }

private:
    void cmdOK_Click();
    void cmdCancel_Click();
    int px(int twips) const;

    bool m_searchRequested = false;
};

// The Find command on a grid: shows a new Find dialog modally (through the dialog
// seam), owned by owner, searches from the top each time the user presses "Find",
// and shows the dialog again with its text after a miss. When the dialog has closed
// the grid is raised and given the focus. Returns the row found, or -1 when the user
// cancelled.
int runFindDialog(GridModel &grid, FindState &state, QWidget *owner);

} // namespace tabulo::find
