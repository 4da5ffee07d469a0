#pragma once

#include "libmain/refs/refclass.h"

#include <QString>

class TDateTime;
class TLwQuery;

// The grade tables: each dated version of a code is a row of ZPHTab with
// its bands in ZPLTab. The book is open to every payroll user; what they
// may do in it the payroll rights decide.

inline constexpr int kTabRefNumber = 238;

class TTabRef : public TRefClass {
public:
    explicit TTabRef(TRefListClass* list);
    TTableRec* CreateRec() override;
    void SetupColumns() override;
    void ReadRights(TUsrRights& rights) override;
    // With "Настройка расчетов" everything; without it no adding or
    // deleting, and without "Списки/Разрядные таблицы" as well no change.
    void GetAllowedActions(TActionSet& actions) const override;
    QObject* CreateEventer(QObject* editor) override;
};

// The kind under which the windows register the grade tables' look-up
// behaviour.
inline const QString kTabEventerKind = QStringLiteral("Tab");

// Whether another version (not id) of the code has that entry date.
bool GradeTableDateTaken(TLwQuery& query, int id, const QString& shifr, const TDateTime& inpDate);
// Whether formulas read a task parameter by that name.
bool IsTaskParameterName(const QString& shifr);

// Copies the bands of one version to another.
void CopyGradeTableLines(TLwQuery& query, int from, int to);

void RegisterTabRef();
