#pragma once

#include <QDialog>

class QLabel;

// The splash window of the start-up: a status line and the build.
class frm_Splash : public QDialog {
    Q_OBJECT

public:
    explicit frm_Splash(QWidget *parent = nullptr);
    void setStatus(const QString &text);

    QLabel *lbl_status;
    QLabel *lbl_build;
};
