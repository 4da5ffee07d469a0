/*
 * Shows employees as a list, a card and look-ups, adapting each to the columns the book's record
 * really has. When a book is set, the list notes how it keeps subdivisions; the column
 * definitions, the query, its join and the filter must then agree on that choice. Where the table
 * tells own employees from outside persons, the list gets the rights on both kinds together and
 * narrows them again for the current row. The card creates its controls once, then binds or hides
 * them for the record at hand. The registration function at the end ties these classes to their
 * names and must run before they can be created by name.
 */
#include "libmain/books/gui/empwindows.h"

#include "libmain/books/empref.h"
#include "libmain/books/firmref.h"
#include "libmain/books/gui/personcard.h"
#include "libmain/books/gui/refpopup.h"
#include "libmain/books/sbdref.h"
#include "libmain/comp/listoperations.h"
#include "libmain/comp/lwfldreflookup.h"
#include "libmain/filter/dbflt.h"
#include "libmain/filter/fltboolean.h"
#include "libmain/filter/fltreglist.h"
#include "libmain/records/fldrec.h"
#include "libmain/records/tablerec.h"
#include "libmain/refs/gui/refwindows.h"
#include "libmain/settings/lwsqlinifile.h"
#include "libmain/util/sqltext.h"
#include "libmain/util/variants.h"

#include <QAction>
#include <QBoxLayout>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>

namespace {

// Null for a null book and for a book of another class, so callers test the result before reading
// the employee flags; the list then works as a plain one.
TEmpRefClass* EmpBook(TCustomRef* book)
{
    return dynamic_cast<TEmpRefClass*>(book);
}

// A missing book or a book without a record counts as not having the column, so callers need no
// checks of their own.
bool Has(TCustomRef* book, const QString& column)
{
    return book && book->Rec && book->Rec->FindField(column);
}

// The responsible-person filter of the МОЛ list as the user last confirmed it.
const QString kFltFlgRspSection = QStringLiteral("FltFlgRsp");

} // namespace

// --- the list ---

TGridEmpRef::TGridEmpRef(QWidget* parent) : TGridSpr(parent)
{
    setObjectName(QStringLiteral("GridEmpRef"));
}

bool TGridEmpRef::IsMolBook() const
{
    const TEmpRefClass* emp = EmpBook(Book());
    return emp && emp->IsMOL;
}

void TGridEmpRef::SetRef(TCustomRef* book)
{
    // Both flags are set before the base call, so that whatever it builds through the virtual
    // methods already sees the columns of the new book rather than those of the previous one.
    HasSbdCode = Has(book, QStringLiteral("SbdCode"));
    HasSubDiv = Has(book, QStringLiteral("SubDiv"));
    TGridSpr::SetRef(book);
}

void TGridEmpRef::GetColumnDefs(QStringList& lines)
{
    TGridSpr::GetColumnDefs(lines);
    AddBookColumn(lines, QStringLiteral("Address"), 0, true, QStringLiteral("Адрес"));
    AddBookColumn(lines, QStringLiteral("Passport"), 0, true, QStringLiteral("Документ"));
    // A coded subdivision takes precedence over one kept as text: a table with both SbdCode and
    // SubDiv shows one column, filled from the joined name. GetSelectSql and CheckEmptyFilter
    // choose in the same order; changing one alone would leave a column without its data.
    if (HasSbdCode)
        lines.append(QStringLiteral("Подразделение;SbdName;15"));
    else if (HasSubDiv)
        AddBookColumn(lines, QStringLiteral("SubDiv"), 0, true, QStringLiteral("Подразделение"));
    AddBookColumn(lines, QStringLiteral("Phone"), 0, true, QStringLiteral("Телефон"));
    lines.append(QStringLiteral("Код;") + GetRef()->AliasPrefix() + GetRef()->ColumnName(QStringLiteral("code"))
                 + QStringLiteral(";6;v"));
}

QString TGridEmpRef::GetSelectSql()
{
    QString select = TGridSpr::GetSelectSql();
    const QString p = GetRef()->AliasPrefix();
    // Only columns present in the record are named, since the query would fail on a column the
    // table lacks.
    for (const char* column : {"Address", "Passport", "Phone"})
        if (Has(GetRef(), QLatin1String(column)))
            select += u',' + p + QLatin1String(column);
    // The alias SbdName is what the column definition refers to, and Sbd is the table alias given
    // by the join in DoSelectGroup.
    if (HasSbdCode)
        select += QStringLiteral(",Sbd.name SbdName");
    else if (HasSubDiv)
        select += u',' + p + QStringLiteral("SubDiv");
    // Selected for the rights rather than for display: RowActions looks this column up in the data
    // to learn the kind of the current row.
    if (EmpBook(GetRef()) && EmpBook(GetRef())->HasWhoseType)
        select += u',' + p + QStringLiteral("WhoseType");
    return select;
}

