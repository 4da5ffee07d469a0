#include "davoruz/records/gui/gridindsved3.h"

#include "davoruz/core/increcords.h"
#include "davoruz/records/gui/cardseventer.h"
#include "davoruz/records/indsvedops.h"
#include "libmain/comp/dateedit.h"
#include "libmain/comp/fldcombobox.h"
#include "libmain/comp/listoperations.h"
#include "libmain/comp/lwdbgrid.h"
#include "libmain/comp/lweditcustom.h"
#include "libmain/comp/lwfldsqllookup.h"
#include "libmain/data/dataset.h"
#include "libmain/db/lwquery.h"
#include "libmain/db/queryutils.h"
#include "libmain/db/runquery.h"
#include "libmain/filter/dbflt.h"
#include "libmain/filter/fltboolean.h"
#include "libmain/filter/fltreglist.h"
#include "libmain/records/fldrec.h"
#include "libmain/records/tablerec.h"
#include "libmain/util/periods.h"
#include "libmain/util/sqltext.h"
#include "platform/dialogs.h"

#include <QGridLayout>
#include <QLabel>
#include <QTabWidget>
#include <QVBoxLayout>

namespace davoruz {

namespace {

int Lst3RecInt(const TTableRec* rec, const char* name)
{
    const TFldRec* field = rec ? rec->FindField(QString::fromLatin1(name)) : nullptr;
    return field ? field->GetAsInteger() : 0;
}

Currency Lst3RecMoney(const TTableRec* rec, const char* name)
{
    const TFldRec* field = rec ? rec->FindField(QString::fromLatin1(name)) : nullptr;
    return field && !field->IsNull() ? Currency::FromDoubleRounded(field->GetAsFloat()) : Currency();
}

void Lst3MoneyFormat(TTableRec* rec, std::initializer_list<const char*> names)
{
    if (!rec)
        return;
    for (const char* name : names)
        if (auto* sum = dynamic_cast<TFldFloat*>(rec->FindField(QString::fromLatin1(name))))
            sum->DisplayFormat = QStringLiteral("#,##0.00");
}

} // namespace

// ---- the list ----------------------------------------------------------------------

TGridIndSved3::TGridIndSved3(QWidget* parent)
    : TGridIndSvedBase(QStringLiteral("IncIndSved3"), QStringLiteral("Индивидуальные сведения СЗВ-6-3"), parent)
{
    setObjectName(QStringLiteral("GridIndSved3"));
    CardClass = CardClassOf<TFormIndSved3>();
    DocLocking = true;
    AddHeadFilter(false);
    AddCouFilter();
    fltNegative_ = new TFltBoolean(this);
    PlaceFltField(fltNegative_, GetFilter(), nullptr, QString(), QString(), QStringLiteral("Отрицательные суммы"),
                  QStringLiteral("FltNegative"), GetFilter()->Count());
    fltNegative_->ToSQL = false;
}

QString TGridIndSved3::GetWhere()
{
    QString where = TGridIndSvedBase::GetWhere();
    if (fltNegative_->IsOn() && fltNegative_->Value())
        AppendAnd(where, QStringLiteral("i.ID IN (SELECT DISTINCT Lst.HdrCode FROM IncIndSvedLst3 Lst"
                                        " WHERE Lst.HdrCode = i.ID AND ((Lst.AllSum < 0) OR (Lst.StrSum < 0)))"));
    return where;
}

void TGridIndSved3::PrepareQuery()
{
    PrepareRecordQuery(QString());
}

void TGridIndSved3::GetColumnDefs(QStringList& lines)
{
    lines = HeadColumns() << QStringList{
                QStringLiteral("Выплаты;AllSum;10"), QStringLiteral("База для нач.взносов;StrSum;10"),
                QStringLiteral("Адрес для информирования;Address;70"), QStringLiteral("RUZ;RegName;15")};
}

std::unique_ptr<TTableRec> TGridIndSved3::CreateDataRecord()
{
    return std::make_unique<TIndSvedRec3>(qSelect()->DatabaseName());
}

// ---- the statement's card ---------------------------------------------------------------

TFormIndSved3::TFormIndSved3(QWidget* parent) : TFormIndSvedCard(parent)
{
    setObjectName(QStringLiteral("FormIndSved3"));
    SetBaseCaption(QStringLiteral("Индивидуальные сведения СЗВ-6-3"));
    moneyFields_ = {QStringLiteral("AllSum"), QStringLiteral("StrSum")};
    auto* body = new QVBoxLayout(Body());
    auto* head = new QWidget(Body());
    auto* grid = new QGridLayout(head);
    grid->setContentsMargins(0, 0, 0, 0);
    AddEdit(head, grid, 0, 0, "EFamily", QStringLiteral("Фамилия"), "iFamily", 60)->Required = true;
    AddEdit(head, grid, 0, 2, "EName", QStringLiteral("Имя"), "iName", 60)->Required = true;
    AddEdit(head, grid, 0, 4, "EPatronymic", QStringLiteral("Отчество"), "iPatronymic", 60);
    AddEdit(head, grid, 1, 0, "EYear", QStringLiteral("Год:"), "iYear")->Required = true;
    AddEdit(head, grid, 1, 2, "EAddress", QStringLiteral("Адрес"), "Address", 255);
    AddPeriod(head, grid, 2);
    AddEdit(head, grid, 3, 0, "EStNom", QStringLiteral("Номер страхового свидетельства"), "StNom", 14);
    AddEdit(head, grid, 3, 2, "EPackNum", QStringLiteral("Номер пачки"), "PackNum")->Required = true;
    AddEdit(head, grid, 3, 4, "ENum", QStringLiteral("№ в пачке"), "Num")->Required = true;
    AddCard(head, grid, 4)->setToolTip(QStringLiteral("По выбранной карточке можно заполнить форму"));
    for (TLwEditCustom* sum :
         {AddEdit(head, grid, 5, 0, "EAllSum", QStringLiteral("Сумма выплат"), "AllSum"),
          AddEdit(head, grid, 5, 2, "EStrSum", QStringLiteral("База для начисления взносов"), "StrSum")})
        sum->setEnabled(false);
    grid->addWidget(new QLabel(QStringLiteral("Тип пачки"), head), 5, 4);
    grid->addWidget(AddPackTypeCombo(head, "EPackType"), 5, 5);
    body->addWidget(head);
    AddPage(body, QStringLiteral("Записи о выплатах"));
    resize(900, 560);
}

TPageFormClass TFormIndSved3::PageFormClass(int index) const
{
    if (index != 0)
        return TChildFormAvto::PageFormClass(index);
    return [](QWidget* owner) -> QWidget* { return new TGridIndLst3(owner); };
}

void TFormIndSved3::SetPosted(bool on)
{
    TChildFormAvto::SetPosted(on);
    TTableRec* rec = GetRec();
    const int id = Lst3RecInt(rec, "ID");
    if (!on || id == 0)
        return;
    try {
        QString version = rec->RowVersion();
        const QPair<Currency, Currency> sums = RecalcIndSved3Sums(id, &version);
        rec->RestoreRowVersion(version);
        rec->FieldByName(QStringLiteral("AllSum"))->SetAsFloat(sums.first.ToDouble());
        rec->FieldByName(QStringLiteral("StrSum"))->SetAsFloat(sums.second.ToDouble());
        DataSrc().NotifyLinks();
    } catch (const std::exception& e) {
        ShowQueryError(e);
    }
}

// ---- the month lines -------------------------------------------------------------------

TGridIndLst3::TGridIndLst3(QWidget* parent) : TGridTools(parent)
{
    setObjectName(QStringLiteral("GridIndLst3"));
    SetBaseCaption(QStringLiteral("Записи о выплатах"));
    SetKeyFieldName(QStringLiteral("ID"));
    TableName = QStringLiteral("IncIndSvedLst3");
    DefaultOrderBy = QStringLiteral("iMonth");
    CardClass = CardClassOf<TFormIndLst3>();
    const TActionSet ops = ActionSetOf({kOpAdd, kOpCopy, kOpChange, kOpDelete, kOpView});
    SetOperations(ops);
    SetRights(ops);
}

void TGridIndLst3::PrepareQuery()
{
    TGridTools::PrepareQuery();
    QStringList lines{QStringLiteral("SELECT * FROM IncIndSvedLst3")};
    AppendWhereAndOrder(lines);
    qSelect()->SetSql(lines);
}

QString TGridIndLst3::GetWhere()
{
    return QStringLiteral("HdrCode = ") + SqlInt(GetMasterValue().toInt());
}

void TGridIndLst3::GetColumnDefs(QStringList& lines)
{
    lines = QStringList{QStringLiteral("Месяц;iMonth;5"), QStringLiteral("Выплаты всего;AllSum;20"),
                        QStringLiteral("База для начисления взносов;StrSum;20")};
}

void TGridIndLst3::SetFieldFormats(TLwDataSet* dataSet)
{
    TGridTools::SetFieldFormats(dataSet);
    if (auto* query = dynamic_cast<TLwQuery*>(dataSet))
        SetCurrencyDisplayFormat(*query, QStringLiteral("#,##0.00;-#,##0.00;0,00"));
}

std::unique_ptr<TTableRec> TGridIndLst3::CreateDataRecord()
{
    return std::make_unique<TIndSvedLstRec3>(qSelect()->DatabaseName());
}

void TGridIndLst3::BeforeOperation(int& code, QVariant& key)
{
    TGridTools::BeforeOperation(code, key);
    TTableRec* rec = DataRec();
    if (!rec || (code != kOpAdd && code != kOpCopy))
        return;
    if (code == kOpAdd)
        rec->Clear();
    rec->FieldByName(QStringLiteral("HdrCode"))->SetAsInteger(GetMasterValue().toInt());
    rec->FieldByName(QStringLiteral("iMonth"))->SetAsInteger(1);
}

// ---- the month card ---------------------------------------------------------------------------

TFormIndLst3::TFormIndLst3(QWidget* parent) : TChildFormAvto(parent)
{
    setObjectName(QStringLiteral("FormIndLst3"));
    SetBaseCaption(QStringLiteral("Запись о выплатах"));
    // The line is written on OK, under the statement's lock (SaveIndLst3Month).
    NoBeginEdit = true;
    auto* grid = new QGridLayout(Body());
    grid->addWidget(new QLabel(QStringLiteral("Месяц"), Body()), 0, 0);
    eMonth_ = new TFldComboBox(Body());
    eMonth_->setObjectName(QStringLiteral("EMonth"));
    eMonth_->SetIsNumeric(true);
    QStringList months;
    for (int month = 1; month <= 12; ++month)
        months << MonthName(month) + u';' + QString::number(month);
    eMonth_->SetChoiceList(months);
    eMonth_->SetFieldName(QStringLiteral("iMonth"));
    grid->addWidget(eMonth_, 0, 1);
    eAllSum_ = AddRecordEdit(Body(), grid, 1, 0, "EAllSum", QStringLiteral("Всего выплат"), QStringLiteral("AllSum"));
    eStrSum_ = AddRecordEdit(Body(), grid, 2, 0, "EStrSum", QStringLiteral("База для нач.страховых"),
                             QStringLiteral("StrSum"));
    grid->setRowStretch(3, 1);
    resize(360, 160);
}

void TFormIndLst3::BindControls()
{
    Lst3MoneyFormat(GetRec(), {"AllSum", "StrSum"});
    TChildFormAvto::BindControls();
}

bool TFormIndLst3::CheckAll()
{
    if (!TChildFormAvto::CheckAll())
        return false;
    TTableRec* rec = GetRec();
    try {
        if (IndLst3MonthTaken(Lst3RecInt(rec, "HdrCode"), Lst3RecInt(rec, "iMonth"), Lst3RecInt(rec, "ID"))) {
            eMonth_->setFocus();
            ShowMessage(QStringLiteral("Такой месяц уже задан"));
            return false;
        }
    } catch (const std::exception& e) {
        ShowQueryError(e);
        return false;
    }
    if (Lst3RecMoney(rec, "AllSum") == Currency() && Lst3RecMoney(rec, "StrSum") == Currency()) {
        eAllSum_->setFocus();
        ShowMessage(QStringLiteral("Не заданы суммы"));
        return false;
    }
    return true;
}

bool TFormIndLst3::Refused(const std::exception& e)
{
    ShowQueryError(e);
    return false;
}

bool TFormIndLst3::InsertRec(TTableRec* rec)
{
    return UpdateRec(rec);
}

bool TFormIndLst3::UpdateRec(TTableRec* rec)
{
    if (!rec)
        return true;
    int id = Lst3RecInt(rec, "ID");
    TLst3Save saved = TLst3Save::Gone;
    try {
        saved = SaveIndLst3Month(id, Lst3RecInt(rec, "HdrCode"), Lst3RecInt(rec, "iMonth"), Lst3RecMoney(rec, "AllSum"),
                                 Lst3RecMoney(rec, "StrSum"));
    } catch (const std::exception& e) {
        return Refused(e);
    }
    switch (saved) {
    case TLst3Save::Saved:
        rec->FieldByName(QStringLiteral("ID"))->SetAsInteger(id);
        rec->SetModified(false);
        return true;
    case TLst3Save::MonthTaken:
        eMonth_->setFocus();
        ShowMessage(QStringLiteral("Такой месяц уже задан"));
        return false;
    case TLst3Save::Gone:
        break;
    }
    ShowMessage(QStringLiteral("Запись о выплатах не сохранена: сведения удалил другой пользователь"));
    return false;
}

} // namespace davoruz
