/*
 * Supplies the list and the card for characteristic definitions, and a window with the history of
 * a characteristic's values. Both list and card take their behaviour from the book's Kind: 0
 * stands for the book of all definitions, where the Spr field is shown, while another value hides
 * it and is written into the record. The card edits Spr, Fmt and SysNo through combo boxes tied to
 * record fields, but its two check boxes share the integer field Prz, unpacked in SetupControls
 * and packed again in CheckAll. RegisterPrzWindows ties both classes to their names.
 */
#include "payroll/refs/gui/przwindows.h"

#include "libmain/comp/fldcombobox.h"
#include "libmain/comp/listoperations.h"
#include "libmain/comp/modalrunner.h"
#include "libmain/db/lwquery.h"
#include "libmain/db/runquery.h"
#include "libmain/filter/dbflt.h"
#include "libmain/filter/fltreglist.h"
#include "libmain/filter/fltselectvalue.h"
#include "libmain/records/fldrec.h"
#include "libmain/records/tablerec.h"
#include "libmain/refs/gui/refwindows.h"
#include "libmain/refs/refreglist.h"
#include "libmain/util/sqltext.h"
#include "payroll/refs/przqueries.h"
#include "payroll/refs/rankrefs.h"
#include "payroll/refs/zpfilters.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

const QStringList& TypeChoices()
{
    // Built on the first call and kept for the whole run. Each line is the caption, a semicolon
    // and the number, so type 5 ends in ";5"; the number is what belongs in the record.
    static const QStringList lines = [] {
        QStringList out;
        for (int fmt = 0; fmt <= 5; ++fmt)
            out << GetPrzTypeCaption(fmt) + u';' + QString::number(fmt);
        return out;
    }();
    return lines;
}

// The row layout set here is what NumericBox later adds to through panel->layout(), so a panel
// made without it would crash there.
QWidget* Panel(QWidget* parent, const char* name)
{
    auto* panel = new QWidget(parent);
    panel->setObjectName(QLatin1String(name));
    auto* layout = new QHBoxLayout(panel);
    layout->setContentsMargins(0, 0, 0, 0);
    return panel;
}

// Puts the label to the left of the box, both owned by the panel. The label is handed back only to
// a caller that passes a place for it.
TFldComboBox* NumericBox(QWidget* panel, const char* name, const QString& field, const QString& caption,
                         QLabel** label = nullptr)
{
    auto* box = new TFldComboBox(panel);
    box->setObjectName(QLatin1String(name));
    box->SetIsNumeric(true);
    box->SetFieldName(field);
    auto* l = new QLabel(caption, panel);
    l->setBuddy(box);
    panel->layout()->addWidget(l);
    panel->layout()->addWidget(box);
    if (label)
        *label = l;
    return box;
}

} // namespace

// --- the list ---

TGridPrzRef::TGridPrzRef(QWidget* parent) : TGridSpr(parent)
{
    setObjectName(QStringLiteral("GridPrzRef"));
    fmtText_.SetFieldNames(QStringLiteral("Fmt"));
    fmtText_.SetDataSet(qSelect());
    // The handler changes only the text shown; the field keeps its number. It captures nothing, so
    // it does not depend on the grid's lifetime.
    qSelect()->SetOnGetText(QStringLiteral("Spr"), [](const TLwField& field, QString& text, bool) {
        text = GetPrzScopeCaption(field.AsInteger(), false);
    });
}

TGridPrzRef::~TGridPrzRef()
{
    // fmtText_ is destroyed before the base part of the grid, so it lets go of the query while
    // both still exist.
    fmtText_.SetDataSet(nullptr);
}

// Gives 0 also when there is no book or it is not a TPrzRef, so such a grid behaves like the book
// of all definitions.
int TGridPrzRef::Kind() const
{
    const auto* book = dynamic_cast<const TPrzRef*>(Book());
    return book ? book->Kind : 0;
}

void TGridPrzRef::SetRef(TCustomRef* book)
{
    // The base call comes first because Kind() reads the book through Book(). A book numbered 12
    // with kind 0 gets the subtype "12Def".
    TGridSpr::SetRef(book);
    // The book of all definitions keeps its settings apart from the others.
    if (book && Kind() == 0)
        SetSubType(QString::number(book->Number) + QStringLiteral("Def"));
}

