#pragma once

#include "layouts/layoutstore.h"

#include <QDialog>

#include <functional>

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

// The dialog dlgManageUserDefs: lists the layouts of the report type shown in the ledger
// grid (the layout menu's shown slots) and lets the user rename one, delete it or open it
// for editing. It keeps no state beyond its controls; the store does the work and, while
// the dialog is open, refills its list after a rename and closes it after a deletion.
namespace tabulo::layouts {

class ManageLayoutsDialog final : public QDialog
{
    Q_OBJECT

public:
    // editLayout opens the layout at the given index in edit mode (the editor's
    // editExistingLayout).
    ManageLayoutsDialog(LayoutStore &store, QString reportType,
                        std::function<void(int index)> editLayout, QWidget *parent = nullptr);
    ~ManageLayoutsDialog() override;

    void refreshLayoutList();

    // The layout index of the selected entry, or -1.
    int selectedIndex() const;

    QListWidget *lstLayouts() const { return m_list; }
    QLineEdit *txtedit() const { return m_edit; }

    void deleteClicked();
    void renameClicked();
    void editClicked();

private:
    void entryClicked();

    LayoutStore &m_store;
    QString m_reportType;
    std::function<void(int)> m_editLayout;
    QLabel *m_label = nullptr;
    QListWidget *m_list = nullptr;
    QLineEdit *m_edit = nullptr;
    QPushButton *m_close = nullptr;
    QPushButton *m_delete = nullptr;
    QPushButton *m_editButton = nullptr;
    QPushButton *m_rename = nullptr;
};

// Shows the dialog modally through the dialog seam.
int showManageLayouts(LayoutStore &store, const QString &reportType,
                      std::function<void(int index)> editLayout, QWidget *owner);

} // namespace tabulo::layouts
