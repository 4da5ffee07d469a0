/*
 * Keeps one kind of individual record, in the table IncIndSved3, from the list down to its month
 * lines. The list opens the record's card, the card's page holds the list of month lines, and that
 * list opens a card for a single line. A month line is tied to its record by HdrCode, taken from
 * the page's master value. The month card checks its line and writes it through SaveIndSvedMonth,
 * while the record's two totals are recalculated from its key when its card becomes posted. The
 * month list and month card are driven by a TIndSvedLines description, so their captions and
 * editors must follow the order of its Sums.
 */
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

// A null record or an absent field reads as 0, so callers can treat 0 as "no key" without a
// separate null check.
int Lst3RecInt(const TTableRec* rec, const char* name)
{
    const TFldRec* field = rec ? rec->FindField(QString::fromLatin1(name)) : nullptr;
    return field ? field->GetAsInteger() : 0;
}

// A null record, an absent field and a NULL value all give a zero amount, so an editor left empty
// and a typed 0 count the same in the card's check.
Currency Lst3RecMoney(const TTableRec* rec, const char* name)
{
    const TFldRec* field = rec ? rec->FindField(QString::fromLatin1(name)) : nullptr;
    return field && !field->IsNull() ? Currency::FromDoubleRounded(field->GetAsFloat()) : Currency();
}

// Names that are missing from the record or are not float fields are passed over silently, since
// the cast then yields null.
void Lst3MoneyFormat(TTableRec* rec, const QStringList& names)
{
    if (!rec)
        return;
    for (const QString& name : names)
        if (auto* sum = dynamic_cast<TFldFloat*>(rec->FindField(name)))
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
    // These records belong to a year as a whole, so the period filter is left out.
    AddHeadFilter(false);
    AddCouFilter();
    // One negative sum is enough: a line with AllSum 100 and StrSum -5 selects its record. The
    // condition has to use the alias Lst, under which the base joins the lines.
    AddNegativeFilter(QStringLiteral("IncIndSvedLst3"), QStringLiteral("(Lst.AllSum < 0) OR (Lst.StrSum < 0)"));
}

void TGridIndSved3::PrepareQuery()
{
    PrepareRecordQuery(QString());
}

void TGridIndSved3::GetColumnDefs(QStringList& lines)
{
    // Each entry is caption, field and width. RegName is no column of the record itself; it comes
    // from the branch reference that PrepareRecordQuery adds.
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
    // AddEdit returns the editor, so Required can be set in the same statement. Columns advance by
    // two to leave a cell for the caption and one for the editor, as the pack kind does below with
    // 4 and 5.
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
    // Both totals are disabled because SetPosted overwrites them with recalculated sums; a typed
    // value would not last.
    for (TLwEditCustom* sum :
         {AddEdit(head, grid, 5, 0, "EAllSum", QStringLiteral("Сумма выплат"), "AllSum"),
          AddEdit(head, grid, 5, 2, "EStrSum", QStringLiteral("База для начисления взносов"), "StrSum")})
        sum->setEnabled(false);
    grid->addWidget(new QLabel(QStringLiteral("Тип пачки"), head), 5, 4);
    grid->addWidget(AddPackTypeCombo(head, "EPackType"), 5, 5);
    body->addWidget(head);
    // The first page added has index 0, the index PageFormClass answers for.
    AddPage(body, QStringLiteral("Записи о выплатах"));
    resize(900, 560);
}

// The lambda captures nothing, and the new list is handed its owner as parent. Other indexes go to
// the base class.
TPageFormClass TFormIndSved3::PageFormClass(int index) const
{
    if (index != 0)
        return TChildFormAvto::PageFormClass(index);
    return [](QWidget* owner) -> QWidget* { return new TGridIndLst3(owner); };
}

// Runs the base change of state first, then refreshes the totals of a record that is posted and
// already has a key.
void TFormIndSved3::SetPosted(bool on)
{
    TChildFormAvto::SetPosted(on);
    TTableRec* rec = GetRec();
    const int id = Lst3RecInt(rec, "ID");
    // A null record also gives id 0, so this test protects the uses of rec below.
    if (!on || id == 0)
        return;
    try {
        QString version = rec->RowVersion();
        // The version goes in by pointer and is put back into the record afterwards, so the card
        // carries on with the row version left by the recalculation and not the one it had loaded.
        const QPair<Currency, Currency> sums = RecalcIndSved3Sums(id, &version);
        rec->RestoreRowVersion(version);
        rec->FieldByName(QStringLiteral("AllSum"))->SetAsFloat(sums.first.ToDouble());
        rec->FieldByName(QStringLiteral("StrSum"))->SetAsFloat(sums.second.ToDouble());
        // The fields were changed in code, not through the editors, so the bound controls must be
        // told to show the new totals.
        DataSrc().NotifyLinks();
    } catch (const std::exception& e) {
        // A failure is only reported: the base class has already switched the state, and that is
        // not undone here.
        ShowQueryError(e);
    }
}

