#include "asset_list_window.h"

#include "frm_control.h"

#include <QApplication>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QToolButton>

namespace hardware {

namespace {

const QString EditCaption = QStringLiteral("Edi&t");

}

AssetListWindow::AssetListWindow(frm_control &session, lists::ListDefinition definition, const QString &allocationColumn,
                                 const QString &disposalKind, QWidget *parent)
    : lists::ListWindow(session, std::move(definition), parent), m_disposalKind(disposalKind)
{
    // The value repeats the operator: the WHERE builder skips a row without a value.
    opt_all = addOption(QStringLiteral("opt_all"), QStringLiteral("All"), QString());
    opt_allocated = addOption(QStringLiteral("opt_allocated"), QStringLiteral("Allocated"),
                              allocationColumn + QStringLiteral("::Text::Is Not Null::Is Not Null"));
    opt_notAllocated = addOption(QStringLiteral("opt_notAllocated"), QStringLiteral("Not Allocated"),
                                 allocationColumn + QStringLiteral("::Text::Is Null::Is Null"));
    cmd_dispose = cmd_delete;
    cmd_dispose->setObjectName(QStringLiteral("cmd_dispose"));
    cmd_dispose->setText(QStringLiteral("Dis&pose"));
}

AssetListWindow::~AssetListWindow() = default;

void AssetListWindow::resetControls()
{
    cmd_edit->setText(EditCaption);
    for (QWidget *w : {static_cast<QWidget *>(cmd_help), static_cast<QWidget *>(cmd_exportList),
                       static_cast<QWidget *>(cmd_datasheetView), static_cast<QWidget *>(cmd_configureList),
                       static_cast<QWidget *>(cmd_duplicateRecord), static_cast<QWidget *>(cmd_add),
                       static_cast<QWidget *>(cmd_dispose)})
        w->setVisible(true);
}

void AssetListWindow::startPicking(const QString &editCaption, const QList<QWidget *> &hidden)
{
    for (QWidget *w : hidden)
        w->setVisible(false);
    cmd_edit->setText(editCaption);
}

bool AssetListWindow::isPicking() const
{
    return cmd_edit->text() != EditCaption;
}

void AssetListWindow::editSelected()
{
    // Pressed as the button once the list's own event is over: a picker closes the
    // window, which must not happen inside the list's handling of the click or key.
    QTimer::singleShot(0, cmd_edit, &QPushButton::click);
}

void AssetListWindow::deleteSelected()
{
    if (!isPicking())
        cmd_dispose_Click();
}

void AssetListWindow::cmd_edit_Click()
{
    if (!isPicking()) {
        lists::ListWindow::cmd_edit_Click(); // the record window reads the key of the current row
        return;
    }
    QApplication::processEvents();
    if (!selectedKey().isEmpty())
        pickSelected();
}

void AssetListWindow::cmd_dispose_Click()
{
    // The disposal dialog acts on the selected rows and refills the list.
    if (!selectedKey().isEmpty())
        session().openWindow(QStringLiteral("frm_dispose"), {m_disposalKind});
}

}
