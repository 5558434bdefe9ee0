#pragma once

#include "definition_editor.h"

#include <QString>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QToolButton;
class frm_control;
namespace ctl {
class DropDown;
class ListControl;
}
namespace rpt {
class Preview;
}

namespace reporting {

// "Report Details": one row of tbl_report, bound through `ado_reportDetail`, in which
// a report is defined: its title, category and owner, its source (one table, one
// join title and type, or a custom SQL text), the fields it shows in their order with
// an aggregate each, the field it is grouped on, the field it is sorted by, three
// options and its page setup.
//
// "EditMode" (in any case) opens the report of the report list's selected row; any
// other word starts a new report in the list's chosen category, with the page setup
// the hidden preview `vp` holds. A stored report of a type other than "SINGLE",
// "JOIN" and "SQL" (the built-in documents) offers its page setup alone. Add/Close
// and Change/Close check the group-by field and the title, write the stored query
// from Report Fields and store the row; a change still pending is asked about
// before the window closes by its close box or Esc, and the report list asks before
// it opens the window on another report.
class frm_reportDetail : public DefinitionEditor {
    Q_OBJECT

public:
    static constexpr const char *WindowName = "frm_reportDetail";

    // The loaded window, or a new one (deleted when it closes).
    static frm_reportDetail &open(frm_control &session);

    explicit frm_reportDetail(frm_control &session, QWidget *parent = nullptr);
    ~frm_reportDetail() override;

    void ShowMe(const QString &myOpenArgs);

    QTabWidget *tab_reportDetail;
    QLabel *txt_editableProperties;
    // General
    QLabel *lbl_repTitle;
    QLineEdit *txt_repTitle;
    QLabel *lbl_repCategory;
    QComboBox *cmb_repCategory;
    QLabel *lbl_repOwner;
    QComboBox *cmb_repOwner;
    QLabel *lbl_owner;
    QRadioButton *opt_single;
    QGroupBox *frame_single;
    QLabel *lbl_repBaseTable;
    QComboBox *cmb_repBaseTable;
    QRadioButton *opt_join;
    QGroupBox *frame_join;
    QLabel *lbl_repJoinString;
    QComboBox *cmb_repJoinString;
    QLabel *lbl_repJoinType;
    QComboBox *cmb_repJoinType;
    QRadioButton *opt_SQL;
    // Fields
    ctl::ListControl *ctList2; // Available Fields
    ctl::ListControl *ctList1; // Report Fields, check columns 2 to 8 the aggregate codes
    QLabel *lbl_dragDrop;
    QToolButton *cmd_up;
    QToolButton *cmd_down;
    QLabel *lbl_repSortBy;
    ctl::DropDown *cmb_repSortBy;
    QLabel *lbl_repGroupBy;
    ctl::DropDown *cmb_repGroupBy;
    QCheckBox *chk_repGroupByFirst;
    QCheckBox *chk_repShowCalcHeads;
    QCheckBox *chk_repPrompt;
    // SQL
    QLabel *lbl_sqlWarning;
    QLabel *lbl_repSQL;
    QPlainTextEdit *txt_repSql;
    QPushButton *cmd_testSQL;
    // Bottom row
    QPushButton *cmd_pageSetup;
    db::DataControl *ado_reportDetail;
    rpt::Preview *vp; // hidden: holds the page setup and offers its dialog

    void cmd_close_Click();
    void cmd_pageSetup_Click();
    void cmd_testSQL_Click();
    void cmd_up_Click();
    void cmd_down_Click();

    // The type the row had when it was loaded ("SINGLE" for Null).
    const QString &loadedRepType() const { return m_loadedRepType; }

protected:
    void backToKey() override;
    void unloaded() override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void returnToFirstOpening();
    void setReportCaptions();
    void fillReportLists();
    void loadReportDefinition(bool newRow);
    void copyPageSetupToRow();
    void passPageSetupToPreview();
    void loadReportFields();
    void applyReportType();
    void resetFieldChoices();
    void sourcePicked(bool baseTable);
    void buildReportString();
    void guardSql();
    void sqlChanged();

    // Moving fields between and within the lists.
    void moveByDoubleClick(ctl::ListControl *from, ctl::ListControl *to);
    void dropped(ctl::ListControl *onto, int row);
    void fieldsChanged();
    void swapReportFields(int a, int b);
    void keepOneAggregate(int row, int column);
    void addField(ctl::ListControl *list, int row, const QString &text, const QString &reference);

    bool pageSetupOnly() const;

    QString m_appliedBaseTable;
    QString m_appliedJoinString;
    QString m_loadedRepType;
};

}
