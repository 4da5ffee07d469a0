/*
 * Edits one dated characteristic value and shows the one value panel that matches the format of
 * the chosen characteristic. SetRec chooses the reference books from the record's Spr, then
 * BindControls attaches the controls and calls DefCodeChanged, which reads the format from
 * ZpDefPrz and passes it to ApplyFmt. A later change of the DefCode field takes the same path from
 * DefCodeChanged on. The fields spr_, defCode_ and fmt_ hold what was applied last, so a repeated
 * call ends early. A length of service is stored as two dates: ApplyFmt turns them into text,
 * CheckAll turns the text back, and CanSave tests the result.
 */
#include "payroll/work/gui/formvalprz.h"

#include "libmain/comp/dateedit.h"
#include "libmain/comp/fldcombobox.h"
#include "libmain/comp/fldcontrols.h"
#include "libmain/comp/listoperations.h"
#include "libmain/comp/lweditcustom.h"
#include "libmain/comp/lwfldreflookup.h"
#include "libmain/db/lwquery.h"
#include "libmain/records/fldrec.h"
#include "libmain/records/recsource.h"
#include "libmain/records/stamprec.h"
#include "libmain/records/tablerec.h"
#include "libmain/refs/reflist.h"
#include "libmain/util/dates.h"
#include "payroll/refs/przqueries.h"
#include "payroll/refs/przrefs.h"
#include "payroll/work/orderdocs.h"
#include "platform/dialogs.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QVBoxLayout>

namespace {

// The editor is moved into the new panel, so hiding the panel hides the caption and the editor
// together; ApplyFmt switches formats this way. A caller passes label only when it has to change
// the caption later.
QWidget* Row(QWidget* parent, QVBoxLayout* layout, const char* name, const QString& caption, QWidget* editor,
             QLabel** label = nullptr)
{
    auto* panel = new QWidget(parent);
    panel->setObjectName(QString::fromLatin1(name));
    auto* row = new QHBoxLayout(panel);
    row->setContentsMargins(0, 0, 0, 0);
    auto* title = new QLabel(caption, panel);
    title->setMinimumWidth(110);
    row->addWidget(title);
    editor->setParent(panel);
    row->addWidget(editor, 1);
    layout->addWidget(panel);
    if (label)
        *label = title;
    return panel;
}

// The control is created without a parent, so the caller must place it at once, through Row or
// setParent, for a widget to own it.
template <class T>
T* Bound(const char* name, const char* field)
{
    auto* edit = new T(nullptr);
    edit->setObjectName(QString::fromLatin1(name));
    edit->SetFieldName(QString::fromLatin1(field));
    return edit;
}

// "  длина службы" → "Длина службы".
QString CaptionOf(const QString& name)
{
    QString text = name.trimmed().toLower();
    // An empty name has no first letter to raise and is returned as it is.
    if (!text.isEmpty())
        text[0] = text[0].toUpper();
    return text;
}

} // namespace