void TGridEmpRef::DoSelectGroup(QStringList& sql)
{
    TGridSpr::DoSelectGroup(sql);
    // An outer join keeps employees whose code is empty or matches no subdivision; an inner join
    // would drop them from the list.
    if (HasSbdCode)
        sql.append(QStringLiteral("LEFT OUTER JOIN subdivision Sbd ON Sbd.keysbd=") + GetRef()->AliasPrefix()
                   + QStringLiteral("SbdCode"));
}

void TGridEmpRef::CheckEmptyFilter()
{
    // Taken before the base call, because that call may fill the filter and the count would then
    // no longer tell a first build from a later one. A filter that already has fields is left
    // alone, so nothing is added twice.
    const bool empty = GetFilter()->Count() == 0;
    TGridSpr::CheckEmptyFilter();
    if (!empty)
        return;
    TDBFlt* filter = GetFilter();
    const QString p = GetRef()->AliasPrefix();
    // Adds a text field for a column the table has and does nothing otherwise. The current count
    // is passed as the position, so the fields stand in the order of the calls below.
    auto text = [&](const char* column, const QString& title, const char* ident) {
        if (Has(GetRef(), QLatin1String(column)))
            AddFltString(filter, nullptr, filter->Count(), TFltStrOptions(fsoUpCase | fsoSubMStr),
                         p + QLatin1String(column), QString(), title, QLatin1String(ident));
    };
    text("Address", QStringLiteral("Адрес"), "FltAddress");
    text("Passport", QStringLiteral("Документ"), "FltPassport");
    if (HasSbdCode)
        AddFltSbd(*filter, nullptr, filter->Count(), p + QStringLiteral("SbdCode"), QStringLiteral("FltSbdCode"));
    else if (HasSubDiv)
        text("SubDiv", QStringLiteral("Подразделение"), "FltSubDiv");
    text("Phone", QStringLiteral("Телефон"), "FltPhone");
    if (EmpBook(GetRef()) && EmpBook(GetRef())->HasFlgRsp) {
        fltFlgRsp_ = new TFltBoolean(filter);
        PlaceFltField(fltFlgRsp_, filter, nullptr, p + QStringLiteral("FlgRsp"), QString(),
                      QStringLiteral("Мат.-отв.лицо"), QStringLiteral("FltFlgRsp"), filter->Count());
        // Only the list of responsible persons starts with a preset here. Without stored settings
        // both values default to true, so the field starts switched on at "Да". Value and switch
        // are kept apart: a user who confirmed "Нет" and switched the field off gets back exactly
        // that.
        if (IsMolBook()) {
            const TLwSqlIniFile* ini = ProgramSettings();
            const bool value = !ini || ini->ReadBool(kFltFlgRspSection, QStringLiteral("Value"), true);
            const bool on = !ini || ini->ReadBool(kFltFlgRspSection, QStringLiteral("IsOn"), true);
            fltFlgRsp_->SetRowText(0, value ? QStringLiteral("Да") : QStringLiteral("Нет"));
            fltFlgRsp_->SetIsOn(on);
            // Deleted persons are the user's choice in the МОЛ list.
            if (TFltBoolean* del = DelField()) {
                del->SetRowText(0, QStringLiteral("Нет"));
                del->SetIsOn(false);
            }
        }
    }
}

bool TGridEmpRef::ShowSettings(int page)
{
    const bool accepted = TGridSpr::ShowSettings(page);
    // Saved only when the window was accepted, so a cancelled change does not become the next
    // starting state. Section and key names must match those read in CheckEmptyFilter.
    if (accepted && IsMolBook() && fltFlgRsp_)
        if (TLwSqlIniFile* ini = ProgramSettings()) {
            ini->WriteBool(kFltFlgRspSection, QStringLiteral("IsOn"), fltFlgRsp_->IsOn());
            ini->WriteBool(kFltFlgRspSection, QStringLiteral("Value"), fltFlgRsp_->Value());
        }
    return accepted;
}

