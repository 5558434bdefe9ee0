/*
 * Builds the dialog as nested layouts: the window holds pic_progress, which holds the banner, the
 * frame with meter and step text, and the button row. Closing goes through reject(), which tests
 * whether the Close button is visible, so showing that button is what releases the window.
 */
#include "frm_progress.h"

#include "program_services.h"

#include <QGroupBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

frm_progress::frm_progress(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    setObjectName(QStringLiteral("frm_progress"));
    setWindowTitle(ctl::appTitle());
    setFixedSize(540, 124);

    pic_progress = new QWidget(this);
    pic_progress->setObjectName(QStringLiteral("pic_progress"));
    auto *banner = new QLabel(QStringLiteral("Upgrading the Corvane database"), pic_progress);
    QFont bold = banner->font();
    bold.setBold(true);
    banner->setFont(bold);
    auto *frame = new QGroupBox(pic_progress);
    ctMeter1 = new QProgressBar(frame);
    ctMeter1->setObjectName(QStringLiteral("ctMeter1"));
    // QProgressBar ignores a value outside its range: setValue(101) would leave the meter where it
    // was.
    ctMeter1->setRange(0, 100);
    ctMeter1->setValue(0);
    lbl_step = new QLabel(QStringLiteral("step"), frame);
    lbl_step->setObjectName(QStringLiteral("lbl_step"));
    lbl_step->setAlignment(Qt::AlignCenter);
    auto *frameLayout = new QVBoxLayout(frame);
    frameLayout->addWidget(ctMeter1);
    frameLayout->addWidget(lbl_step);

    cmd_close = new QPushButton(QStringLiteral("&Close"), pic_progress);
    cmd_close->setObjectName(QStringLiteral("cmd_close"));
    cmd_close->setDefault(true);
    // Hidden explicitly, or showing the dialog would show the button with it and reject() would
    // let the window close mid-step.
    cmd_close->hide();
    connect(cmd_close, &QPushButton::clicked, this, &QDialog::close);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(cmd_close);
    auto *inner = new QVBoxLayout(pic_progress);
    inner->addWidget(banner);
    inner->addWidget(frame);
    inner->addLayout(buttons);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(pic_progress);
}

void frm_progress::reject()
{
    // QDialog's close event also calls reject(), so a click on the button, wired to close(),
    // passes this test too.
    if (cmd_close->isVisible())
        QDialog::reject();
}
