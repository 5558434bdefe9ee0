#pragma once

#include <QDialog>
#include <QStringList>

#include <array>

class QComboBox;
class QDate;
class QLineEdit;
class QPushButton;
class QToolButton;
class frm_control;
namespace ctl {
class CalendarPopup;
}
namespace lists {
class FilterOwner;
}

// The filter dialog "List Filter". Every filtered window owns one instance, prepares
// it with ShowMe when the window opens, shows it modally from its Add Filters button,
// clears it with remove_filters from its Remove Filters button, and reads the five
// encoded filter rows (txt_filt) whenever it refills.
//
// Each of the five rows offers a field (the empty entry, then "table.caption" for
// every translated field of the base table and of the join table), one of the eight
// operators and a value. OK checks every value before anything is taken over: a
// value that does not read as the field's type is refused with its message and the
// dialog stays open. The accepted rows are encoded, the owner captioned and its
// Remove Filters button set, and the owner refilled.
class frm_listFilter : public QDialog {
    Q_OBJECT

public:
    static constexpr int RowCount = 5;

    frm_listFilter(frm_control &session, lists::FilterOwner *owner, QWidget *parent = nullptr);
    ~frm_listFilter() override;

    // Prepares the dialog for its owner without showing it: the field and operator
    // lists, the caption by owner key, the default rows of the base table, then the
    // encoding. Called again by the same owner, it keeps what the rows hold (the
    // defaults are put over them); for another table or owner key it starts afresh.
    // Errors are shown as the number, a blank line and the description.
    void ShowMe(const QString &baseTable, const QString &sourceForm, const QString &joinTable = QString());
    // Empties every value, sets the null tests back to "*", encodes and refills the owner.
    void remove_filters();

    // The five encoded rows, txt_filt(0) to txt_filt(4); "" for an inactive row.
    QStringList filterRows() const;

    // Checks the value of one row as its field type requires and rewrites an accepted
    // currency value in plain form. A refused value is reported, focused and selected.
    bool txt_val_Validate(int index);
    void encodeFilters();

    QString myBaseTable;
    QString mySourceForm;
    QString myJoinTable;

    std::array<QComboBox *, RowCount> cmb_field{};
    std::array<QComboBox *, RowCount> cmb_op{};
    std::array<QLineEdit *, RowCount> txt_val{};
    std::array<QToolButton *, RowCount> cmd_cal{};
    std::array<QLineEdit *, RowCount> txt_filt{};
    ctl::CalendarPopup *frame_cal;
    QPushButton *cmd_OK;
    QPushButton *cmd_cancel;
    QPushButton *cmd_help;

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct Resolved {
        QString field;
        QString type;
    };

    void cmb_field_Click(int index);
    void cmb_op_Click(int index);
    void cmd_cal_Click(int index);
    void msCal1_Click(const QDate &date);
    void cmd_OK_Click();
    void cmd_cancel_Click();
    void cmd_help_Click();
    void setFilterCaption();
    void setDefaultFilters();
    // Esc with the calendar closed: the instance goes back to its freshly made state.
    void unloadDialog();
    void fillLists();
    void refillOwner(bool onlyWhenShown);
    // The field and type a row's entry names, looked up in the entry's own table.
    Resolved resolve(int index) const;
    bool isNullTest(int index) const;
    int rowOf(const QObject *control) const;

    frm_control &m_session;
    lists::FilterOwner *m_owner;
    bool m_building = false;
};