TActionSet TGridEmpRef::OwnActions() const
{
    // Without a book the set stays empty, which means nothing is allowed.
    TActionSet actions;
    if (GetRef())
        GetRef()->GetAllowedActions(actions);
    return actions;
}

TActionSet TGridEmpRef::RowActions() const
{
    const TEmpRefClass* emp = EmpBook(GetRef());
    // With no kinds to tell apart, or no current row to read, the rights on own employees apply.
    if (!emp || !emp->HasWhoseType || !HasRows())
        return OwnActions();
    const TLwDataSet* data = GetDataSet();
    const int column = data->FieldIndex(QStringLiteral("WhoseType"));
    // Kind 1 is an outside person; any other value, or a missing column, counts as an own
    // employee.
    const bool outside = column >= 0 && data->RowValue(data->CurrentRow(), column).toInt() == 1;
    return outside ? emp->OutsideActions : OwnActions();
}

void TGridEmpRef::ApplyBookRights()
{
    const TEmpRefClass* emp = EmpBook(GetRef());
    if (!emp || !emp->HasWhoseType) {
        TGridSpr::ApplyBookRights();
        return;
    }
    // The list as a whole gets the union of both sets, as an action allowed on either kind must be
    // available. Say own employees may be changed and outside persons only added: both operations
    // are granted here, and ActionStateChanging then turns changing off on an outside row.
    SetRights(OwnActions() | emp->OutsideActions);
}

void TGridEmpRef::ActionStateChanging(QAction* action, bool& enabled)
{
    TGridSpr::ActionStateChanging(action, enabled);
    const TEmpRefClass* emp = EmpBook(GetRef());
    // Only ever narrows: an action the base class has already disabled stays disabled whatever the
    // row's rights say.
    if (!enabled || !emp || !emp->HasWhoseType || !HasRows())
        return;
    const int code = TagOperation(ActionTag(action));
    // Adding and copying are left out because they concern the new person's kind, which
    // BeforeOperation settles, not the right to alter the current row.
    if (code == kOpChange || code == kOpDelete)
        enabled = RowActions().test(size_t(code));
}

void TGridEmpRef::BeforeOperation(int& code, QVariant& key)
{
    TGridSpr::BeforeOperation(code, key);
    TTableRec* rec = DataRec();
    // Only a record about to be created is prepared; changing and deleting leave the stored values
    // untouched.
    if ((code != kOpAdd && code != kOpCopy) || !rec)
        return;
    const TEmpRefClass* emp = EmpBook(GetRef());
    if (!emp)
        return;
    // Applies to a new person only; for a copy the flag is not touched here.
    if (code == kOpAdd && emp->IsMOL && emp->HasFlgRsp)
        rec->FieldByName(QStringLiteral("FlgRsp"))->SetAsInteger(1);
    if (!emp->HasWhoseType)
        return;
    TFldRec* kind = rec->FieldByName(QStringLiteral("WhoseType"));
    // A new person starts as an own employee, while a copy comes to the check below with the kind
    // already in the record. For example, a user without the right to add own employees who
    // presses add has the kind turned from 0 to 1; one who copies an outside person without the
    // outside right has it turned from 1 to 0.
    if (code == kOpAdd)
        kind->SetAsInteger(0);
    // A new person is of a kind the user may add.
    if (kind->GetAsInteger() == 1 && !emp->OutsideActions.test(kOpAdd))
        kind->SetAsInteger(0);
    else if (kind->GetAsInteger() != 1 && !OwnActions().test(kOpAdd))
        kind->SetAsInteger(1);
}

// --- the card ---

