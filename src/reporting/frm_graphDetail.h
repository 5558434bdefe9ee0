#pragma once

#include "definition_editor.h"

#include <QString>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;
class frm_control;

namespace reporting {

// "Graph Details": one row of tbl_graph, bound through `ado_graphDetail`, in which a
// graph is defined: its title, category and owner, its source (one table, or a join
// title and type), its chart type, the field whose values are its categories, the
// field it calculates on and the calculation, and its two flags.
//
// "EditMode" (in any case) opens the graph of the graph list's selected row; any
// other word starts a new graph in the list's chosen category. Picking a source fills
// the two field lists with the source's fields (asking first, once a source was
// taken, since the field choices are cleared); closing the calculated-on list offers
// the calculations its type allows. Change/Close and Add/Close build the graph's
// query, store the row and close; a change still pending is asked about before the
// window closes by its close box or Esc, and the graph list asks before it opens the
// window on another graph.
class frm_graphDetail : public DefinitionEditor {
    Q_OBJECT

public:
    static constexpr const char *WindowName = "frm_graphDetail";

    // The loaded window, or a new one (deleted when it closes).
    static frm_graphDetail &open(frm_control &session);

    explicit frm_graphDetail(frm_control &session, QWidget *parent = nullptr);
    ~frm_graphDetail() override;

    void ShowMe(const QString &myOpenArgs);

    QTabWidget *tab_graphDetail;
    QLabel *lbl_graphTitle;
    QLineEdit *txt_graphTitle;
    QLabel *lbl_graphCategory;
    QComboBox *cmb_graphCategory;
    QLabel *lbl_graphOwner;
    QComboBox *cmb_graphOwner;
    QLabel *lbl_owner;
    QRadioButton *opt_single;
    QGroupBox *frame_single;
    QLabel *lbl_graphBaseTable;
    QComboBox *cmb_graphBaseTable;
    QRadioButton *opt_join;
    QGroupBox *frame_join;
    QLabel *lbl_graphJoinString;
    QComboBox *cmb_graphJoinString;
    QLabel *lbl_graphJoinType;
    QComboBox *cmb_graphJoinType;
    QLabel *lbl_graphChartType;
    QComboBox *cmb_graphChartType;
    QLabel *lbl_graphGroupBy;
    QComboBox *cmb_graphGroupBy;
    QLabel *lbl_graphCalculatedOn;
    QComboBox *cmb_graphCalculatedOn;
    QLabel *lbl_graphCalculation;
    QComboBox *cmb_graphCalculation;
    QCheckBox *chk_graphColorEach;
    QCheckBox *chk_graphPrompt;
    db::DataControl *ado_graphDetail;

    void cmd_close_Click();

protected:
    void backToKey() override;
    void unloaded() override;

private:
    void setGraphCaptions();
    void fillGraphLists();
    void loadGraphDefinition(bool newRow);
    void resetGraphFieldChoices(bool clearChoices);
    void applyGraphType();
    void fillCalculations(bool preselect);
    void sourcePicked(QComboBox *box, const QLabel *label, const char *column);

    QString m_acceptedBaseTable;
    QString m_acceptedJoinTitle;
};

}
