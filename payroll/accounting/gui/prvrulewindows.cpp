/*
 * Serves two lists of account pairs, allowed and forbidden, with one grid and one card that a
 * single flag switches between. The flag picks the captions, the table, the record class, the card
 * class and whether the user and date of the last change appear. The menu commands at the end
 * create a grid; the grid names the card class for its rows, and the card fills its user line each
 * time a record is assigned. Both lists are limited to the current chart of accounts by the
 * condition GetWhere adds.
 */
#include "payroll/accounting/gui/prvrulewindows.h"

#include "libmain/comp/lweditcustom.h"
#include "libmain/comp/lwfldreflookup.h"
#include "libmain/db/lwquery.h"
#include "libmain/filter/dbflt.h"
#include "libmain/filter/fltreglist.h"
#include "libmain/records/fldrec.h"
#include "libmain/records/operationcodes.h"
#include "libmain/records/tablerec.h"
#include "libmain/rights/actionset.h"
#include "payroll/accounting/buhfilters.h"
#include "payroll/accounting/buhrefs.h"
#include "payroll/accounting/buhsection.h"
#include "payroll/accounting/buhsql.h"
#include "payroll/accounting/buhtables.h"
#include "payroll/accounting/gui/buhdocwindows.h"
#include "payroll/core/payrollcommands.h"
#include "payroll/refs/gui/booklookup.h"

#include <QBoxLayout>
#include <QGridLayout>
#include <QLabel>

// The editors are tied to the record by field name ("Deb", "Cre", "Name"), so these names must
// match the fields of both record classes. The user line is created for either kind, which lets
// AfterRecAssigned write to it without asking which card it is on.
TFormPrvPair::TFormPrvPair(bool invalid, QWidget* parent) : TChildFormAvto(parent)
{
    setObjectName(invalid ? QStringLiteral("FormPrvInvalid") : QStringLiteral("FormPrvRule"));
    SetBaseCaption(invalid ? QStringLiteral("Недопустимые проводки") : QStringLiteral("Допустимые проводки"));
    auto* body = new QVBoxLayout(Body());
    auto* head = new QWidget(Body());
    head->setObjectName(QStringLiteral("PHeader"));
    auto* grid = new QGridLayout(head);
    int row = 0;
    eDeb_ = AddBookLookup(*head, *grid, row, "EDeb", QStringLiteral("Дебет"), "Deb", kPlanRefNumber, true);
    eCre_ = AddBookLookup(*head, *grid, row, "ECre", QStringLiteral("Кредит"), "Cre", kPlanRefNumber, true);
    grid->addWidget(new QLabel(QStringLiteral("Описание"), head), row, 0);
    eName_ = new TLwEditCustom(head);
    eName_->setObjectName(QStringLiteral("EName"));
    eName_->SetFieldName(QStringLiteral("Name"));
    eName_->setMaxLength(70);
    grid->addWidget(eName_, row++, 1, 1, 2);
    grid->setColumnStretch(2, 1);
    body->addWidget(head);
    lUser_ = new QLabel(Body());
    lUser_->setObjectName(QStringLiteral("LUser"));
    lUser_->setVisible(invalid);
    body->addWidget(lUser_);
    body->addStretch(1);
    resize(560, 220);
}

// Goes by the fields the record has and not by the kind of card: with no record, no such fields or
// a null user the line is emptied, so the text of the previous record never lingers.
void TFormPrvPair::AfterRecAssigned()
{
    TChildFormAvto::AfterRecAssigned();
    TTableRec* rec = GetRec();
    const TFldRec* user = rec ? rec->FindField(QStringLiteral("UserName")) : nullptr;
    const TFldRec* date = rec ? rec->FindField(QStringLiteral("ChgDate")) : nullptr;
    if (!user || !date || user->IsNull())
        return lUser_->clear();
    // User "OPER" and a change on 5 March 2024 read "Пользователь: OPER от 05.03.2024".
    lUser_->setText(QStringLiteral("Пользователь: ") + user->GetAsString().trimmed() + QStringLiteral(" от ")
                    + date->GetAsDateTime().ToQDate().toString(QStringLiteral("dd.MM.yyyy")));
}

