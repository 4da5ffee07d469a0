/*
 * Shows, filters and edits the pension records and their insurance periods. TGridIndSvedBase holds
 * what the record lists share: the filter, the query and the utilities that act on marked rows or
 * on the whole filtered list. TGridIndSved adds the quarterly columns and opens TFormIndSved as
 * its card, whose tab holds a TGridISStag bound to the record by its ID. Derived constructors call
 * the Add... helpers to build the filter; fields the filter does not write to SQL itself are added
 * by GetWhere, which serves the list's query and the contribution passes alike.
 */
#include "davoruz/records/gui/gridindsved.h"

#include "davoruz/core/incarm.h"
#include "davoruz/core/increcords.h"
#include "davoruz/records/gui/cardseventer.h"
#include "davoruz/records/gui/formchecksum.h"
#include "davoruz/records/gui/formpfrcfg.h"
#include "davoruz/records/indsvedops.h"
#include "libmain/comp/dateedit.h"
#include "libmain/comp/fldcombobox.h"
#include "libmain/comp/listoperations.h"
#include "libmain/comp/lwdbgrid.h"
#include "libmain/comp/lweditcustom.h"
#include "libmain/comp/lwfldsqllookup.h"
#include "libmain/comp/modalrunner.h"
#include "libmain/data/dataset.h"
#include "libmain/db/lwquery.h"
#include "libmain/db/queryutils.h"
#include "libmain/db/runquery.h"
#include "libmain/filter/dbflt.h"
#include "libmain/filter/fltbits.h"
#include "libmain/filter/fltboolean.h"
#include "libmain/filter/fltlook.h"
#include "libmain/filter/fltnumeric.h"
#include "libmain/filter/fltreglist.h"
#include "libmain/filter/fltstring.h"
#include "libmain/records/fldrec.h"
#include "libmain/records/tablerec.h"
#include "libmain/util/sqltext.h"
#include "payroll/refs/coubranches.h"
#include "payroll/refs/fltcou.h"
#include "platform/datetime.h"
#include "platform/dialogs.h"

#include <QApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QTabWidget>
#include <QVBoxLayout>

