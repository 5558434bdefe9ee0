#pragma once

#include "definition_list.h"

namespace reporting {

// "Report List": the report definitions of a category; View runs the selected report
// in the report preview.
class frm_reportList : public DefinitionList {
    Q_OBJECT

public:
    static constexpr const char *WindowName = "frm_reportList";

    explicit frm_reportList(frm_control &session, QWidget *parent = nullptr);
    ~frm_reportList() override;

protected:
    void view(const QString &title) override;
};

}