// ---- the month lines -------------------------------------------------------------------

TGridIndLst3::TGridIndLst3(QWidget* parent)
    : TGridIndLst3(parent, "GridIndLst3", YearlyLines(),
                   {QStringLiteral("Выплаты всего"), QStringLiteral("База для начисления взносов")})
{
    // Set here and not in the shared constructor, so a list built on other lines chooses its own
    // card.
    CardClass = CardClassOf<TFormIndLst3>();
}

// Titles are matched to lines.Sums by position, so both lists must have the same order.
TGridIndLst3::TGridIndLst3(QWidget* parent, const char* name, const TIndSvedLines& lines, const QStringList& titles)
    : TGridTools(parent), lines_(lines), titles_(titles)
{
    setObjectName(QString::fromLatin1(name));
    SetBaseCaption(QStringLiteral("Записи о выплатах"));
    SetKeyFieldName(QStringLiteral("ID"));
    TableName = lines.Lines;
    DefaultOrderBy = QStringLiteral("iMonth");
    const TActionSet ops = ActionSetOf({kOpAdd, kOpCopy, kOpChange, kOpDelete, kOpView});
    SetOperations(ops);
    SetRights(ops);
}

void TGridIndLst3::PrepareQuery()
{
    TGridTools::PrepareQuery();
    QStringList lines{QStringLiteral("SELECT * FROM ") + lines_.Lines};
    AppendWhereAndOrder(lines);
    qSelect()->SetSql(lines);
}

QString TGridIndLst3::GetWhere()
{
    // Without a master value toInt() gives 0, so the condition becomes HdrCode = 0 and is never
    // dropped, which would list the lines of all records.
    return QStringLiteral("HdrCode = ") + SqlInt(GetMasterValue().toInt());
}

void TGridIndLst3::GetColumnDefs(QStringList& lines)
{
    lines = QStringList{QStringLiteral("Месяц;iMonth;5")};
    // The loop follows Sums; a missing title gives an empty caption, not an out-of-range access.
    for (qsizetype i = 0; i < lines_.Sums.size(); ++i)
        lines << titles_.value(i) + u';' + lines_.Sums.at(i) + QStringLiteral(";20");
}

void TGridIndLst3::SetFieldFormats(TLwDataSet* dataSet)
{
    TGridTools::SetFieldFormats(dataSet);
    // Only a TLwQuery takes this format; another data set keeps what the base class set.
    if (auto* query = dynamic_cast<TLwQuery*>(dataSet))
        SetCurrencyDisplayFormat(*query, QStringLiteral("#,##0.00;-#,##0.00;0,00"));
}

std::unique_ptr<TTableRec> TGridIndLst3::CreateDataRecord()
{
    // The record type is fixed and does not follow lines_, so a list over lines with other columns
    // needs its own override.
    return std::make_unique<TIndSvedLstRec3>(qSelect()->DatabaseName());
}

void TGridIndLst3::BeforeOperation(int& code, QVariant& key)
{
    TGridTools::BeforeOperation(code, key);
    TTableRec* rec = DataRec();
    if (!rec || (code != kOpAdd && code != kOpCopy))
        return;
    // Only a new line is emptied; a copy keeps the sums of its source. Clearing must come before
    // the fields below are set, or it would wipe them.
    if (code == kOpAdd)
        rec->Clear();
    rec->FieldByName(QStringLiteral("HdrCode"))->SetAsInteger(GetMasterValue().toInt());
    // A copy starts at month 1 as well, whatever its source had. If that month is taken, CheckAll
    // refuses the line until another is chosen.
    rec->FieldByName(QStringLiteral("iMonth"))->SetAsInteger(1);
}

// ---- the month card ---------------------------------------------------------------------------

TFormIndLst3::TFormIndLst3(QWidget* parent)
    : TFormIndLst3(parent, "FormIndLst3", YearlyLines(),
                   {{"EAllSum", QStringLiteral("Всего выплат")}, {"EStrSum", QStringLiteral("База для нач.страховых")}})
{}