// Builds all six value panels once and leaves it to ApplyFmt to show one. The index in panels_ is
// the Fmt number: 0 number, 1 date, 2 yes/no, 3 text, 4 length of service, 5 reference entry. A
// new format needs its panel at its own index, and the bounds in Panel and ApplyFmt widened.
TFormValPrz::TFormValPrz(QWidget* parent) : TChildFormAvto(parent)
{
    setObjectName(QStringLiteral("FormValPrz"));
    // A value being changed is held for its clerk.
    LockEnabled = true;
    resize(width(), 200);
    auto* layout = new QVBoxLayout(Body());
    eDefCode_ = Bound<TLwFldRefLookup>("eDefCode", "DefCode");
    Row(Body(), layout, "pDefCode", QStringLiteral("Наименование"), eDefCode_);
    // Another characteristic brings its format and book with it.
    DataSrc().OnRecordChanged = [this](TRecSource*, TFldRec* field) {
        // A notice without a field is ignored, and so is a change of any other field, since the
        // format depends on DefCode alone.
        if (field && field->FieldName().compare(QStringLiteral("DefCode"), Qt::CaseInsensitive) == 0)
            DefCodeChanged();
    };
    eRecCode_ = Bound<TLwFldRefLookup>("eRecCode", "RecCode");
    pOwner_ = Row(Body(), layout, "pOwner", QStringLiteral("Принадлежность"), eRecCode_, &lOwner_);
    lOrder_ = new QLabel;
    lOrder_->setObjectName(QStringLiteral("lOrder"));
    Row(Body(), layout, "pOrder", QStringLiteral("Приказ"), lOrder_);

    eNumVal_ = Bound<TFldEdit>("eNumVal", "NumVal");
    panels_[0] = Row(Body(), layout, "pNumVal", QStringLiteral("Число"), eNumVal_);
    eDateVal_ = Bound<TDateEdit>("eDateVal", "DateVal");
    panels_[1] = Row(Body(), layout, "pDateVal", QStringLiteral("Дата"), eDateVal_);
    eIntVal_ = Bound<TFldComboBox>("eIntVal", "IntVal");
    eIntVal_->SetIsNumeric(true);
    eIntVal_->SetChoiceList({QStringLiteral("Нет;0"), QStringLiteral("Да;1")});
    panels_[2] = Row(Body(), layout, "pIntVal", QStringLiteral("Значение"), eIntVal_);
    eStrVal_ = Bound<TFldEdit>("eStrVal", "StrVal");
    panels_[3] = Row(Body(), layout, "pStrVal", QStringLiteral("Строка"), eStrVal_);

    auto* service = new QWidget;
    auto* serviceRow = new QHBoxLayout(service);
    serviceRow->setContentsMargins(0, 0, 0, 0);
    eService_ = new QLineEdit(service);
    eService_->setObjectName(QStringLiteral("eService"));
    // Each of years, months and days has two places, and "_" marks a blank one, so CheckAll can
    // tell a length not typed from typed zeros.
    eService_->setInputMask(QStringLiteral("99л 99м 99д;_"));
    serviceRow->addWidget(eService_);
    serviceRow->addWidget(new QLabel(QStringLiteral("на дату"), service));
    eYMDDate_ = Bound<TDateEdit>("eYMDDate", "YMDDate");
    eYMDDate_->setParent(service);
    serviceRow->addWidget(eYMDDate_);
    eStopped_ = new QCheckBox(QStringLiteral("Снята"), service);
    eStopped_->setObjectName(QStringLiteral("eStopped"));
    serviceRow->addWidget(eStopped_);
    panels_[4] = Row(Body(), layout, "pService", QStringLiteral("Выслуга"), service);

    eRefVal_ = Bound<TLwFldRefLookup>("eRefVal", "IntVal");
    // The lookup starts without a field because eIntVal_ also edits IntVal; ApplyFmt gives the
    // name back for format 5 only.
    eRefVal_->SetFieldName(QString());
    panels_[5] = Row(Body(), layout, "pRefVal", QStringLiteral("Справочник"), eRefVal_, &lRefVal_);

    eBegDate_ = Bound<TDateEdit>("eBegDate", "BegDate");
    Row(Body(), layout, "pBegDate", QStringLiteral("Действует с"), eBegDate_);
    layout->addStretch(1);
}

// Returns null outside 0 to 5, which includes the -1 that fmt_ has before a format is known.
QWidget* TFormValPrz::Panel(int fmt) const
{
    return fmt >= 0 && fmt < 6 ? panels_[fmt] : nullptr;
}

// Returns 0 for a missing record, a missing field and a stored 0 alike, so callers cannot tell
// these apart.
int TFormValPrz::IntField(const char* name) const
{
    const TFldRec* field = GetRec() ? GetRec()->FindField(QString::fromLatin1(name)) : nullptr;
    return field ? field->GetAsInteger() : 0;
}

