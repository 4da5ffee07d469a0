/*
 * Shows the monthly records as a list and edits one of them in a card without pages. The list
 * extends the common head filter with a month filter whose condition it writes into the WHERE text
 * itself, and it displays months by name. The card lays out its editors on one grid, each bound to
 * a column of the record, and leaves the period of work optional. Both take the pack kinds from
 * SzvmPackTypeNames(), so filter and card offer the same names.
 */
#include "davoruz/records/gui/gridindsvedm.h"

#include "davoruz/core/increcords.h"
#include "davoruz/records/svedmgen.h"
#include "libmain/comp/dateedit.h"
#include "libmain/comp/fldcombobox.h"
#include "libmain/comp/listoperations.h"
#include "libmain/comp/lweditcustom.h"
#include "libmain/comp/lwfldsqllookup.h"
#include "libmain/db/lwquery.h"
#include "libmain/db/queryutils.h"
#include "libmain/filter/dbflt.h"
#include "libmain/filter/fltnumeric.h"
#include "libmain/filter/fltreglist.h"
#include "libmain/util/sqltext.h"

#include <QGridLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace davoruz {

TGridIndSvedM::TGridIndSvedM(QWidget* parent)
    : TGridIndSvedBase(QStringLiteral("IncSvedM"), QStringLiteral("Индивидуальные сведения для ПФР СЗВ-M"), parent)
{
    setObjectName(QStringLiteral("GridIndSvedM"));
    CardClass = CardClassOf<TFormIndSvedM>();
    DocLocking = true;
    // Sorts by year and month first, then by pack and by number in the pack. The prefix i is the
    // alias that the month condition in GetWhere also uses.
    DefaultOrderBy = QStringLiteral("i.iYear,i.iMonth,i.PackNum,i.Num");
    AddHeadFilter(false);
    // Right after the year; written by the list itself, so that a record
    // without a month is taken as month 0.
    fltMonth_ = new TFltIntSimple(this);
    PlaceFltField(fltMonth_, GetFilter(), nullptr, QStringLiteral("i.iMonth"), QString(), QStringLiteral("Месяц"),
                  QStringLiteral("FltMonth"), 1);
    fltMonth_->ToSQL = false;
    AddCouFilter();
}

QStringList TGridIndSvedM::PackKindNames() const
{
    return SzvmPackTypeNames();
}

void TGridIndSvedM::PrepareQuery()
{
    PrepareRecordQuery(QString());
}

QString TGridIndSvedM::GetWhere()
{
    // The month is joined to the base conditions with AND, and just while its filter is on. Month
    // 3 gives COALESCE(i.iMonth,0)=3; month 0 finds the rows storing 0 as well as those storing
    // NULL.
    QString where = TGridIndSvedBase::GetWhere();
    if (fltMonth_->IsOn())
        AppendAnd(where, QStringLiteral("COALESCE(i.iMonth,0)=") + SqlInt(fltMonth_->BoundValue(0).toInt()));
    return where;
}

void TGridIndSvedM::SetFieldFormats(TLwDataSet* dataSet)
{
    TGridIndSvedBase::SetFieldFormats(dataSet);
    // The month names are set on a TLwQuery; for another kind of data set the cast gives null and
    // the column stays as the base class formatted it.
    if (auto* query = dynamic_cast<TLwQuery*>(dataSet))
        SetMonthNameText(*query, QStringLiteral("iMonth"));
}

void TGridIndSvedM::GetColumnDefs(QStringList& lines)
{
    // The pack kind is read by its name, "ДОПОЛНЯЮЩАЯ" the longest.
    lines = QStringList{QStringLiteral("Год;iYear;5"),
                        QStringLiteral("Месяц;iMonth;9"),
                        QStringLiteral("ТипПачки;PackType;15"),
                        QStringLiteral("№Пачки;PackNum;8"),
                        QStringLiteral("№;Num;5"),
                        QStringLiteral("Фамилия;iFamily;15"),
                        QStringLiteral("Имя;iName;10"),
                        QStringLiteral("Отчество;iPatronymic;15"),
                        QStringLiteral("Стр.Номер;StNom;13"),
                        QStringLiteral("ИНН;INN;15"),
                        QStringLiteral("Дата устройства;BegDate;15"),
                        QStringLiteral("Дата увольнения;EndDate;15"),
                        QStringLiteral("Взносов;LstSum;10"),
                        QStringLiteral("RUZ;RegName;15")};
}