TFormEmp::TFormEmp(QWidget* parent) : TFormRef(parent)
{
    // Controls are made for all the columns a table might have, since no record is consulted here;
    // SetupControls later decides which are bound and shown.
    setObjectName(QStringLiteral("FormEmp"));
    auto* body = qobject_cast<QBoxLayout*>(Body()->layout());
    // The first name and patronymic beside the family name.
    eName1_ = AddPersonEdit(PName(), "eName1", QStringLiteral("Имя"), QStringLiteral("name"));
    eName2_ = AddPersonEdit(PName(), "eName2", QStringLiteral("Отчество"), QStringLiteral("patronymic"));

    pAddress_ = new QWidget(Body());
    pAddress_->setObjectName(QStringLiteral("PAddress"));
    new QHBoxLayout(pAddress_);
    pAddress_->layout()->setContentsMargins(0, 0, 0, 0);
    eAddress_ = AddPersonEdit(pAddress_, "EAddress", QStringLiteral("Адрес"), QStringLiteral("Address"));

    auto* other = new QWidget(Body());
    other->setObjectName(QStringLiteral("pOther"));
    new QHBoxLayout(other);
    other->layout()->setContentsMargins(0, 0, 0, 0);
    ePassport_ = AddPersonEdit(other, "ePassport", QStringLiteral("Документ"), QStringLiteral("Passport"));
    ePhone_ = AddPersonEdit(other, "ePhone", QStringLiteral("Телефон"), QStringLiteral("Phone"));
    eFlgRsp_ = new QCheckBox(QStringLiteral("Материально ответственное лицо"), other);
    eFlgRsp_->setObjectName(QStringLiteral("EFlgRsp"));
    other->layout()->addWidget(eFlgRsp_);

    // A look-up with its label and, beside it, the name of the row chosen.
    const auto lookupRow = [](QWidget* row, const char* name, const QString& caption, const QString& field) {
        // The row must already have a QHBoxLayout, as the cast below is unchecked.
        auto* label = new QLabel(caption, row);
        auto* lookup = new TLwFldRefLookup(row);
        lookup->setObjectName(QLatin1String(name));
        lookup->SetFieldName(field);
        lookup->SetLabelControl(label);
        auto* shown = new QLabel(row);
        shown->setObjectName(QLatin1String(name) + QStringLiteral("Name"));
        shown->setFrameShape(QFrame::Panel);
        shown->setFrameShadow(QFrame::Sunken);
        lookup->SetDisplayControl(shown);
        row->layout()->addWidget(label);
        row->layout()->addWidget(lookup);
        row->layout()->addWidget(shown);
        static_cast<QHBoxLayout*>(row->layout())->setStretch(2, 1);
        return lookup;
    };
    pSbd_ = new QWidget(Body());
    pSbd_->setObjectName(QStringLiteral("pSbd"));
    new QHBoxLayout(pSbd_);
    pSbd_->layout()->setContentsMargins(0, 0, 0, 0);
    eSbdCode_ = lookupRow(pSbd_, "ESbdCode", QStringLiteral("Подразделение"), QStringLiteral("SbdCode"));
    // The name kept beside the code, for lists that read no subdivision book.
    const auto keepSubdivisionName = [this](QObject*, TTableRec* rec, TFldRec*, const QString&) {
        if (TFldRec* name = rec ? rec->FindField(QStringLiteral("SubDiv")) : nullptr) {
            const TCustomRef* book = eSbdCode_->Ref();
            // A blank key clears the name too, so that the text of an earlier subdivision does not
            // remain beside an empty code.
            name->SetAsString(VarIsBlank(eSbdCode_->KeyValue()) || !book ? QString() : book->GetRecName());
        }
    };
    eSbdCode_->OnUpdateRecord = keepSubdivisionName;

    pWhoseType_ = new QWidget(Body());
    pWhoseType_->setObjectName(QStringLiteral("PWhoseType"));
    new QHBoxLayout(pWhoseType_);
    pWhoseType_->layout()->setContentsMargins(0, 0, 0, 0);
    auto* whoseType = new QCheckBox(QStringLiteral("Сторонняя организация"), pWhoseType_);
    whoseType->setObjectName(QStringLiteral("EWhoseType"));
    pWhoseType_->layout()->addWidget(whoseType);
    eOwnCode_ = lookupRow(pWhoseType_, "EOwnCode", QString(), QStringLiteral("OwnCode"));
    eOwnCode_->OnUpdateRecord = keepSubdivisionName;
    pWhoseType_->hide();
    if (body) {
        body->addWidget(pAddress_);
        body->addWidget(other);
        body->addWidget(pSbd_);
        body->addWidget(pWhoseType_);
    }
}