QString TGridPrzRef::GetSelectSql()
{
    QString select = TGridSpr::GetSelectSql();
    const QString p = GetRef()->AliasPrefix();
    // The same test guards the matching column in GetColumnDefs; the two must change together, or
    // a column would name a field the query does not select.
    if (Kind() == 0)
        select += u',' + p + QStringLiteral("Spr");
    select += u',' + p + QStringLiteral("Fmt");
    return select;
}

void TGridPrzRef::GetColumnDefs(QStringList& lines)
{
    TGridSpr::GetColumnDefs(lines);
    const QString p = GetRef()->AliasPrefix();
    if (Kind() == 0)
        lines << QStringLiteral("Предназначена для;") + p + QStringLiteral("spr;20");
    lines << QStringLiteral("Тип значения;") + p + QStringLiteral("Fmt;15");
}

// Gives a new record the kind of a per-kind book before its card opens. Other operations pass
// untouched here; the card's SetupControls puts a differing kind right when editing.
void TGridPrzRef::BeforeOperation(int& code, QVariant& key)
{
    TGridSpr::BeforeOperation(code, key);
    TTableRec* rec = DataRec();
    if (!rec || code != kOpAdd)
        return;
    if (TFldRec* spr = rec->FindField(QStringLiteral("Spr")); spr && Kind() != 0)
        spr->SetAsInteger(Kind());
}

void TGridPrzRef::CheckEmptyFilter()
{
    // Noted before the base call, which may add fields of its own; testing afterwards could take a
    // new filter for a filled one and skip the fields below.
    const bool empty = GetFilter()->Count() == 0;
    TGridSpr::CheckEmptyFilter();
    if (!empty)
        return;
    TDBFlt* filter = GetFilter();
    const QString p = GetRef()->AliasPrefix();
    // Adds one choice field at the end of the filter, with a line for each number from first to
    // last. The lines here join caption and number with "=", unlike the ";" of the card's combo
    // boxes.
    auto select = [&](const QString& column, const QString& title, const QString& name, int first, int last) {
        auto* field = new TFltSelectValue(filter);
        PlaceFltField(field, filter, nullptr, p + column, QString(), title, name, filter->Count());
        QStringList lines;
        for (int value = first; value <= last; ++value)
            lines << (column == QLatin1String("Spr") ? GetPrzScopeCaption(value, false) : GetPrzTypeCaption(value))
                         + u'=' + QString::number(value);
        field->SetStrings(lines);
    };
    if (Kind() == 0)
        select(QStringLiteral("Spr"), QStringLiteral("Предназначена для"), QStringLiteral("FltSpr"), 1, 3);
    select(QStringLiteral("Fmt"), QStringLiteral("Тип значения"), QStringLiteral("FltFmt"), 0, 5);
    AddZpPrzFilter(*filter, nullptr, p + QStringLiteral("Prz"));
}

// --- the card ---

TPrzForm::TPrzForm(QWidget* parent) : TFormRef(parent)
{
    setObjectName(QStringLiteral("PrzForm"));
    // Null when the body's layout is not a box layout; the controls are then still created, just
    // not placed in it.
    auto* body = qobject_cast<QBoxLayout*>(Body()->layout());

    pSpr_ = Panel(Body(), "pSpr");
    eSpr_ = NumericBox(pSpr_, "eSpr", QStringLiteral("Spr"), QStringLiteral("Принадлежность"));
    eSpr_->SetChoiceList(
        {QStringLiteral("предприятие;1"), QStringLiteral("подразделение;2"), QStringLiteral("работники;3")});
    eSpr_->Required = true;

    pFormat_ = Panel(Body(), "pFormat");
    eFormat_ = NumericBox(pFormat_, "eFormat", QStringLiteral("Fmt"), QStringLiteral("Тип значения"), &iFmt_);
    iFmt_->setObjectName(QStringLiteral("iFmt"));
    eFormat_->SetChoiceList(TypeChoices());
    eFormat_->Required = true;
    eFormat_->OnChange = [this](QObject*) { FormatChanged(); };

    pOther_ = Panel(Body(), "pOther");
    eSysNo_ = NumericBox(pOther_, "eSysNo", QStringLiteral("SysNo"), QStringLiteral("Справочник"));

    eAllMonth_ = new QCheckBox(QStringLiteral("Действует на весь месяц"), Body());
    eAllMonth_->setObjectName(QStringLiteral("eAllMonth"));
    // Tag is the bit number of the box in Prz: 0 gives the mask 1, and the next box's 1 gives the
    // mask 2. SetupControls and CheckAll both work from it.
    eAllMonth_->setProperty("Tag", 0);
    eOnlyYear_ = new QCheckBox(QStringLiteral("Действует только до конца года"), Body());
    eOnlyYear_->setObjectName(QStringLiteral("eOnlyYear"));
    eOnlyYear_->setProperty("Tag", 1);

    if (body) {
        // indexOf gives -1 for a widget that is not in the layout, so the controls then start at
        // the top instead of below the name. Counting up keeps them in the order listed.
        int at = body->indexOf(PName()) + 1;
        for (QWidget* w :
             {pSpr_, pFormat_, pOther_, static_cast<QWidget*>(eAllMonth_), static_cast<QWidget*>(eOnlyYear_)})
            body->insertWidget(at++, w);
    }
}