namespace davoruz {

namespace {

const QString kIndSvedFio = QStringLiteral("SUBSTRING(i.iFamily||' '||i.iName||' '||i.iPatronymic,1,48)");

// Puts the new field at the end, since Count() is taken as its position; the order of calls is
// thus the order of fields. The downcast relies on PlaceFltField returning the field it was given.
template <class T>
T* AddIndSvedFilter(TFormDataSet* owner, const char* name, const QString& title, const QString& column)
{
    TDBFlt* filter = owner->GetFilter();
    return static_cast<T*>(PlaceFltField(new T(owner), filter, nullptr, column, QString(), title,
                                         QString::fromLatin1(name), filter->Count()));
}

// A missing record, a missing field and a null value all give an invalid QDate, so callers need
// test nothing but isValid().
QDate IndSvedRecDate(const TTableRec* rec, const char* name)
{
    const TFldRec* field = rec ? rec->FindField(QString::fromLatin1(name)) : nullptr;
    return field && !field->IsNull() ? field->GetAsDateTime().ToQDate() : QDate();
}

TDateEdit* AddRecordDate(QWidget* parent, const char* name, const QString& field, bool required)
{
    auto* edit = new TDateEdit(parent);
    edit->setObjectName(QString::fromLatin1(name));
    edit->SetFieldName(field);
    edit->Required = required;
    return edit;
}

// The longest code a record's box shows whole whatever the window's width.
constexpr int kWholeCodeLength = 20;

} // namespace

// The label takes the given column and the box the next one, so callers step by two. A length of
// 14 reserves the width of fourteen zeros plus 16 pixels; a length of 60 is above the whole-code
// limit and sets no minimum width. Zero or less sets no length limit either.
TLwEditCustom* AddRecordEdit(QWidget* parent, QGridLayout* grid, int row, int column, const char* name,
                             const QString& caption, const QString& field, int maxLength)
{
    auto* edit = new TLwEditCustom(parent);
    edit->setObjectName(QString::fromLatin1(name));
    edit->SetFieldName(field);
    if (maxLength > 0)
        edit->setMaxLength(maxLength);
    // A code (an insurance number, a pack number) is read whole: the box
    // has room for as many digits as it takes.
    if (maxLength > 0 && maxLength <= kWholeCodeLength)
        edit->setMinimumWidth(edit->fontMetrics().horizontalAdvance(QString(maxLength, u'0')) + 16);
    grid->addWidget(new QLabel(caption, parent), row, column);
    grid->addWidget(edit, row, column + 1);
    return edit;
}

// Each line is the name, a semicolon and its position: the second kind of a list ends in ";1". The
// position is the number stored in PackType, so reordering the names would change what stored
// records mean.
QStringList PackKindLines(const QStringList& kinds)
{
    QStringList lines;
    for (int i = 0; i < kinds.size(); ++i)
        lines << kinds.at(i) + u';' + QString::number(i);
    return lines;
}

TFldComboBox* AddPackTypeCombo(QWidget* parent, const char* name)
{
    return AddPackTypeCombo(parent, name, PackTypeNames());
}

TFldComboBox* AddPackTypeCombo(QWidget* parent, const char* name, const QStringList& kinds)
{
    auto* combo = new TFldComboBox(parent);
    combo->setObjectName(QString::fromLatin1(name));
    combo->SetIsNumeric(true);
    combo->SetChoiceList(PackKindLines(kinds));
    combo->SetFieldName(QStringLiteral("PackType"));
    return combo;
}

// ---- the lists' common part -------------------------------------------------

TGridIndSvedBase::TGridIndSvedBase(const QString& table, const QString& caption, QWidget* parent)
    : TGridTools(parent), table_(table)
{
    SetKeyFieldName(QStringLiteral("ID"));
    TableName = table;
    DefaultOrderBy = QStringLiteral("i.iYear,i.PackNum,i.Num");
    SetBaseCaption(caption);
    setWindowTitle(caption);
    // Adding is not among the operations of these lists; records can be changed, deleted and
    // viewed.
    const TActionSet ops = ActionSetOf({kOpChange, kOpDelete, kOpView, kOpPrint, kOpFilter, kOpSort});
    SetOperations(ops);
    SetRights(ops);
    Grid()->SetRowMarking(true);
    // The menu has to exist before the first AddUtility call, which adds its item to utils_.
    utils_ = MenuBar()->addMenu(QStringLiteral("Утилиты"));
    utils_->setObjectName(QStringLiteral("nUtils"));
    AddUtility("nDelSel", QStringLiteral("Удалить выделенные"), [this] { DeleteSelected(); });
    AddUtility("nChgSel", QStringLiteral("Изменить выделенные"), [this] { ChangeSelected(); });
    AddUtility("nPfrExpCfg", QStringLiteral("Настройка экспорта для ПФР"), [this] { ShowPfrCfg(this); });
}

// The action is returned so that a derived list can place it, as TGridIndSved does with its
// separator. Using this as the connection's context ends the link when the list is destroyed.
QAction* TGridIndSvedBase::AddUtility(const char* name, const QString& caption, const std::function<void()>& run)
{
    QAction* item = utils_->addAction(caption);
    item->setObjectName(QString::fromLatin1(name));
    connect(item, &QAction::triggered, this, run);
    return item;
}

void TGridIndSvedBase::AddHeadFilter(bool withQuarter)
{
    fltYear_ = AddIndSvedFilter<TFltIntSimple>(this, "FltYear", QStringLiteral("Год"), QStringLiteral("i.iYear"));
    // The list opens on the program's current year, switched on, because the check below refuses a
    // filter without a year.
    fltYear_->SetBoundValue(0, IncMainParams().Year);
    fltYear_->SetIsOn(true);
    if (withQuarter) {
        // Written by the list itself: the stored period counts from 0.
        fltQuarter_ =
            AddIndSvedFilter<TFltIntSimple>(this, "FltKvart", QStringLiteral("Квартал"), QStringLiteral("i.Kvart"));
        fltQuarter_->ToSQL = false;
    }
    AddIndSvedFilter<TFltString>(this, "FltFio", QStringLiteral("ФИО"), kIndSvedFio);
    fltPackNum_ =
        AddIndSvedFilter<TFltIntSimple>(this, "FltPackNum", QStringLiteral("№ Пачки"), QStringLiteral("i.PackNum"));
    auto* packType =
        AddIndSvedFilter<TFltBits>(this, "FltPackType", QStringLiteral("Тип пачки"), QStringLiteral("i.PackType"));
    packType->SetChoiceList(PackKindLines(PackKindNames()));
    // Refuses the filter when the year is switched off. For other fields checked and message keep
    // the values they came with.
    GetFilter()->OnCheckField = [this](TDBFlt*, TFltField* field, bool& checked, QString& message) {
        if (field == fltYear_ && !fltYear_->IsOn()) {
            checked = false;
            message += QStringLiteral("Обязательный ввод");
        }
    };
}

void TGridIndSvedBase::AddCouFilter()
{
    // The field may be null, so it is tested here. Its condition is written by MakeCouWhere in
    // GetWhere, and ToSQL is off so that the filter does not write it as well.
    fltCou_ = AddCouBitsFilter(*GetFilter(), QStringLiteral("i.Reg"));
    if (fltCou_)
        fltCou_->ToSQL = false;
}

// joins is put in after the main table, whose alias i the filters, the order and the columns count
// on. A record joined to three period rows would come out three times; DISTINCT brings it back to
// one.
void TGridIndSvedBase::PrepareRecordQuery(const QString& joins)
{
    // The base goes first, because the SQL text set at the end has to be the one that stays.
    TGridTools::PrepareQuery();
    QStringList lines{QStringLiteral("SELECT DISTINCT i.*, Reg.Name RegName"),
                      QStringLiteral("FROM ") + table_ + QStringLiteral(" i"), joins, RegJoin()};
    AppendWhereAndOrder(lines);
    qSelect()->SetSql(lines);
}

QStringList TGridIndSvedBase::HeadColumns()
{
    // The pack kind is read by its name, "КОРРЕКТИРУЮЩАЯ" the longest.
    return {QStringLiteral("Год;iYear;5"),           QStringLiteral("ТипПачки;PackType;15"),
            QStringLiteral("№Пачки;PackNum;8"),      QStringLiteral("№;Num;5"),
            QStringLiteral("Стр.Номер;StNom;13"),    QStringLiteral("Фамилия;iFamily;15"),
            QStringLiteral("Имя;iName;10"),          QStringLiteral("Отчество;iPatronymic;15"),
            QStringLiteral("НачПериода;BegDate;10"), QStringLiteral("КонПериода;EndDate;10")};
}

// The outer join keeps records whose branch has no row in LwReg; their RegName is null. The
// contribution passes use the same join, so a condition from GetWhere finds the same aliases
// there.
QString TGridIndSvedBase::RegJoin()
{
    return QStringLiteral("LEFT OUTER JOIN LwReg Reg ON Reg.Id=i.Reg");
}

void TGridIndSvedBase::UpdateCaption()
{
    // With the year filter missing or off, the caption is built with an empty year.
    const QString year = fltYear_ && fltYear_->IsOn() ? QString::number(fltYear_->BoundValue(0).toInt()) : QString();
    setWindowTitle(BaseCaption() + QStringLiteral(" за ") + year + QStringLiteral(" год"));
}

// Needs a query that joins the periods under the alias s, as TGridIndSved::PrepareQuery does;
// without it the group's conditions would name an unknown table.
void TGridIndSvedBase::AddStagFilter()
{
    // The periods are joined as "s": the group acts on them.
    auto* stag = new TFltLook(this);
    PlaceFltField(stag, GetFilter(), nullptr, QString(), QString(), QStringLiteral("Записи о стаже"),
                  QStringLiteral("FltStagGrp"), FltFieldCount(GetFilter(), nullptr));
    stag->SetRelTab(QStringLiteral("s"));
    // The outer join leaves s.ID null for a record without periods, and so ID can show whether
    // there are any.
    auto* exists = new TFltExist(this);
    exists->ByNull = true;
    exists->YesCaption = QStringLiteral("Да");
    exists->NoCaption = QStringLiteral("Нет");
    PlaceFltField(exists, GetFilter(), stag, QStringLiteral("ID"), QString(), QStringLiteral("Присутствует"),
                  QStringLiteral("FltStagExists"), 0);
    PlaceFltField(new TFltString(this), GetFilter(), stag, QStringLiteral("CodUsl"), QString(),
                  QStringLiteral("Код условия"), QStringLiteral("FltCodUsl"), 1);
}

// lines is a table whose HdrCode points to the record, and cond is written over its alias Lst. A
// record qualifies when at least one of its lines meets cond. The text is kept in negative_ until
// GetWhere needs it.
void TGridIndSvedBase::AddNegativeFilter(const QString& lines, const QString& cond)
{
    fltNegative_ = new TFltBoolean(this);
    PlaceFltField(fltNegative_, GetFilter(), nullptr, QString(), QString(), QStringLiteral("Отрицательные суммы"),
                  QStringLiteral("FltNegative"), GetFilter()->Count());
    fltNegative_->ToSQL = false;
    negative_ = QStringLiteral("i.ID IN (SELECT DISTINCT Lst.HdrCode FROM ") + lines
                + QStringLiteral(" Lst WHERE Lst.HdrCode = i.ID AND (") + cond + QStringLiteral("))");
}

QString TGridIndSvedBase::GetWhere()
{
    // The base supplies what the filter writes itself; the fields with ToSQL off follow. Quarter 1
    // typed by the user becomes COALESCE(i.Kvart,0)=0 and so also finds records with no period
    // stored, while quarter 3 looks for 2. The negative-sums field adds its condition when set to
    // yes; a no does not restrict the list.
    QString where = TGridTools::GetWhere();
    if (fltQuarter_ && fltQuarter_->IsOn())
        AppendAnd(where, QStringLiteral("COALESCE(i.Kvart,0)=") + SqlInt(fltQuarter_->BoundValue(0).toInt() - 1));
    if (fltNegative_ && fltNegative_->IsOn() && fltNegative_->Value())
        AppendAnd(where, negative_);
    AppendAnd(where, MakeCouWhere(QString(), CurCou(), fltCou_, QStringLiteral("i.Reg")));
    return where;
}

void SetPackFieldFormats(TLwDataSet* dataSet)
{
    SetPackFieldFormats(dataSet, PackTypeNames());
}

// A data set that is not a TLwQuery is left as it is, without an error.
void SetPackFieldFormats(TLwDataSet* dataSet, const QStringList& kinds)
{
    auto* query = dynamic_cast<TLwQuery*>(dataSet);
    if (!query)
        return;
    SetCurrencyDisplayFormat(*query, QStringLiteral("#,##0.00;-#,##0.00;0,00"));
    // kinds is captured by value because the handler outlives this call. A number outside the list
    // shows as empty text, since value() returns an empty string there. A null field, or text
    // asked for other than display, goes through AsString.
    query->SetOnGetText(QStringLiteral("PackType"), [kinds](const TLwField& field, QString& text, bool displayText) {
        text = displayText && !field.IsNull() ? kinds.value(field.AsInteger()) : field.AsString();
    });
}

// The filter's choices, the grid's text and the change dialog all take their names from here,
// which keeps one number under one name in all three.
QStringList TGridIndSvedBase::PackKindNames() const
{
    return PackTypeNames();
}

void TGridIndSvedBase::SetFieldFormats(TLwDataSet* dataSet)
{
    TGridTools::SetFieldFormats(dataSet);
    // Runs after the base's formats, so the pack's own formats are the last to be set.
    SetPackFieldFormats(dataSet, PackKindNames());
}

// Returns record IDs with the current row first if it belongs to the selection. Marks 7, 2, 5 with
// current row 5 give rows 5, 2, 7; marks 2 and 7 with current row 5 give just 2 and 7; no marks
// give row 5 alone. An inactive or empty data set gives an empty list.
QList<int> TGridIndSvedBase::SelectedKeys() const
{
    QList<int> keys;
    const TLwDataSet* rows = GetDataSet();
    if (!rows || !rows->Active() || rows->RowCount() == 0)
        return keys;
    const int column = rows->FieldIndex(QStringLiteral("ID"));
    const int current = rows->CurrentRow();
    QList<int> marks = Grid()->Marks();
    if (marks.isEmpty() || marks.contains(current)) {
        if (current >= 0)
            keys << rows->RowValue(current, column).toInt();
    }
    // Sorted so the rest follow in list order whatever the order of marking. The loop skips the
    // current row, already handled above, and marks beyond the rows now loaded.
    std::sort(marks.begin(), marks.end());
    for (int row : marks)
        if (row != current && row >= 0 && row < rows->RowCount())
            keys << rows->RowValue(row, column).toInt();
    return keys;
}

void TGridIndSvedBase::DeleteSelected()
{
    try {
        if (DeleteMarked(qSelect()))
            Grid()->ClearMarks();
    } catch (const std::exception& e) {
        ShowQueryError(e);
    }
    // Runs after a failure too, so the list shows what the database holds. The marks are cleared
    // when DeleteMarked reports success and otherwise left alone.
    Reopen();
}

void TGridIndSvedBase::ChangeSelected()
{
    // The keys are taken before the record is reread and the dialog shown, so the change applies
    // to the rows chosen when the command was given.
    const QList<int> keys = SelectedKeys();
    if (keys.isEmpty())
        return;
    // The pack kind offered is the current record's as it is now.
    if (!RereadRecord())
        ShowMessage(QStringLiteral("Не могу прочитать запись"));
    const TLwDataSet* rows = GetDataSet();
    TFormISChg form(this);
    // The names go in before the type: SetPackType picks a position in the list that SetPackKinds
    // has filled.
    form.SetPackKinds(PackKindNames());
    form.SetPackType(rows->RowValue(rows->CurrentRow(), rows->FieldIndex(QStringLiteral("PackType"))).toInt());
    if (RunModal(form) != QDialog::Accepted)
        return;
    // Kept because reopening loads the rows anew; setting it before Reopen returns the user to the
    // same record. When no record was changed, the marks stay and nothing is reloaded.
    const QVariant current = GetKeyValue();
    try {
        if (ChangePackType(table_, keys, form.PackType()) > 0) {
            Grid()->ClearMarks();
            SetKeyValue(current);
            Reopen();
        }
    } catch (const std::exception& e) {
        ShowQueryError(e);
    }
}

// ---- the quarterly records ---------------------------------------------------

TGridIndSved::TGridIndSved(QWidget* parent)
    : TGridIndSved(parent, QStringLiteral("IncIndSved"), QStringLiteral("Индивидуальные сведения для ПФР"),
                   QStringLiteral("IncISStag"), false)
{
    // The window's name and card class are set here and not in the constructor delegated to, so a
    // list that uses that one directly supplies its own.
    setObjectName(QStringLiteral("GridIndSved"));
    CardClass = CardClassOf<TFormIndSved>();
}

TGridIndSved::TGridIndSved(QWidget* parent, const QString& table, const QString& caption, const QString& periods,
                           bool late)
    : TGridIndSvedBase(table, caption, parent), late_(late)
{
    // Set before any query is prepared: PrepareQuery joins this table, and CorrectContributions
    // passes it on.
    periods_ = periods;
    DocLocking = true;
    // These three calls also settle the order of the filter's fields.
    AddHeadFilter(true);
    AddStagFilter();
    AddCouFilter();
    QAction* check =
        AddUtility("nCheckSum", QStringLiteral("Проверка страховых взносов"), [this] { CheckContributions(); });
    // The separator goes in front of the check, setting it apart from the three common utilities.
    utils_->insertSeparator(check);
}

void TGridIndSved::PrepareQuery()
{
    // An inner join would drop records that have no periods, and the presence filter could not
    // find them.
    PrepareRecordQuery(QStringLiteral("LEFT OUTER JOIN ") + periods_ + QStringLiteral(" s ON s.HdrCode=i.ID"));
}

void TGridIndSved::GetColumnDefs(QStringList& lines)
{
    lines = HeadColumns();
    // The later form's four sums stand between the common head and the contribution columns.
    if (late_)
        lines << QStringLiteral("Выплаты кв;AllSum;10") << QStringLiteral("База кв для нач.взносов;BaseSum;10")
              << QStringLiteral("Выплаты год;AllSumGod;10") << QStringLiteral("База год для нач.взносов;BaseSumGod;10");
    lines << QStringList{QStringLiteral("СтрахЧасть;StrSum;10"),
                         QStringLiteral("НакопЧасть;NakSum;10"),
                         QStringLiteral("Адрес для информирования;Address;70"),
                         QStringLiteral("Больн.мес.;BolMonths;10"),
                         QStringLiteral("Больн.дней;BolDays;10"),
                         QStringLiteral("Отп.мес.;BezMonths;10"),
                         QStringLiteral("Отп.дней;BezDays;10"),
                         QStringLiteral("RUZ;RegName;15")};
}

std::unique_ptr<TTableRec> TGridIndSved::CreateDataRecord()
{
    return std::make_unique<TIndSvedRec>(qSelect()->DatabaseName());
}

void TGridIndSvedBase::CheckContributions()
{
    CorrectContributions(false);
}

void TGridIndSvedBase::CalcStrSums()
{
    CorrectContributions(true);
}

// Works on every record that meets the list's current condition, not on the marked ones. With
// insurance true nakPrc is not used, as the recalculation takes strPrc alone. A cancelled percent
// dialog ends it before anything is written.
void TGridIndSvedBase::CorrectContributions(bool insurance)
{
    int strPrc = 0;
    int nakPrc = 0;
    if (!(insurance ? AskContribPercentsNull(strPrc, nakPrc, this) : AskContribPercents(strPrc, nakPrc, this)))
        return;
    const QVariant current = GetKeyValue();
    const TIndSvedPackTables tables{table_, periods_, QString()};
    try {
        if (insurance)
            RecalcIndSvedStrSums(RegJoin(), GetWhere(), strPrc, tables);
        else
            CheckIndSvedContributions(RegJoin(), GetWhere(), strPrc, nakPrc, tables);
    } catch (const std::exception& e) {
        ShowQueryError(e);
        // After an error the list is neither reloaded nor repositioned, and the closing message is
        // not shown.
        return;
    }
    SetKeyValue(current);
    Reopen();
    ShowMessage(QStringLiteral("Проверка страховых взносов произведена."));
}

// ---- the record cards ----------------------------------------------------------

TFormIndSvedCard::TFormIndSvedCard(QWidget* parent) : TChildFormAvto(parent)
{
    LockEnabled = true;
}

TLwEditCustom* TFormIndSvedCard::AddEdit(QWidget* parent, QGridLayout* grid, int row, int column, const char* name,
                                         const QString& caption, const char* field, int maxLength)
{
    TLwEditCustom* e = AddRecordEdit(parent, grid, row, column, name, caption, QString::fromLatin1(field), maxLength);
    // Remembers the box so that Edit() can find it by field name. Dates, the pack type and the tax
    // card are created elsewhere and can't be found that way.
    edits_ << e;
    return e;
}

// Takes four grid columns of the row. The required flag is what CheckAll later reads from the two
// date boxes.
void TFormIndSvedCard::AddPeriod(QWidget* parent, QGridLayout* grid, int row, bool required)
{
    grid->addWidget(new QLabel(QStringLiteral("Период работы с"), parent), row, 0);
    eBegDate_ = AddRecordDate(parent, "EBegDate", QStringLiteral("BegDate"), required);
    grid->addWidget(eBegDate_, row, 1);
    grid->addWidget(new QLabel(QStringLiteral("по"), parent), row, 2);
    eEndDate_ = AddRecordDate(parent, "EEndDate", QStringLiteral("EndDate"), required);
    grid->addWidget(eEndDate_, row, 3);
}

TLwFldSqlLookup* TFormIndSvedCard::AddCard(QWidget* parent, QGridLayout* grid, int row)
{
    grid->addWidget(new QLabel(QStringLiteral("Налоговая карточка"), parent), row, 0);
    auto* card = new TLwFldSqlLookup(parent);
    card->setObjectName(QStringLiteral("ECardCode"));
    card->SetFieldName(QStringLiteral("CardCode"));
    card->SetEventer(new TCardsEventer(card));
    // Disabled, so the card shows which tax card the record belongs to but does not let the user
    // pick another.
    card->setEnabled(false);
    grid->addWidget(card, row, 1);
    return card;
}

// The first call creates the tab widget and registers it as the page control; later calls just add
// a sheet. Tab order is therefore call order, and PageFormClass has to use the same indexes.
void TFormIndSvedCard::AddPage(QVBoxLayout* body, const QString& caption, const char* name)
{
    if (!pages_) {
        pages_ = new QTabWidget(Body());
        pages_->setObjectName(QStringLiteral("Pages"));
        body->addWidget(pages_, 1);
        SetPageControl(pages_);
        PreloadPageList = {0};
    }
    auto* sheet = new QWidget(pages_);
    sheet->setObjectName(QString::fromLatin1(name));
    pages_->addTab(sheet, caption);
}

// Letter case is ignored in the comparison. The result is null when no box has the field, so
// callers must test it.
TLwEditCustom* TFormIndSvedCard::Edit(const QString& field) const
{
    for (TLwEditCustom* e : edits_)
        if (e->FieldName().compare(field, Qt::CaseInsensitive) == 0)
            return e;
    return nullptr;
}

void TFormIndSvedCard::BindControls()
{
    // The formats are set before the base binds the boxes to the fields. A name that is missing
    // from the record, or is not a TFldFloat, is passed over by the cast.
    if (TTableRec* rec = GetRec())
        for (const QString& name : moneyFields_)
            if (auto* sum = dynamic_cast<TFldFloat*>(rec->FindField(name)))
                sum->DisplayFormat = QStringLiteral("#,##0.00");
    TChildFormAvto::BindControls();
}

QString TFormIndSvedCard::PageKeyField(int index) const
{
    Q_UNUSED(index);
    // Every page is tied to the record by its ID, which the periods hold in HdrCode.
    return QStringLiteral("ID");
}

bool TFormIndSvedCard::CheckAll()
{
    if (!TChildFormAvto::CheckAll())
        return false;
    // A card built without AddPeriod may have no date boxes, hence the null test. The first empty
    // required date gets the focus and stops the check.
    for (TDateEdit* e : {eBegDate_, eEndDate_})
        if (e && e->Required && e->Date().IsZero()) {
            e->setFocus();
            ShowMessage(QStringLiteral("Обязательный ввод!"));
            return false;
        }
    return true;
}

// Fills the body from top to bottom: head, contribution sums, then the day counts. A tab added by
// the caller afterwards lands below them, as in TFormIndSved. With late true the head gains rows 6
// and 7, and its dates may stay empty.
void TFormIndSvedCard::AddQuarterlyRecord(QVBoxLayout* body, bool late)
{
    // Listed here for BindControls, which gives these fields two decimals; a new money box has to
    // be added to this list too.
    moneyFields_ = {QStringLiteral("StrSum"), QStringLiteral("NakSum"), QStringLiteral("DopSum")};
    auto* head = new QWidget(Body());
    head->setObjectName(QStringLiteral("PHeader"));
    auto* grid = new QGridLayout(head);
    grid->setContentsMargins(0, 0, 0, 0);
    AddEdit(head, grid, 0, 0, "EFamily", QStringLiteral("Фамилия"), "iFamily", 60)->Required = true;
    AddEdit(head, grid, 0, 2, "EName", QStringLiteral("Имя"), "iName", 60)->Required = true;
    AddEdit(head, grid, 0, 4, "EPatronymic", QStringLiteral("Отчество"), "iPatronymic", 60);
    AddEdit(head, grid, 1, 0, "EYear", late ? QStringLiteral("Год:") : QStringLiteral("Год"), "iYear")->Required = true;
    AddEdit(head, grid, 1, 2, "EStNom", QStringLiteral("Номер страхового свидетельства"), "StNom", 14);
    // A person who left before the period is reported by the later form
    // without dates.
    AddPeriod(head, grid, 2, !late);
    AddEdit(head, grid, 3, 0, "EPackNum", QStringLiteral("Номер пачки"), "PackNum")->Required = true;
    AddEdit(head, grid, 3, 2, "ENum", QStringLiteral("Номер в пачке"), "Num")->Required = true;
    grid->addWidget(new QLabel(QStringLiteral("Тип пачки"), head), 3, 4);
    ePackType_ = AddPackTypeCombo(head, "EPackType");
    grid->addWidget(ePackType_, 3, 5);
    eCard_ = AddCard(head, grid, 4);
    AddEdit(head, grid, 5, 0, "EAddress", QStringLiteral("Адрес"), "Address", 255);
    if (late) {
        moneyFields_ << QStringLiteral("AllSum") << QStringLiteral("BaseSum") << QStringLiteral("AllSumGod")
                     << QStringLiteral("BaseSumGod");
        AddEdit(head, grid, 6, 0, "EAllSum", QStringLiteral("Сумма выплат кв"), "AllSum");
        AddEdit(head, grid, 6, 2, "EBaseSum", QStringLiteral("База для начисления взносов"), "BaseSum");
        AddEdit(head, grid, 7, 0, "EAllSumGod", QStringLiteral("Сумма выплат год"), "AllSumGod");
        AddEdit(head, grid, 7, 2, "EBaseSumGod", QStringLiteral("База для начисления взносов"), "BaseSumGod");
    }
    body->addWidget(head);

    auto* sums = new QGroupBox(QStringLiteral(" Сумма начисленных страховых взносов "), Body());
    auto* sumsGrid = new QGridLayout(sums);
    AddEdit(sums, sumsGrid, 0, 0, "EStrSum", QStringLiteral("Страховая часть"), "StrSum");
    AddEdit(sums, sumsGrid, 0, 2, "ENakSum", QStringLiteral("Накопительная часть"), "NakSum");
    AddEdit(sums, sumsGrid, 0, 4, "EDopSum", QStringLiteral("По дополнительному тарифу"), "DopSum");
    auto* days = new QWidget(Body());
    auto* daysRow = new QHBoxLayout(days);
    daysRow->setContentsMargins(0, 0, 0, 0);
    auto* bol = new QGroupBox(QStringLiteral(" По временной нетрудоспособности "), days);
    auto* bolGrid = new QGridLayout(bol);
    AddEdit(bol, bolGrid, 0, 0, "EBolMonths", QStringLiteral("Месяцев"), "BolMonths");
    AddEdit(bol, bolGrid, 0, 2, "EBolDays", QStringLiteral("Дней"), "BolDays");
    auto* bez = new QGroupBox(QStringLiteral(" Отпуск без сохранения заработной платы "), days);
    auto* bezGrid = new QGridLayout(bez);
    AddEdit(bez, bezGrid, 0, 0, "EBezMonths", QStringLiteral("Месяцев"), "BezMonths");
    AddEdit(bez, bezGrid, 0, 2, "EBezDays", QStringLiteral("Дней"), "BezDays");
    daysRow->addWidget(bol);
    daysRow->addWidget(bez);
    body->addWidget(sums);
    body->addWidget(days);
}

TFormIndSved::TFormIndSved(QWidget* parent) : TFormIndSvedCard(parent)
{
    setObjectName(QStringLiteral("FormIndSved"));
    SetBaseCaption(QStringLiteral("Индивидуальные сведения для ПФР"));
    auto* body = new QVBoxLayout(Body());
    // Has to precede AddPage, since both append to the same vertical layout.
    AddQuarterlyRecord(body, false);
    AddPage(body, QStringLiteral("Записи о трудовом стаже"));
    resize(900, 620);
}

TPageFormClass TFormIndSved::PageFormClass(int index) const
{
    // Page 0 is the one this card adds; other indexes are left to the base. The grid is created as
    // a child of the owner passed in, which then deletes it.
    if (index != 0)
        return TChildFormAvto::PageFormClass(index);
    return [](QWidget* owner) -> QWidget* { return new TGridISStag(owner); };
}

// ---- "Изменение выделенных" -------------------------------------------------------

TFormISChg::TFormISChg(QWidget* parent) : TChildFormAvto(parent)
{
    setObjectName(QStringLiteral("FormISChg"));
    SetBaseCaption(QStringLiteral("Изменение выделенных"));
    setWindowTitle(QStringLiteral("Изменение выделенных"));
    // This dialog edits no record of its own. ChangeSelected presets the type, reads the answer
    // and does the writing itself.
    DbBound = false;
    FixedCaptions = true;
    SetMode(kOpChange);
    auto* grid = new QGridLayout(Body());
    grid->addWidget(new QLabel(QStringLiteral("Тип пачки"), Body()), 0, 0);
    ePackType_ = AddPackTypeCombo(Body(), "EPackType");
    // AddPackTypeCombo binds the box to PackType; the empty name removes that link, as there is no
    // record behind this dialog.
    ePackType_->SetFieldName(QString());
    grid->addWidget(ePackType_, 0, 1);
    grid->setRowStretch(1, 1);
    BtnOk()->setText(GetOkCaption());
    resize(360, 120);
}

int TFormISChg::PackType() const
{
    // A combo box without a selection has index -1, which is returned as 0.
    return qMax(0, ePackType_->currentIndex());
}

void TFormISChg::SetPackKinds(const QStringList& names)
{
    ePackType_->SetChoiceList(PackKindLines(names));
}

void TFormISChg::SetPackType(int type)
{
    ePackType_->setCurrentIndex(qBound(0, type, 2));
}

// ---- the insurance periods ------------------------------------------------------------

TGridISStag::TGridISStag(QWidget* parent, const QString& table) : TGridTools(parent)
{
    setObjectName(QStringLiteral("GridISStag"));
    SetBaseCaption(QStringLiteral("Записи о стаже"));
    SetKeyFieldName(QStringLiteral("ID"));
    TableName = table;
    DefaultOrderBy = QStringLiteral("BegDate,ID");
    CardClass = CardClassOf<TFormISStag>();
    const TActionSet ops = ActionSetOf({kOpAdd, kOpChange, kOpDelete, kOpView, kOpSort});
    SetOperations(ops);
    SetRights(ops);
}

void TGridISStag::PrepareQuery()
{
    TGridTools::PrepareQuery();
    QStringList lines{QStringLiteral("SELECT *"), QStringLiteral("FROM ") + TableName};
    AppendWhereAndOrder(lines);
    qSelect()->SetSql(lines);
}

QString TGridISStag::GetWhere()
{
    QString where = TGridTools::GetWhere();
    // The master value is the ID of the record whose card holds this page. When it is 0, no
    // HdrCode condition is added.
    const int master = GetMasterValue().toInt();
    if (master != 0)
        AppendAnd(where, QStringLiteral("HdrCode=") + SqlInt(master));
    return where;
}

void TGridISStag::GetColumnDefs(QStringList& lines)
{
    lines = QStringList{QStringLiteral("НачалоПериода;BegDate;15"), QStringLiteral("КонецПериода;EndDate;15"),
                        QStringLiteral("ДопСведения;CodUsl;15")};
}

std::unique_ptr<TTableRec> TGridISStag::CreateDataRecord()
{
    // The comparison ignores letter case. A table of yet another form would get TISStagRec here
    // unless a branch is added for it.
    if (TableName.compare(QStringLiteral("IncISStag4"), Qt::CaseInsensitive) == 0)
        return std::make_unique<TISStag4Rec>(qSelect()->DatabaseName());
    return std::make_unique<TISStagRec>(qSelect()->DatabaseName());
}

void TGridISStag::BeforeOperation(int& code, QVariant& key)
{
    TGridTools::BeforeOperation(code, key);
    TTableRec* rec = DataRec();
    // Other operations keep the record as the base prepared it; the defaults below concern a new
    // period.
    if (!rec || code != kOpAdd)
        return;
    // A new period runs from the day after the latest one to the end of
    // the record's period; the first one covers the record's whole period.
    const int master = GetMasterValue().toInt();
    QDate beg = IndSvedRecDate(MasterRec(), "BegDate");
    const QDate end = IndSvedRecDate(MasterRec(), "EndDate");
    try {
        // For a record covering 1 January to 31 March whose latest period ends on 31 January, the
        // new one is offered as 1 February to 31 March. An invalid date, or an error once shown,
        // leaves the record's own first day as the start.
        const QDate next = NextStagBegin(master, TableName);
        if (next.isValid())
            beg = next;
    } catch (const std::exception& e) {
        ShowQueryError(e);
    }
    // Cleared first, so no value of an earlier period is carried over. HdrCode then ties the row
    // to its record; without it GetWhere would not find the new period. A date that is not valid
    // is simply left empty.
    rec->Clear();
    rec->FieldByName(QStringLiteral("HdrCode"))->SetAsInteger(master);
    if (beg.isValid())
        rec->FieldByName(QStringLiteral("BegDate"))->SetAsDateTime(TDateTime::FromQDate(beg));
    if (end.isValid())
        rec->FieldByName(QStringLiteral("EndDate"))->SetAsDateTime(TDateTime::FromQDate(end));
}

TFormISStag::TFormISStag(QWidget* parent) : TChildFormAvto(parent)
{
    setObjectName(QStringLiteral("FormISStag"));
    SetBaseCaption(QStringLiteral("Запись о стаже"));
    auto* grid = new QGridLayout(Body());
    grid->addWidget(new QLabel(QStringLiteral("Начало периода"), Body()), 0, 0);
    // Neither date is marked as required, because CheckAll tests both together and gives its own
    // message.
    eBegDate_ = AddRecordDate(Body(), "EBegDate", QStringLiteral("BegDate"), false);
    grid->addWidget(eBegDate_, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("Конец периода"), Body()), 1, 0);
    eEndDate_ = AddRecordDate(Body(), "EEndDate", QStringLiteral("EndDate"), false);
    grid->addWidget(eEndDate_, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("Доп. сведения"), Body()), 2, 0);
    eCodUsl_ = new TFldComboBox(Body());
    eCodUsl_->setObjectName(QStringLiteral("ECodUsl"));
    // The blank first choice lets a period be saved without a code.
    eCodUsl_->SetChoiceList({QString(), QStringLiteral("ДЕТИ"), QStringLiteral("ДЕКРЕТ"), QStringLiteral("ВРНЕТРУД"),
                             QStringLiteral("АДМИНИСТР")});
    eCodUsl_->SetFieldName(QStringLiteral("CodUsl"));
    grid->addWidget(eCodUsl_, 2, 1);
    grid->setRowStretch(3, 1);
    resize(380, 170);
}

bool TFormISStag::CheckAll()
{
    if (!TChildFormAvto::CheckAll())
        return false;
    // A zero date becomes an invalid QDate, so StagPeriodError sees an empty box as a missing date
    // and not as a real day.
    const QDate beg = eBegDate_->Date().IsZero() ? QDate() : eBegDate_->Date().ToQDate();
    const QDate end = eEndDate_->Date().IsZero() ? QDate() : eEndDate_->Date().ToQDate();
    // An empty text means the period is accepted. Otherwise the focus goes to the start if that is
    // missing and to the end if a start was given, and the card stays open.
    const QString error = StagPeriodError(beg, end);
    if (error.isEmpty())
        return true;
    (beg.isValid() ? eEndDate_ : eBegDate_)->setFocus();
    ShowMessage(error);
    return false;
}

} // namespace davoruz
