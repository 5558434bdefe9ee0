#pragma once

#include "app_context.h"

#include <QMainWindow>

class QMdiArea;

// The main window: every other window of the program opens inside its MDI area.
class frm_MDI : public QMainWindow {
    Q_OBJECT

public:
    explicit frm_MDI(ctl::AppContext &ctx, QWidget *parent = nullptr);

    QMdiArea *mdiArea() const;

private:
    ctl::AppContext &m_ctx;
    QMdiArea *m_mdiArea;
};
