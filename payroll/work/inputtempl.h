#pragma once

#include "libmain/refs/refclass.h"

#include <QList>
#include <QPair>
#include <QString>

class TLwQuery;

// "Шаблоны быстрого ввода": input templates, each a set of columns (one
// parameter of one code for a report month shifted from the calculation
// month) by which documents by template are entered.
class TZpInpTemplClass : public TRefClass {
public:
    static constexpr int kNumber = 243;
    explicit TZpInpTemplClass(TRefListClass* list);
    TTableRec* CreateRec() override;
    void SetupColumns() override;
};

// Registers the book with its class (once per run).
void RegisterInpTemplRef();

// The choices of the parameter a column fills: "Сумма вручную" (index 7),
// then the names of the code's task parameters with their indexes 0, 1, 2,
// leaving out those the code does not have ("-"). Empty for code 0.
QList<QPair<QString, int>> CodeParamChoices(int code);

// The refusal of a template line that repeats the parameter of a code
// another line of the template already fills; empty when it may be saved.
// One code may fill several columns, one per parameter.
QString TemplateLineRefusal(TLwQuery& query, int hdrCode, int nuCode, int parIndex, int lineId);