// Editors are paired with lines.Sums by position, and the first two must be the payments and the
// base, because CheckAll reads sums 0 and 1.
TFormIndLst3::TFormIndLst3(QWidget* parent, const char* name, const TIndSvedLines& lines,
                           const QList<QPair<const char*, QString>>& editors)
    : TChildFormAvto(parent), lines_(lines)
{
    setObjectName(QString::fromLatin1(name));
    SetBaseCaption(QStringLiteral("Запись о выплатах"));
    // The line is written on OK, under the record's lock (SaveIndSvedMonth).
    NoBeginEdit = true;
    auto* grid = new QGridLayout(Body());
    grid->addWidget(new QLabel(QStringLiteral("Месяц"), Body()), 0, 0);
    eMonth_ = new TFldComboBox(Body());
    eMonth_->setObjectName(QStringLiteral("EMonth"));
    // The choices are "name;number" pairs, and iMonth holds the number, for example 3 for March.
    eMonth_->SetIsNumeric(true);
    QStringList months;
    for (int month = 1; month <= 12; ++month)
        months << MonthName(month) + u';' + QString::number(month);
    eMonth_->SetChoiceList(months);
    eMonth_->SetFieldName(QStringLiteral("iMonth"));
    grid->addWidget(eMonth_, 0, 1);
    for (qsizetype i = 0; i < editors.size(); ++i)
        sums_ << AddRecordEdit(Body(), grid, int(i) + 1, 0, editors.at(i).first, editors.at(i).second,
                               lines.Sums.value(i));
    // The empty row under the last editor takes the spare height, so the editors stay together at
    // the top; with two editors it is row 3.
    grid->setRowStretch(int(editors.size()) + 1, 1);
    resize(380, 110 + 25 * int(editors.size()));
}

void TFormIndLst3::BindControls()
{
    // The format has to be on the fields before the base class binds the editors to them.
    Lst3MoneyFormat(GetRec(), lines_.Sums);
    TChildFormAvto::BindControls();
}

bool TFormIndLst3::CheckAll()
{
    if (!TChildFormAvto::CheckAll())
        return false;
    TTableRec* rec = GetRec();
    try {
        // The line's own ID goes along so that an edited line can be told from another one with
        // the same month. This check comes before the write, so UpdateRec still handles
        // MonthTaken.
        if (IndSvedMonthTaken(lines_, Lst3RecInt(rec, "HdrCode"), Lst3RecInt(rec, "iMonth"), Lst3RecInt(rec, "ID"))) {
            eMonth_->setFocus();
            ShowMessage(QStringLiteral("Такой месяц уже задан"));
            return false;
        }
    } catch (const std::exception& e) {
        ShowQueryError(e);
        return false;
    }
    // The payments and the base: a sum above the limit alone is no line.
    const auto sum = [&](int i) { return Lst3RecMoney(rec, lines_.Sums.value(i).toLatin1().constData()); };
    // Only two zeros are refused: 100 and 0 pass, and so do negative sums such as -100 and 0.
    if (sum(0) == Currency() && sum(1) == Currency()) {
        sums_.value(0)->setFocus();
        ShowMessage(QStringLiteral("Не заданы суммы"));
        return false;
    }
    return true;
}

// Always returns false, so UpdateRec can report the error and its own failure in one statement.
bool TFormIndLst3::Refused(const std::exception& e)
{
    ShowQueryError(e);
    return false;
}

// New and changed lines take the same path; the ID passed to SaveIndSvedMonth is what
// distinguishes them.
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
        QList<Currency> sums;
        // Sums are collected in the order of lines_.Sums, which SaveIndSvedMonth receives
        // alongside them.
        for (const QString& column : lines_.Sums)
            sums << Lst3RecMoney(rec, column.toLatin1().constData());
        saved = SaveIndSvedMonth(lines_, id, Lst3RecInt(rec, "HdrCode"), Lst3RecInt(rec, "iMonth"), sums);
    } catch (const std::exception& e) {
        return Refused(e);
    }
    switch (saved) {
    case TLst3Save::Saved:
        // The record takes id as it stands after the save, so a key assigned there reaches the
        // card.
        rec->FieldByName(QStringLiteral("ID"))->SetAsInteger(id);
        // The row is already written, so the record must not count as having unsaved changes.
        rec->SetModified(false);
        return true;
    case TLst3Save::MonthTaken:
        eMonth_->setFocus();
        ShowMessage(QStringLiteral("Такой месяц уже задан"));
        return false;
    // Leaves the switch for the message below; the typed values stay in the record.
    case TLst3Save::Gone:
        break;
    }
    ShowMessage(QStringLiteral("Запись о выплатах не сохранена: сведения удалил другой пользователь"));
    return false;
}

} // namespace davoruz
