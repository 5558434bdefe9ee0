#include "frm_MDI.h"

#include <QMdiArea>

frm_MDI::frm_MDI(ctl::AppContext &ctx, QWidget *parent)
    : QMainWindow(parent)
    , m_ctx(ctx)
    , m_mdiArea(new QMdiArea(this))
{
    setObjectName(QStringLiteral("frm_MDI"));
    setWindowTitle(ctl::appTitle());
    m_mdiArea->setObjectName(QStringLiteral("mdiArea"));
    setCentralWidget(m_mdiArea);
}

QMdiArea *frm_MDI::mdiArea() const
{
    return m_mdiArea;
}