std::unique_ptr<TTableRec> TGridIndSvedM::CreateDataRecord()
{
    return std::make_unique<TIndSvedRecM>(qSelect()->DatabaseName());
}

TFormIndSvedM::TFormIndSvedM(QWidget* parent) : TFormIndSvedCard(parent)
{
    setObjectName(QStringLiteral("FormIndSvedM"));
    SetBaseCaption(QStringLiteral("Индивидуальные сведения для ПФР СЗВ-M"));
    moneyFields_ = {QStringLiteral("LstSum")};
    auto* body = new QVBoxLayout(Body());
    auto* head = new QWidget(Body());
    head->setObjectName(QStringLiteral("PHeader"));
    auto* grid = new QGridLayout(head);
    grid->setContentsMargins(0, 0, 0, 0);
    // Captions and editors share the grid, so the column passed goes up by two: 0, 2 and 4 in a
    // row.
    AddEdit(head, grid, 0, 0, "EFamily", QStringLiteral("Фамилия"), "iFamily", 60)->Required = true;
    AddEdit(head, grid, 0, 2, "EName", QStringLiteral("Имя"), "iName", 60)->Required = true;
    AddEdit(head, grid, 0, 4, "EPatronymic", QStringLiteral("Отчество"), "iPatronymic", 60);
    AddEdit(head, grid, 1, 0, "EYear", QStringLiteral("Год:"), "iYear")->Required = true;
    // Unlike the year, the month is not required, which is why the list has to cope with records
    // that have none.
    AddEdit(head, grid, 1, 2, "EMonth", QStringLiteral("Месяц"), "iMonth");
    AddEdit(head, grid, 1, 4, "EINN", QStringLiteral("ИНН"), "INN", 12);
    AddEdit(head, grid, 2, 0, "EStNom", QStringLiteral("Номер страхового свидетельства"), "StNom", 14);
    AddPeriod(head, grid, 3);
    // The period may stay empty here, so the requirement is lifted from both dates once AddPeriod
    // has placed them.
    EBegDate()->Required = false;
    EEndDate()->Required = false;
    TLwEditCustom* sum = AddEdit(head, grid, 4, 0, "ELstSum", QStringLiteral("Взносов"), "LstSum");
    sum->setToolTip(QStringLiteral("Сумма начисленного взноса в ПФР за расчетный период на страховую часть трудовой"
                                   " пенсии, в рублях и копейках"));
    AddEdit(head, grid, 5, 0, "EPackNum", QStringLiteral("Номер пачки"), "PackNum")->Required = true;
    AddEdit(head, grid, 5, 2, "ENum", QStringLiteral("Номер в пачке"), "Num")->Required = true;
    // The label and the combo are placed by hand in columns 4 and 5, keeping the two-column step
    // of the editors before them.
    grid->addWidget(new QLabel(QStringLiteral("Тип пачки"), head), 5, 4);
    ePackType_ = AddPackTypeCombo(head, "EPackType", SzvmPackTypeNames());
    grid->addWidget(ePackType_, 5, 5);
    eCard_ = AddCard(head, grid, 6);
    eCard_->setToolTip(QStringLiteral("По выбранной карточке можно заполнить форму"));
    body->addWidget(head);
    // The stretch takes up the spare height, so the fields stay together at the top when the
    // window grows.
    body->addStretch(1);
    resize(860, 300);
}

// Calls TChildFormAvto directly and so passes by the check of TFormIndSvedCard. A rule added to
// that shared card will not act on this form; it has to be added here too.
bool TFormIndSvedM::CheckAll()
{
    return TChildFormAvto::CheckAll();
}

} // namespace davoruz