// Spr is read from the record passed in and not through IntField, because IntField asks GetRec and
// the base class receives the new record only in the last line.
void TFormValPrz::SetRec(TTableRec* rec)
{
    if (rec) {
        const TFldRec* spr = rec->FindField(QStringLiteral("Spr"));
        const int kind = spr ? spr->GetAsInteger() : 0;
        ApplySpr(kind);
        // The owner lookup changes its book only when the kind has a book number and that book is
        // found; otherwise it keeps the one it had.
        if (const int book = GetPrzSprRefNumber(kind); book != 0 && RefByNumber(book))
            eRecCode_->SetSysNo(book);
        lOwner_->setText(GetPrzSprCaption(kind));
    }
    TChildFormAvto::SetRec(rec);
}

// The flag is worked out anew at each call, so a form used first to add and then to change a value
// does not keep the setting of the add.
int TFormValPrz::BeginEdit(int mode, TTableRec* rec)
{
    // A new value is written only when the clerk saves it.
    NoBeginEdit = InModeSet(mode, TModeSet::Add);
    return TChildFormAvto::BeginEdit(mode, rec);
}

bool TFormValPrz::ApplyRec(int state, TTableRec* rec)
{
    // Stamping has to be on before the base class applies the record; a record that is not a
    // TLogRecCustom goes on unchanged.
    if (auto* logged = dynamic_cast<TLogRecCustom*>(rec))
        logged->Stamping = true;
    return TChildFormAvto::ApplyRec(state, rec);
}

QString TFormValPrz::GetBaseCaption() const
{
    // Kind 3 gives "Характеристика работников". The range test keeps the index inside the table,
    // and any other kind gets no second word.
    static const char16_t* words[] = {u"", u"общая", u"подразделений", u"работников"};
    const int kind = IntField("Spr");
    return QStringLiteral("Характеристика ") + (kind >= 1 && kind <= 3 ? QString::fromUtf16(words[kind]) : QString());
}

// Since spr_ starts at -1, the first call sets the book even for kind 0; the same kind again
// leaves the lookup untouched.
void TFormValPrz::ApplySpr(int spr)
{
    if (spr == spr_)
        return;
    spr_ = spr;
    eDefCode_->SetRef(GetPrzRefBySpr(spr));
}

// At the first binding fmt_ is still -1, so neither control of IntVal is bound here, and ApplyFmt
// attaches the right one through DefCodeChanged. When the characteristic is the same as before,
// DefCodeChanged returns early and the fmt_ test in the lambda does that work.
void TFormValPrz::BindControls()
{
    ::BindControls(Body(), GetRec(), [this](QWidget* control, bool& bind) {
        // The yes/no list and the reference entry share IntVal: only the
        // control of the format is bound.
        if (control == eIntVal_)
            bind = fmt_ == 2;
        else if (control == eRefVal_)
            bind = fmt_ == 5;
    });
    DefCodeChanged();
    QString code, name;
    TLwQuery query(GetRec() ? GetRec()->DatabaseName() : QString());
    DocDisplayTexts(query, IntField("OrdCode"), code, name);
    lOrder_->setText((code + u' ' + name).trimmed());
    // A stored length of service without a start date counts as stopped, because CheckAll empties
    // DateVal for "Снята". A new value has no date yet either, so adding is left out.
    if (!InModeSet(Mode(), TModeSet::Add)) {
        const TFldRec* dateVal = GetRec() ? GetRec()->FindField(QStringLiteral("DateVal")) : nullptr;
        eStopped_->setChecked(fmt_ == 4 && (!dateVal || dateVal->GetAsDateTime().IsZero()));
    }
}

