/*
 * Builds the frameless start-up window and keeps its status line current. The constructor stacks a
 * centred title and subtitle over a bottom row that holds the status text and the build number.
 * The session's start-up then calls setStatus as it goes from step to step, and deletes the window
 * before the login runs.
 */
#include "frm_Splash.h"

#include "program_services.h"

#include <QLabel>
#include <QVBoxLayout>

frm_Splash::frm_Splash(QWidget *parent)
    : QDialog(parent, Qt::SplashScreen | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("frm_Splash"));
    setAutoFillBackground(true);
    // The labels made below inherit this palette, so the white text needs no setting on each of
    // them.
    QPalette p = palette();
    p.setColor(QPalette::Window, QColor(0x40, 0x40, 0x40));
    p.setColor(QPalette::WindowText, Qt::white);
    setPalette(p);
    setFixedSize(480, 300);

    auto *title = new QLabel(ctl::appTitle(), this);
    QFont big = title->font();
    big.setPointSize(26);
    big.setBold(true);
    title->setFont(big);
    title->setAlignment(Qt::AlignCenter);
    auto *subtitle = new QLabel(QStringLiteral("IT inventory, help desk and purchasing"), this);
    subtitle->setAlignment(Qt::AlignCenter);

    lbl_status = new QLabel(QStringLiteral("Loading Corvane..."), this);
    lbl_status->setObjectName(QStringLiteral("lbl_status"));
    lbl_build = new QLabel(this);
    lbl_build->setObjectName(QStringLiteral("lbl_build"));
    lbl_build->setText(QStringLiteral("build %1.%2.%3")
                           .arg(ctl::appVersionMajor())
                           .arg(ctl::appVersionMinor())
                           .arg(ctl::appVersionRevision()));

    auto *bottom = new QHBoxLayout;
    bottom->addWidget(lbl_status, 1);
    bottom->addWidget(lbl_build);
    auto *layout = new QVBoxLayout(this);
    layout->addStretch(1);
    layout->addWidget(title);
    layout->addWidget(subtitle);
    layout->addStretch(1);
    layout->addLayout(bottom);
}

void frm_Splash::setStatus(const QString &text)
{
    lbl_status->setText(text);
    // setText only schedules a paint for the event loop; repaint draws the new text before the
    // start-up's next step begins.
    lbl_status->repaint();
}
