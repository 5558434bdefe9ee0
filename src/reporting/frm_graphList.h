#pragma once

#include "definition_list.h"

namespace reporting {

// "Graph List": the graph definitions of a category; View draws the selected graph in
// the chart window.
class frm_graphList : public DefinitionList {
    Q_OBJECT

public:
    static constexpr const char *WindowName = "frm_graphList";

    explicit frm_graphList(frm_control &session, QWidget *parent = nullptr);
    ~frm_graphList() override;

protected:
    void view(const QString &title) override;
};

}
