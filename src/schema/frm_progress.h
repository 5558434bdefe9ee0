#pragma once

#include <QDialog>

class QLabel;
class QProgressBar;
class QPushButton;

// The progress window of the schema upgrade: a meter from 0 to 100, the step's
// text under it, and a Close button the steps show when they are done.
class frm_progress : public QDialog {
    Q_OBJECT

public:
    explicit frm_progress(QWidget *parent = nullptr);

    // Escape closes the window only once its Close button is shown: while a step
    // runs, the window stays until the step is done.
    void reject() override;

    QWidget *pic_progress;
    QProgressBar *ctMeter1;
    QLabel *lbl_step;
    QPushButton *cmd_close;
};
