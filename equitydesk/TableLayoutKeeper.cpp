/*
 * Ties a table view to its own JSON layout file: keep sets the path and loads it, and the
 * destructor saves to that same path. The view is held by a QPointer, so a table deleted earlier
 * turns the save into a no-op.
 */
#include "equitydesk/TableLayoutKeeper.h"

#include "deskwidgets/TZQBiz_MessageBoxDlg.h"
#include "equitydesk/EquityDeskValues.h"
#include "viewkit/table/BaseTableView.h"
#include <QDir>
#include <QFileInfo>

TableLayoutKeeper::~TableLayoutKeeper()
{
    save();
}

QString TableLayoutKeeper::layoutPath(const QString& name)
{
    return QFileInfo(equitydesk::moduleSettingsPath()).absolutePath() + QStringLiteral("/EquityDeskTable_") + name
           + QStringLiteral(".json");
}

void TableLayoutKeeper::keep(BaseTableView* view, const QString& name)
{
    m_view = view;
    if (!view)
        return;
    // The path comes first: the load is given an empty one, and save() later reads the path back
    // from the view.
    view->setConfigPath(layoutPath(name));
    view->loadConfig(QString());   // none yet: the table keeps its declared widths
    const QString notice = view->keptLayoutNotice();
    if (notice.isEmpty())
        return;
    // said beside the module without holding up the table's construction
    auto* box = new TZQBiz_MessageBoxDlg(view->window());
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->SetWndSize(430, 170);
    box->SetShowButtonText(QString(), QString());
    box->ShowMessage(notice, QStringLiteral("提示"), 0, 1);
    box->open();
}

bool TableLayoutKeeper::save() const
{
    if (!m_view || m_view->getConfigPath().isEmpty())
        return false;
    const QString folder = QFileInfo(m_view->getConfigPath()).absolutePath();
    // The folder is created before writing; failure is only logged, as the destructor has nobody
    // to report to.
    if (!QDir().mkpath(folder) || !m_view->saveConfig(QString())) {
        qWarning("stock module: the table layout %s cannot be written", qUtf8Printable(m_view->getConfigPath()));
        return false;
    }
    return true;
}