// The table, the card and later the record class and the selected columns all follow the same
// flag. A new difference between the two lists has to be added in each of these places.
TGridPrvPairs::TGridPrvPairs(bool invalid, QWidget* parent) : TGridTools(parent), invalid_(invalid)
{
    setObjectName(invalid ? QStringLiteral("GridPrvInvalid") : QStringLiteral("GridPrvRule"));
    SetBaseCaption(invalid ? QStringLiteral("Недопустимые проводки") : QStringLiteral("Допустимые проводки"));
    setWindowTitle(BaseCaption());
    SetKeyFieldName(QStringLiteral("Id"));
    TableName = invalid ? QStringLiteral("BuhPrvInvalid") : QStringLiteral("BuhPrvRule");
    DefaultOrderBy = QStringLiteral("Deb,Cre");
    // The two card classes differ only in the flag they pass on; they exist so that a card can be
    // named by its class and built from a parent alone.
    if (invalid)
        CardClass = CardClassOf<TFormPrvInvalid>();
    else
        CardClass = CardClassOf<TFormPrvRule>();
    DocLocking = true;
    // The list asks its filter before it first opens.
    Filtered = true;
    TDBFlt& filter = *GetFilter();
    filter.Title = invalid ? QStringLiteral("Фильтр по Недопустимым проводкам") : QStringLiteral("Фильтр");
    // The field count is read anew for each call, so the credit condition is placed after what the
    // debit call has added.
    AddFltAccSelect(filter, nullptr, FltFieldCount(&filter, nullptr), false, QStringLiteral("Deb"), QString(),
                    QStringLiteral("Дебет"), QStringLiteral("FltDeb"));
    AddFltAccSelect(filter, nullptr, FltFieldCount(&filter, nullptr), false, QStringLiteral("Cre"), QString(),
                    QStringLiteral("Кредит"), QStringLiteral("FltCre"));
    AddFltPrvComm(filter, QStringLiteral("Name"));
}

// The record class must fit the table chosen in the constructor, hence the same flag decides.
std::unique_ptr<TTableRec> TGridPrvPairs::CreateDataRecord()
{
    if (invalid_)
        return std::make_unique<TPrvInvalidRec>(qSelect()->DatabaseName());
    return std::make_unique<TPrvRuleRec>(qSelect()->DatabaseName());
}

// Id is selected although no column shows it, because it is the key field of the grid. UserName
// and ChgDate are asked only from the table of forbidden pairs, the same case in which
// GetColumnDefs lists them.
void TGridPrvPairs::PrepareQuery()
{
    TGridTools::PrepareQuery();
    QStringList lines{invalid_ ? QStringLiteral("SELECT Id, Deb, Cre, Name, UserName, ChgDate")
                               : QStringLiteral("SELECT Id, Deb, Cre, Name"),
                      QStringLiteral("FROM ") + TableName};
    AppendWhereAndOrder(lines);
    qSelect()->SetSql(lines);
}

// The chart condition is added whether or not there is any other condition, so clearing the filter
// still leaves only the pairs of the current chart.
QString TGridPrvPairs::GetWhere()
{
    const QString own = TGridTools::GetWhere();
    const QString plan = PlanCond(QStringLiteral("Plan_Id"));
    return own.isEmpty() ? plan : own + QStringLiteral(" AND ") + plan;
}

// Each field named here has to be in the select list of PrepareQuery.
void TGridPrvPairs::GetColumnDefs(QStringList& lines)
{
    lines = QStringList{QStringLiteral("Дебет;Deb;20"), QStringLiteral("Кредит;Cre;20"),
                        QStringLiteral("Описание;Name;50")};
    if (invalid_)
        lines << QStringLiteral("Пользователь;UserName;25") << QStringLiteral("Дата изменения;ChgDate;15");
}

void RegisterPrvPairCommands()
{
    // The lambdas capture the set by value, since they run long after this function has returned.
    const TActionSet ops = ActionSetOf({kOpAdd, kOpChange, kOpDelete, kOpView, kOpCopy, kOpFilter, kOpSort});
    RegisterPayrollCommand(QStringLiteral("nBuhPrvRule"),
                           [ops](QWidget* main) { RunAccountingList(new TGridPrvRule(main), ops); });
    RegisterPayrollCommand(QStringLiteral("nBuhPrvInvalid"),
                           [ops](QWidget* main) { RunAccountingList(new TGridPrvInvalid(main), ops); });
}