void TFormEmp::SetupControls()
{
    TFormRef::SetupControls();
    TTableRec* rec = GetRec();
    // The result tells whether the name is split in three; if not, the first name and patronymic
    // edits stay unbound below even where the record has such columns.
    const bool threeNames = ShowPersonNameEditors(*this, EmpBook(Book), eName1_, eName2_);
    for (TRefFieldEdit* edit : {eName1_, eName2_, eAddress_, ePassport_, ePhone_}) {
        const bool has = rec && rec->FindField(edit->FieldName);
        edit->BindTableRec(has && (edit != eName1_ || threeNames) && (edit != eName2_ || threeNames) ? rec : nullptr);
        if (!has)
            edit->FieldName.clear();
    }
    pAddress_->setVisible(rec && rec->FindField(QStringLiteral("Address")));
    // Streets, districts and settlements are offered on the address's menu.
    if (pAddress_->isVisibleTo(this) && !RefPopupOf(eAddress_) && !eAddress_->isReadOnly())
        AttachAddressPopup(eAddress_);
    const TFldRec* flag = rec ? rec->FindField(QStringLiteral("FlgRsp")) : nullptr;
    eFlgRsp_->setVisible(flag);
    eFlgRsp_->setChecked(flag && flag->GetAsInteger() == 1);
    TRefListClass* books = Book ? Book->List() : nullptr;
    // The look-up needs both the code column and a subdivision book in the same list of books; if
    // either is missing, it is unbound and its panel hidden.
    const bool hasSbd = rec && rec->FindField(QStringLiteral("SbdCode")) && books && books->RefByNumber(kSbdRefNumber);
    if (hasSbd)
        eSbdCode_->SetRef(books->RefByNumber(kSbdRefNumber));
    eSbdCode_->BindTableRec(hasSbd ? rec : nullptr);
    pSbd_->setVisible(hasSbd);
    const auto* employees = dynamic_cast<const TEmpRefClass*>(EmpBook(Book));
    const bool hasOwner = employees && employees->HasWhoseType && rec && rec->FindField(QStringLiteral("OwnCode"))
                          && books->RefByNumber(kFirmRefNumber);
    if (hasOwner)
        eOwnCode_->SetRef(books->RefByNumber(kFirmRefNumber));
    eOwnCode_->BindTableRec(hasOwner ? rec : nullptr);
    pWhoseType_->hide();
    // A person the outside-persons right lets the user open keeps his code,
    // name and subdivision when the user may not change the own employees.
    if (Mode() == kOpChange && Book && typeid(*this) == typeid(TFormEmp)) {
        // The exact type test above keeps this lock from cards derived from this one; they have to
        // restrict their own controls.
        TActionSet own;
        Book->GetAllowedActions(own);
        if (!own.test(kOpChange))
            for (QWidget* locked : {PShifr(), PName(), static_cast<QWidget*>(eSbdCode_)})
                locked->setEnabled(false);
    }
}

bool TFormEmp::CanSave()
{
    if (!TFormRef::CanSave())
        return false;
    // The check box is not bound to the record, so its state gets there only here, after the base
    // checks have passed and only in the editing modes.
    if (TTableRec* rec = GetRec())
        if (TFldRec* flag = rec->FindField(QStringLiteral("FlgRsp")); flag && InModeSet(Mode(), TModeSet::Edit))
            flag->SetAsInteger(eFlgRsp_->isChecked() ? 1 : 0);
    return true;
}

// --- look-ups ---

TLwFldEmpEventer::TLwFldEmpEventer(QObject* owner) : TLwFldRefEventer(owner)
{
    HookSql = true;
}

void TLwFldEmpEventer::Sql(const QString& part, QString& text)
{
    TLwFldRefEventer::Sql(part, text);
    // The condition belongs to the WHERE part alone, whose name is matched in either case; other
    // parts keep the text the base class gave them.
    if (part.compare(QStringLiteral("WHERE"), Qt::CaseInsensitive) != 0)
        return;
    auto* lookup = qobject_cast<TLwFldRefLookupCustom*>(Control());
    if (!lookup || !lookup->Ref())
        return;
    const QString cond = EmpLookupCond(*lookup->Ref());
    // Joined to the existing text with AND, so the condition narrows what the base class selects
    // instead of replacing it. An empty condition leaves the text as it was.
    if (!cond.isEmpty())
        AppendAnd(text, cond);
}

void RegisterEmpWindows()
{
    RegisterRefListClass(QStringLiteral("TGridEmpRef"),
                         [](QWidget* owner) -> TFormDataSet* { return new TGridEmpRef(owner); });
    RegisterRefCardClass(QStringLiteral("TFormEmp"), [](QWidget* owner) -> TFormRef* { return new TFormEmp(owner); });
    // Hands over a maker function, so that code creating employee look-ups can get this eventer
    // without including this window class; the editor is passed as its owner.
    SetEmpEventerMaker([](QObject* editor) -> QObject* { return new TLwFldEmpEventer(editor); });
}