int TPrzForm::Kind() const
{
    const auto* book = dynamic_cast<const TPrzRef*>(Book);
    return book ? book->Kind : 0;
}

// Reads the record, not the combo box, so a new choice counts only once it has been applied. A
// missing record or field gives 0, the same as type 0.
int TPrzForm::CurrentFmt() const
{
    const TFldRec* fmt = GetRec() ? GetRec()->FindField(QStringLiteral("Fmt")) : nullptr;
    return fmt ? fmt->GetAsInteger() : 0;
}

void TPrzForm::FillRefTable()
{
    const TRefRegItem* userBooks = RefRegList().FindByNumber(kUserBooksRefNumber);
    const QString name = userBooks ? userBooks->Name : QStringLiteral("userref");
    QStringList lines;
    TLwQuery query(Book ? Book->GetDatabaseName() : QString());
    try {
        RunQueryLines(
            &query, true,
            {QStringLiteral("SELECT UsrCode+") + QString::number(kUserBookBase) + QStringLiteral(" SysNo, Name"),
             QStringLiteral("FROM RefWithC"),
             QStringLiteral("WHERE UPPER(Type) = ") + SqlQuoteStr(name.toUpper()) + QStringLiteral(" AND Del = 0"),
             QStringLiteral("ORDER BY Name")});
        for (query.First(); !query.Eof(); query.Next())
            lines << query.FieldByName(QStringLiteral("Name")).AsString().trimmed() + u';'
                         + QString::number(query.FieldByName(QStringLiteral("SysNo")).AsInteger());
    } catch (const std::exception& e) {
        // A failed query is reported but does not end the method: lines read so far stay, and the
        // ranks are still offered.
        ShowQueryError(e);
    }
    const TRefRegItem* ranks = RefRegList().FindByNumber(kRankRefNumber);
    lines << (ranks ? ranks->Caption : QStringLiteral("Звания")) + u';' + QString::number(kRankRefNumber);
    eSysNo_->SetChoiceList(lines);
}

void TPrzForm::SetupControls()
{
    // The order matters: the reference choices are loaded before ShowValue looks for the current
    // one, and the defaults are filled in before Prz and Fmt are read.
    TFormRef::SetupControls();
    FillRefTable();
    TTableRec* rec = GetRec();
    if (rec && Kind() != 0 && InModeSet(Mode(), TModeSet::Edit))
        if (TFldRec* spr = rec->FindField(QStringLiteral("Spr")); spr && spr->GetAsInteger() != Kind())
            spr->SetAsInteger(Kind());
    FillNewDefaults();
    const TFldRec* prz = rec ? rec->FindField(QStringLiteral("Prz")) : nullptr;
    const int bits = prz ? prz->GetAsInteger() : 0;
    // Unpacks the flags: with Prz = 2, bit 0 is clear and bit 1 is set, so only eOnlyYear_ is
    // ticked.
    for (QCheckBox* box : {eAllMonth_, eOnlyYear_})
        box->setChecked((bits >> box->property("Tag").toInt()) & 1);
    for (TFldComboBox* box : {eSpr_, eFormat_, eSysNo_})
        box->ShowValue();
    ApplyModeToControls();
}

void TPrzForm::ApplyModeToControls()
{
    TFormRef::ApplyModeToControls();
    const bool adding = Mode() == kOpAdd || Mode() == kOpCopy;
    const bool edit = InModeSet(Mode(), TModeSet::Edit);
    // Values already given keep the type they were given in.
    pFormat_->setEnabled(edit && adding);
    pSpr_->setVisible(Kind() == 0);
    // The reference book can be chosen only for type 5. This depends on the record's Fmt, which is
    // why FormatChanged calls this method again.
    eSysNo_->setEnabled(edit && CurrentFmt() == 5);
}