// The code is remembered before the query runs, so one that ZpDefPrz does not have is looked up
// once and the former format stays.
void TFormValPrz::DefCodeChanged()
{
    const int defCode = IntField("DefCode");
    if (defCode == defCode_ || !GetRec())
        return;
    defCode_ = defCode;
    TLwQuery query(GetRec()->DatabaseName());
    query.SetSql({QStringLiteral("SELECT Fmt, SysNo, Name FROM ZpDefPrz WHERE ID=") + QString::number(defCode)});
    query.Open();
    if (query.Eof())
        return;
    ApplyFmt(query.FieldByName(QStringLiteral("Fmt")).AsInteger());
    const int sysNo = query.FieldByName(QStringLiteral("SysNo")).AsInteger();
    // This must follow ApplyFmt, which sets fmt_ and, on a change of format, zeroes the SysNo
    // field that is filled again here.
    if (fmt_ == 5 && sysNo != eRefVal_->SysNo() && RefByNumber(sysNo)) {
        eRefVal_->SetSysNo(sysNo);
        lRefVal_->setText(CaptionOf(query.FieldByName(QStringLiteral("Name")).AsString()));
        if (TFldRec* field = GetRec()->FindField(QStringLiteral("SysNo")))
            field->SetAsInteger(sysNo);
    }
}

void TFormValPrz::ApplyFmt(int fmt)
{
    TTableRec* rec = GetRec();
    if (fmt == fmt_ || !rec)
        return;
    // While fmt_ is -1 the record holds its stored value, which must survive opening. Only a later
    // switch clears the fields: going from 0 to 3 sets NumVal to 0, for example.
    const bool hadFmt = fmt_ >= 0;
    fmt_ = fmt;
    if (TFldRec* field = rec->FindField(QStringLiteral("Fmt")))
        field->SetAsInteger(fmt);
    if (hadFmt) {
        // A value of another format means nothing to the new one.
        for (const char* name : {"SysNo", "IntVal", "NumVal"})
            if (TFldRec* field = rec->FindField(QString::fromLatin1(name)))
                field->SetAsInteger(0);
        for (const char* name : {"StrVal", "DateVal"})
            if (TFldRec* field = rec->FindField(QString::fromLatin1(name)))
                field->SetNull();
    }
    // IntVal is edited by the list for format 2 and by the lookup for format 5; the control not in
    // use is detached, so that two controls do not work on one field.
    eIntVal_->SetTableRecord(fmt == 2 ? rec : nullptr);
    eRefVal_->SetFieldName(fmt == 5 ? QStringLiteral("IntVal") : QString());
    eRefVal_->BindTableRec(fmt == 5 ? rec : nullptr);
    if (fmt == 4) {
        int years = 0, months = 0, days = 0;
        const TFldRec* dateVal = rec->FindField(QStringLiteral("DateVal"));
        const TFldRec* ymd = rec->FindField(QStringLiteral("YMDDate"));
        // A length can be shown only between two dates; with either one empty the text is cleared.
        if (dateVal && ymd && !dateVal->GetAsDateTime().IsZero() && !ymd->GetAsDateTime().IsZero()) {
            DateDiffYMD(dateVal->GetAsDateTime(), ymd->GetAsDateTime(), years, months, days);
            eService_->setText(FormatServiceMask(years, months, days));
        } else
            eService_->clear();
    }
    for (int i = 0; i < 6; ++i)
        panels_[i]->setVisible(i == fmt);
    eStopped_->setVisible(fmt == 4);
}

void TFormValPrz::ApplyModeToControls()
{
    TChildFormAvto::ApplyModeToControls();
    const int kind = IntField("Spr");
    const bool edit = InModeSet(Mode(), TModeSet::Edit);
    // For kind 1 the characteristic may be chosen in every edit mode, for the other kinds only
    // while adding from the value list.
    EnableControl(eDefCode_, edit && (kind == 1 || (FromValueList && InModeSet(Mode(), TModeSet::Add))));
    pOwner_->setVisible(kind != 1);
    // The owner can be picked only while the record has none; once RecCode is set the value stays
    // with its owner.
    EnableControl(eRecCode_,
                  (Mode() == kOpAdd || Mode() == kOpChange || Mode() == kOpCopy) && IntField("RecCode") == 0);
    lOrder_->setEnabled(false);
}

