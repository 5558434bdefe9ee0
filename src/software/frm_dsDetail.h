#pragma once

#include "detail_window.h"

#include <QString>

class QCheckBox;
class QLabel;
class QLineEdit;
class frm_control;

namespace software {

// "Software Signature Details": one row of DetectableSoftware, added or changed,
// bound through `ado_dsDetail`. It opens on the key of the signature list's current
// row ("EditMode", exactly) or starts a new signature, protected by default (any
// other word). A save marks the signature list's pubNeedRequery; closing the window
// in any way refills that list.
class frm_dsDetail : public lists::DetailWindow {
    Q_OBJECT

public:
    static constexpr const char *WindowName = "frm_dsDetail";

    // The loaded window, or a new one (deleted when it closes).
    static frm_dsDetail &open(frm_control &session);

    explicit frm_dsDetail(frm_control &session, QWidget *parent = nullptr);
    ~frm_dsDetail() override;

    // An error is shown, and the window is not shown when it came before the showing.
    void ShowMe(const QString &myOpenArgs);

    QLabel *lbl_dsEXE;
    QLineEdit *txt_dsEXE;
    QLabel *lbl_dsProduct;
    QLineEdit *txt_dsProduct;
    QCheckBox *chk_dsProtect, *chk_dsOverride, *chk_dsIgnore, *chk_dsFlag;

    // Add mode only: saves the signature and starts the next one.
    void cmd_add_Click();
    void cmd_close_Click();

protected:
    void backToKey() override;

private:
    void setSignatureCaptions();
    void startNewSignature();
    // Writes what was typed into the row; without a key says so and gives false,
    // otherwise turns the row's empty texts into Nulls and saves it. Throws the
    // back-end's refusal.
    bool saveSignature();
    void markListForRequery();
};

}
