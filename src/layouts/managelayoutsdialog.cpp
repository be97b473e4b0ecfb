/*
 * Builds the fixed-size dialog control by control and turns its button clicks into calls on the
 * store. Entries come from the store's menu and carry their layout index as item data, which the
 * delete, rename and edit handlers read back from the selection. The constructor connects the
 * controls and installs the store's two hooks before it fills the list; the destructor takes the
 * hooks out again. Edit leaves through the caller's callback and not through the store.
 */
#include "layouts/managelayoutsdialog.h"

#include "core/messages.h"
#include "widgets/dialogseam.h"

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

namespace tabulo::layouts {

namespace {

// At 96 pixels per inch, a pixel is 1440 / 96 = 15 twips.
constexpr int kTwipsPerPixel = 15;

QRect twipsRect(int left, int top, int width, int height)
{
    // Integer division drops any remainder; 3015 by 2985 twips gives 201 by 199 pixels.
    return QRect(left / kTwipsPerPixel, top / kTwipsPerPixel, width / kTwipsPerPixel,
                 height / kTwipsPerPixel);
}

} // namespace

ManageLayoutsDialog::ManageLayoutsDialog(LayoutStore &store, QString reportType,
                                         std::function<void(int)> editLayout, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint),
      m_store(store), m_reportType(std::move(reportType)), m_editLayout(std::move(editLayout))
{
    setObjectName(QStringLiteral("dlgManageUserDefs"));
    setWindowTitle(QStringLiteral("User Defined Layouts"));
    setFixedSize(4575 / kTwipsPerPixel, 4095 / kTwipsPerPixel);

    m_label = new QLabel(QStringLiteral("Select Layout "), this);
    m_label->setObjectName(QStringLiteral("Label1"));
    m_label->setGeometry(twipsRect(120, 120, 3015, 255));

    m_list = new QListWidget(this);
    m_list->setObjectName(QStringLiteral("lstLayouts"));
    m_list->setGeometry(twipsRect(120, 360, 3015, 2985));

    m_edit = new QLineEdit(this);
    m_edit->setObjectName(QStringLiteral("txtedit"));
    m_edit->setGeometry(twipsRect(120, 3600, 3015, 375));

    const auto button = [this](const char *name, const QString &caption, int top) {
        auto *b = new QPushButton(caption, this);
        b->setObjectName(QLatin1String(name));
        b->setGeometry(twipsRect(3240, top, 1215, 375));
        // QDialog would otherwise let Enter in the text box press a button.
        b->setAutoDefault(false);
        return b;
    };
    m_close = button("CloseButton", QStringLiteral("Exit"), 360);
    m_delete = button("cmdDelete", QStringLiteral("Delete"), 1440);
    m_editButton = button("cmdEdit", QStringLiteral("Edit"), 2520);
    m_rename = button("cmdRename", QStringLiteral("Rename"), 3600);
    // Nothing is selected yet; entryClicked enables these three with the first selection.
    m_delete->setEnabled(false);
    m_editButton->setEnabled(false);
    m_rename->setEnabled(false);

    connect(m_close, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_delete, &QPushButton::clicked, this, &ManageLayoutsDialog::deleteClicked);
    connect(m_editButton, &QPushButton::clicked, this, &ManageLayoutsDialog::editClicked);
    connect(m_rename, &QPushButton::clicked, this, &ManageLayoutsDialog::renameClicked);
    connect(m_list, &QListWidget::itemSelectionChanged, this, &ManageLayoutsDialog::entryClicked);

    // Both hooks capture this dialog, so they must not outlive it; see the destructor.
    m_store.refreshManageList = [this] { refreshLayoutList(); };
    m_store.closeManageDialog = [this] { done(QDialog::Accepted); };
    refreshLayoutList();
}

ManageLayoutsDialog::~ManageLayoutsDialog()
{
    m_store.refreshManageList = nullptr;
    m_store.closeManageDialog = nullptr;
}

void ManageLayoutsDialog::refreshLayoutList()
{
    // Entries carry the index of their layout; in a file whose numbering has gaps the
    // entries are still listed in slot order.
    const QSignalBlocker blocker(m_list);
    // Clearing also drops the selection and deletes the items, so no item pointer may be kept
    // across a refill.
    m_list->clear();
    for (const LayoutSlot &slot : m_store.menu().cd1) {
        if (!slot.visible)
            continue;
        auto *item = new QListWidgetItem(slot.caption, m_list);
        // Row and index can differ: with slots 0 and 3 shown, row 1 yields 3.
        item->setData(Qt::UserRole, slot.index);
    }
}

int ManageLayoutsDialog::selectedIndex() const
{
    const QList<QListWidgetItem *> selected = m_list->selectedItems();
    if (selected.isEmpty())
        return -1;
    return selected.first()->data(Qt::UserRole).toInt();
}

void ManageLayoutsDialog::entryClicked()
{
    const QList<QListWidgetItem *> selected = m_list->selectedItems();
    if (selected.isEmpty())
        return;
    m_delete->setEnabled(true);
    m_rename->setEnabled(true);
    m_editButton->setEnabled(true);
    m_edit->setText(selected.first()->text());
}

void ManageLayoutsDialog::deleteClicked()
{
    const int index = selectedIndex();
    if (index < 0)
        return;
    // The store closes the dialog; a failure is reported once it is closed.
    const StoreResult result = m_store.deleteLayout(m_reportType, index);
    // Closes the dialog whatever the status, so a failed deletion does not leave it open behind
    // the message.
    done(QDialog::Accepted);
    reportStoreResult(result);
}

void ManageLayoutsDialog::renameClicked()
{
    const QList<QListWidgetItem *> selected = m_list->selectedItems();
    if (selected.isEmpty())
        return;
    const QString newName = m_edit->text();
    // An unchanged or blank name is ignored without a message; other names go on untrimmed.
    if (newName == selected.first()->text() || newName.trimmed().isEmpty())
        return;
    if (!isStorableName(newName)) {
        showMessage(layoutNameBracketMessage(), kDefaultTitle, MsgIcon::Warning);
        return;
    }
    // Taken out before the store is called, because its refill of the list deletes the selected
    // item.
    const int index = selected.first()->data(Qt::UserRole).toInt();
    reportStoreResult(m_store.updateLayout(m_reportType, index, newName, std::nullopt));
}

void ManageLayoutsDialog::editClicked()
{
    const int index = selectedIndex();
    if (index < 0)
        return;
    // Calling an empty std::function would throw. The callback runs while the dialog is still
    // open, and done follows once it returns.
    if (m_editLayout)
        m_editLayout(index);
    done(QDialog::Accepted);
}

int showManageLayouts(LayoutStore &store, const QString &reportType,
                      std::function<void(int)> editLayout, QWidget *owner)
{
    // Leaving this scope destroys the dialog and so removes its hooks from the store.
    ManageLayoutsDialog dialog(store, reportType, std::move(editLayout), owner);
    return execDialog(dialog);
}

} // namespace tabulo::layouts