bool TFormValPrz::CheckAll()
{
    // The two flags are on only during the check. The guard turns them off on every way out,
    // including the early return for a bad length.
    eBegDate_->Required = true;
    eRecCode_->Required = IntField("Spr") != 1;
    const auto restore = qScopeGuard([this] {
        eBegDate_->Required = false;
        eRecCode_->Required = false;
    });
    if (fmt_ == 4 && InModeSet(Mode(), TModeSet::Edit)) {
        TTableRec* rec = GetRec();
        TFldRec* dateVal = rec->FieldByName(QStringLiteral("DateVal"));
        TFldRec* ymd = rec->FieldByName(QStringLiteral("YMDDate"));
        TDateTime asOf;
        bool asOfChanged = false;
        // The date goes into the record first because the start date below is counted from it.
        // Text that cannot be read as a date leaves YMDDate as it was.
        if (ReadMaskedDate(eYMDDate_->text(), asOf) && asOf != ymd->GetAsDateTime()) {
            asOfChanged = true;
            if (asOf.IsZero())
                ymd->SetNull();
            else
                ymd->SetAsDateTime(asOf);
        }
        // The shown text keeps each number in its place ("05л __м __д").
        const QString typed = eService_->displayText();
        // Only digits show whether something was typed: "05л __м __д" leaves "05", an untouched
        // mask leaves nothing.
        QString digits = typed;
        digits.remove(QRegularExpression(QStringLiteral("[^0-9]")));
        if (eStopped_->isChecked()) {
            dateVal->SetNull();
            ymd->SetNull();
        } else if (digits.isEmpty() && ymd->GetAsDateTime().IsZero()) {
            // Nothing typed and no date: the date's own check says so.
            dateVal->SetNull();
        } else if (eService_->isModified() || asOfChanged || dateVal->GetAsDateTime().IsZero()) {
            // An untouched length keeps the start date it was stored with.
            try {
                dateVal->SetAsDateTime(ServiceStartDate(typed, false, ymd->GetAsDateTime()));
            } catch (const std::exception& e) {
                eService_->setFocus();
                ShowError(QString::fromUtf8(e.what()));
                return false;
            }
        }
    }
    return TChildFormAvto::CheckAll();
}

bool TFormValPrz::CanSave()
{
    if (!TChildFormAvto::CanSave())
        return false;
    if (!InModeSet(Mode(), TModeSet::Edit))
        return true;
    TTableRec* rec = GetRec();
    const TFldRec* dateVal = rec ? rec->FindField(QStringLiteral("DateVal")) : nullptr;
    const TFldRec* ymd = rec ? rec->FindField(QStringLiteral("YMDDate")) : nullptr;
    // Only a negative date value is refused here.
    if (fmt_ == 1 && dateVal && dateVal->GetAsDateTime().Value() < 0) {
        ShowMessage(QStringLiteral("Недопустимая дата!"));
        eDateVal_->setFocus();
        return false;
    }
    // CheckAll empties both dates of a stopped value, so the date test below would refuse it; that
    // is why it is left out.
    if (fmt_ == 4 && !eStopped_->isChecked() && dateVal && ymd) {
        if (ymd->GetAsDateTime().IsZero()) {
            ShowMessage(QStringLiteral("Обязательная дата"));
            eYMDDate_->setFocus();
            return false;
        }
        // Equal dates pass and mean a length of zero; a start after the given date would make the
        // length negative.
        if (dateVal->GetAsDateTime() > ymd->GetAsDateTime()) {
            ShowMessage(QStringLiteral("Неверное количество лет, месяцев, дней"));
            eService_->setFocus();
            return false;
        }
    }
    return true;
}