void TPrzForm::FormatChanged()
{
    // Apply has to come before CurrentFmt(), which reads the record; if it fails, the other
    // controls stay as they were.
    if (!eFormat_->Apply())
        return;
    if (CurrentFmt() != 5)
        if (TFldRec* sysNo = GetRec() ? GetRec()->FindField(QStringLiteral("SysNo")) : nullptr) {
            // Drops the book chosen earlier, so that a definition switched from type 5 to another
            // does not carry a reference book along.
            sysNo->SetNull();
            eSysNo_->ShowValue();
        }
    ApplyModeToControls();
}

void TPrzForm::FillNewDefaults()
{
    // A new definition is a number that holds from its date on, until the
    // user says otherwise.
    TTableRec* rec = GetRec();
    if (!rec || (Mode() != kOpAdd && Mode() != kOpCopy))
        return;
    // Only null fields are filled, so repeated calls are harmless and values brought over by a
    // copy survive.
    for (const char* column : {"Fmt", "Prz"})
        if (TFldRec* field = rec->FindField(QLatin1String(column)); field && field->IsNull())
            field->SetAsInteger(0);
    eFormat_->ShowValue();
}

void TPrzForm::AfterRecAssigned()
{
    TFormRef::AfterRecAssigned();
    FillNewDefaults();
}

bool TPrzForm::CheckAll()
{
    // Run once more so that the base check meets a type and flags that are not null.
    FillNewDefaults();
    if (!TFormRef::CheckAll())
        return false;
    TFldRec* prz = GetRec() ? GetRec()->FindField(QStringLiteral("Prz")) : nullptr;
    if (!prz)
        return true;
    // Starts from the stored value to keep bits that have no check box. With Prz = 5, the first
    // box clear and the second ticked, 5 becomes 4 and then 6; bit 2 stays set.
    int bits = prz->GetAsInteger();
    for (QCheckBox* box : {eAllMonth_, eOnlyYear_}) {
        const int bit = 1 << box->property("Tag").toInt();
        bits = box->isChecked() ? (bits | bit) : (bits & ~bit);
    }
    prz->SetAsInteger(bits);
    return true;
}

// --- the history ---

void ShowPrzHistory(int defCode, int recCode, int spr, const QString& name)
{
    TLwQuery query;
    // Null and 0 count as the same holder and kind, so passing 0 finds rows with either. The
    // column aliases in the query double as the headings of the table below.
    RunQueryLines(&query, true,
                  {QStringLiteral("SELECT"),
                   QStringLiteral("'с '||to_char(BegDate,'DD.MM.YYYY') \"С даты\" ,ZpValPrzStr(ID) \"Значение\""),
                   QStringLiteral("FROM ZpValPrz"), QStringLiteral("WHERE DefCode=") + SqlInt(defCode),
                   QStringLiteral("AND COALESCE(RecCode,0)=") + SqlInt(recCode),
                   QStringLiteral("AND COALESCE(Spr,0)=") + SqlInt(spr), QStringLiteral("ORDER BY BegDate,Id")});
    QDialog window;
    window.setObjectName(QStringLiteral("FormPrzHistory"));
    window.setWindowTitle(QStringLiteral("История характеристики \"") + name + u'"');
    auto* layout = new QVBoxLayout(&window);
    // The size is fixed here from the record count, before the rows are walked; setItem does not
    // add rows.
    auto* table = new QTableWidget(query.RecordCount(), query.FieldCount(), &window);
    table->setObjectName(QStringLiteral("Rows"));
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    QStringList titles;
    for (int column = 0; column < query.FieldCount(); ++column)
        titles << query.FieldName(column);
    table->setHorizontalHeaderLabels(titles);
    table->horizontalHeader()->setStretchLastSection(true);
    int row = 0;
    for (query.First(); !query.Eof(); query.Next(), ++row)
        for (int column = 0; column < query.FieldCount(); ++column)
            table->setItem(row, column, new QTableWidgetItem(query.Field(column).AsString()));
    // The values are already copied into the table, so the query need not stay open while the user
    // reads.
    query.Close();
    layout->addWidget(table);
    window.resize(420, 300);
    RunModal(window);
}

void RegisterPrzWindows()
{
    RegisterRefListClass(QStringLiteral("TGridPrzRef"),
                         [](QWidget* owner) -> TFormDataSet* { return new TGridPrzRef(owner); });
    RegisterRefCardClass(QStringLiteral("TPrzForm"), [](QWidget* owner) -> TFormRef* { return new TPrzForm(owner); });
}
