/*
 * Binds an editor to a reference book and turns a typed text or a choice in the book's window into
 * the key kept in the record. Each way of binding a book goes through ChangeRef, and SetupFromRef
 * then sets the key column, the shown columns and the query. SetKeyValue moves the book's own
 * record to the key, and the display label reads its text from there. The button and the leaving
 * of the editor both begin with StartValues, may pass through SelectRef, and then set text, key
 * and record in that order.
 */
#include "libmain/comp/lwfldreflookup.h"

#include "libmain/arm/virtualarm.h"
#include "libmain/comp/lwcontroleventer.h"
#include "libmain/comp/lwlabel.h"
#include "libmain/db/lwquery.h"
#include "libmain/records/fldrec.h"
#include "libmain/records/tablerec.h"
#include "libmain/refs/customref.h"
#include "libmain/refs/refroles.h"
#include "libmain/settings/programsettings.h"
#include "libmain/util/msgbox.h"
#include "libmain/util/sqltext.h"
#include "libmain/util/variants.h"
#include "platform/dialogs.h"
#include "platform/exception.h"

#include <QApplication>
#include <QFocusEvent>
#include <QScopeGuard>
#include <QScopedValueRollback>

#include <memory>

namespace {

constexpr int kImageByName = 33;
constexpr int kImageByShifr = 34;
constexpr int kOpView = 4;

// With RefUseWhere and an ExternalWhere, the book's fixed condition also
// holds ExternalWhere until the result goes (nullptr otherwise): the book's
// window and the look-up of a typed text offer only what the drop-down does.
std::unique_ptr<QScopedValueRollback<QString>> NarrowBook(const TLwFldRefLookupCustom& lookup)
{
    TCustomRef* book = lookup.Ref();
    const QString external = lookup.ExternalWhere();
    if (!book || !lookup.RefUseWhere || external.isEmpty())
        return nullptr;
    QString base;
    book->GetBaseWhere(base);
    AppendAnd(base, external);
    // The rollback object puts the old FixedWhere back when it is destroyed, so the caller must
    // hold it in a local variable for as long as the book is searched.
    return std::make_unique<QScopedValueRollback<QString>>(book->FixedWhere, base);
}

// The group flag column when the book keeps it as text.
QString GroupFlagColumn(const TCustomRef& book)
{
    const TFldRec* f = book.FieldByRole(QStringLiteral("flggrp"));
    // An empty result also stands for a flag of another type; the callers then leave the column
    // out.
    return f && f->IsStringKind() ? book.ColumnName(QStringLiteral("flggrp")) : QString();
}

QString RoleString(const TCustomRef& book, const QString& role)
{
    const TFldRec* f = book.FieldByRole(role);
    return f ? f->GetAsString().trimmed() : QString();
}

bool IsUnassigned(const QVariant& v)
{
    return !v.isValid() || VarKind(v) == kVarNull;
}

} // namespace

// Follows the field that holds the book number: a change of that field
// alone is the user's choice of another book; a record loaded or replaced
// brings its own book and code.
class TLwFldRefLookupCustom::TBookFieldLink : public TControlRecLink {
public:
    explicit TBookFieldLink(TLwFldRefLookupCustom* owner) : owner(owner) {}
    void FieldChanged(TFldRec* field) override
    {
        Pending = false;
        // The owner is null once the editor is being destroyed, and a late notification must then
        // do nothing.
        if (!owner)
            return;
        // No field means that the record as a whole has changed, so its code belongs to its own
        // book and is kept.
        if (!field) {
            owner->BookFieldChanged(false);
        } else if (field == Field()) {
            const TTableRec* rec = GetTableRec();
            // A change made inside an update of the record (UpdateCount above 0) counts as loading
            // and keeps the code; outside of one it empties the code.
            owner->BookFieldChanged(rec && rec->UpdateCount() == 0);
        }
    }
    TLwFldRefLookupCustom* owner;
};

TLwFldRefLookupCustom::TLwFldRefLookupCustom(QWidget* parent)
    : TLwFldSqlLookupCustom(parent), bookLink_(std::make_unique<TBookFieldLink>(this))
{
    SetFiltered(true);
    TextToField = false;
    // While this is false, ButtonClick goes on to the book's choice window; when true, it stops
    // after the base class has handled the click.
    DropDownOnButton = false;
    SetButtonCommonImage(kImageByName);
}

TLwFldRefLookupCustom::~TLwFldRefLookupCustom()
{
    // The order matters: with the owner cleared first, a notification sent while the link is taken
    // down cannot reach an editor that is half destroyed.
    bookLink_->owner = nullptr;
    bookLink_.reset();
}

// --- the book ---

void TLwFldRefLookupCustom::SetSysNo(int number)
{
    if (number == sysNo_)
        return;
    TCustomRef* book = nullptr;
    if (number != 0 && number != 4 && Arm())
        book = Arm()->RefByNumber(number);
    // The value is emptied even for the first book bound this way, unlike in SetRef.
    ChangeRef(book, true);
    // ChangeRef stores 0 when there is no book, so the requested number is stored after it. With
    // number 4 sysNo_ ends as 4, and a second call with 4 returns at once.
    sysNo_ = number;
}

void TLwFldRefLookupCustom::SetRef(TCustomRef* book)
{
    // The first book bound is no change of book: a card binds its look-ups
    // after the record, whose codes already belong to that book.
    ChangeRef(book, ref_ != nullptr);
}

void TLwFldRefLookupCustom::ChangeRef(TCustomRef* book, bool emptyValue)
{
    if (book == ref_)
        return;
    // ref_ has to be set before SetupFromRef, which reads the columns and the lookup mode from it.
    ref_ = book;
    sysNo_ = book ? book->Number : 0;
    SetupFromRef();
    if (emptyValue) {
        if (TFldRec* f = GetEditorField())
            f->SetEmpty();
    } else if (ref_ && !VarIsBlank(KeyValue())) {
        // A card may bind its record before its books: the code it holds
        // was shown with no book to name it, and is shown again in this one.
        SetKeyValue(KeyValue());
    }
}

void TLwFldRefLookupCustom::SetFieldNameRef(const QString& name)
{
    fieldNameRef_ = name;
    bookLink_->SetFieldName(name);
}

void TLwFldRefLookupCustom::UpdateSysNo()
{
    BookFieldChanged(false);
}

void TLwFldRefLookupCustom::BookFieldChanged(bool emptyValue)
{
    const TFldRec* f = fieldNameRef_.isEmpty() ? nullptr : bookLink_->Field();
    if (!f)
        return;
    const int number = f->GetAsInteger();
    // The comparison is by number and not by book, so a number that led to no book is not looked
    // up again each time.
    if (number == sysNo_)
        return;
    TCustomRef* book = nullptr;
    if (number != 0 && number != 4 && Arm())
        book = Arm()->RefByNumber(number);
    ChangeRef(book, emptyValue);
    sysNo_ = number;
    // The text is emptied first because SetKeyValue returns early for an equal key while a text is
    // shown; the same code in another book would then keep the old book's name.
    if (!emptyValue && GetEditorTableRecord()) {
        // The record's code, shown again in its own book.
        SetEditorText(QString());
        NotifyField();
    }
}

void TLwFldRefLookupCustom::DataChanged()
{
    TTableRec* rec = GetEditorTableRecord();
    // The link follows the editor's record before the base class handles the change, so a key
    // shown from there on is looked up in the record's own book.
    if (bookLink_->GetTableRec() != rec)
        bookLink_->SetTableRecord(rec);
    else
        UpdateSysNo();
    TLwFldSqlLookupCustom::DataChanged();
}

bool TLwFldRefLookupCustom::BookHas(const QString& role) const
{
    // Without a book the answer is true, which leaves the choice between code and shifr to
    // KeyIsCodeDefault alone.
    return !ref_ || ref_->HasColumn(role);
}

void TLwFldRefLookupCustom::SetupFromRef()
{
    if (!ref_) {
        SetEventer(nullptr);
        return;
    }
    SetLookupDatabaseName(ref_->GetDatabaseName());
    DropDownOnKey = true;
    // A book with LookupModeFromRef imposes its mode, and SetLookupMode stores it in byShifr_;
    // otherwise the editor's own mode is applied to the new book's columns.
    SetLookupMode(ref_->LookupModeFromRef ? ref_->LookupByShifr() : byShifr_);
    UpdateDisplayLabel();
    // The code column is the key where the book has one, else the shifr column. KeyIsCode later
    // compares against this name.
    DropDownKeyName = ref_->HasColumn(kRoleCode) ? ref_->ColumnName(kRoleCode) : ref_->ColumnName(kRoleShifr);
    // The rows still open belong to the former book and its columns.
    Query()->Close();
    SetEventer(ref_->CreateEventer(this));
    // A key not set so far takes the empty value of the key field, so that it has the type of the
    // book's key.
    if (IsUnassigned(KeyValue()) && ref_->Rec)
        if (const TFldRec* key = ref_->Rec->FindField(DropDownKeyName))
            SetKeyValue(key->GetEmptyValue());
}

void TLwFldRefLookupCustom::SetLookupMode(bool byShifr)
{
    byShifr_ = byShifr;
    // Without a book only the mode is remembered; SetupFromRef applies it to the columns when a
    // book comes.
    if (!ref_)
        return;
    const QString shifr = ref_->ColumnName(kRoleShifr);
    const QString name = ref_->ColumnName(kRoleName);
    if (byShifr) {
        EditFieldName = shifr;
        QStringList fields;
        // Columns the book lacks are left out: shifr "s" and name "n" without a text flag give
        // "s;n".
        for (const QString& f : {shifr, GroupFlagColumn(*ref_), name})
            if (!f.isEmpty())
                fields.append(f);
        SetDropDownFieldNames(fields.join(u';'));
    } else {
        EditFieldName = name;
        SetDropDownFieldNames(name);
    }
}

void TLwFldRefLookupCustom::SetByShifr(bool on)
{
    byShifr_ = on;
    SetButtonCommonImage(on ? kImageByShifr : kImageByName);
    if (ref_ && !ref_->LookupModeFromRef)
        SetLookupMode(on);
}

bool TLwFldRefLookupCustom::KeyIsCode() const
{
    if (!ref_)
        return KeyIsCodeDefault;
    return DropDownKeyName.compare(ref_->ColumnName(kRoleCode), Qt::CaseInsensitive) == 0;
}

void TLwFldRefLookupCustom::SetDisplayFieldName(const QString& name)
{
    if (name.compare(displayFieldName_, Qt::CaseInsensitive) == 0)
        return;
    displayFieldName_ = name;
    UpdateDisplayControl();
}

void TLwFldRefLookupCustom::UpdateDisplayLabel()
{
    QWidget* label = DisplayControl();
    if (!label || !ref_)
        return;
    label->setVisible(ref_->ShowNameInLookup());
}

// --- the drop-down SQL ---

void TLwFldRefLookupCustom::DoSql(const QString& part, QString& text)
{
    // The eventer goes first, so OnSql receives the part as the eventer left it and has the last
    // word.
    if (auto* e = qobject_cast<TLwFldRefEventer*>(Eventer()); e && e->HookSql)
        e->Sql(part, text);
    if (OnSql)
        OnSql(this, part, text);
}

void TLwFldRefLookupCustom::GetExternalWhere(QString& where)
{
    TLwFldSqlLookupCustom::GetExternalWhere(where);
    if (auto* e = qobject_cast<TLwFldRefEventer*>(Eventer()); e && e->HookExternalWhere) {
        QString more;
        e->GetExternalWhere(more);
        AppendAnd(where, more);
    }
}

void TLwFldRefLookupCustom::DoBeforeOpenDataSet()
{
    if (ref_) {
        const QString p = ref_->AliasPrefix();
        const QString c = ref_->ColumnName(kRoleCode);
        const QString s = ref_->ColumnName(kRoleShifr);
        const QString n = ref_->ColumnName(kRoleName);
        const QString g = GroupFlagColumn(*ref_);
        QStringList sql;
        // The hooks are asked for each part, even an empty one, so they can add a JOIN, GROUP or
        // HAVING that is not built here. JOIN gets no keyword: the hook must supply the whole
        // clause.
        auto add = [&](const QString& part, QString text, const QString& keyword) {
            DoSql(part, text);
            sql.append(text.isEmpty() ? QString() : keyword + text);
        };

        // The key column comes first. With prefix "a.", code "c", shifr "s", name "n" and no flag
        // column, the mode by shifr gives "a.c,a.s,a.n n" and the mode by name "a.c,a.n n".
        QString select = p + (c.isEmpty() ? s : c);
        if (byShifr_ && !c.isEmpty() && !s.isEmpty())
            select += u',' + p + s;
        if (!g.isEmpty())
            select += u',' + p + g + u' ' + g;
        if (!n.isEmpty())
            select += u',' + p + n + u' ' + n;
        add(QStringLiteral("SELECT"), select, QStringLiteral("SELECT "));
        add(QStringLiteral("FROM"), ref_->GetTableName() + (ref_->Alias.isEmpty() ? QString() : u' ' + ref_->Alias),
            QStringLiteral("FROM "));
        add(QStringLiteral("JOIN"), QString(), QString());

        QString where;
        // The condition is put straight behind the column, so it has to bring its own operator.
        const QString condition = FilterCondition();
        if (!condition.isEmpty()) {
            QString column = p + (byShifr_ ? s : n);
            // A numeric shifr is matched as the text it shows.
            if (byShifr_)
                if (const TFldRec* f = ref_->FieldByRole(kRoleShifr); f && !f->IsStringKind())
                    column = QStringLiteral("CAST(") + column + QStringLiteral(" AS varchar(20))");
            where = column + condition;
        }
        QString search;
        ref_->SearchCond(byShifr_, QString(), false, false, search);
        AppendAnd(where, search);
        QString external;
        GetExternalWhere(external);
        AppendAnd(where, external);
        add(QStringLiteral("WHERE"), where, QStringLiteral("WHERE "));
        add(QStringLiteral("GROUP"), QString(), QStringLiteral("GROUP BY "));
        add(QStringLiteral("HAVING"), QString(), QStringLiteral("HAVING "));
        // By name the order uses the column alias given in SELECT, hence no prefix.
        add(QStringLiteral("ORDER"), byShifr_ ? p + s : n, QStringLiteral("ORDER BY "));
        // Parts that stayed empty after the hooks are dropped, so no blank lines get into the
        // query.
        sql.removeAll(QString());
        Query()->SetSql(sql);
    }
    // The base class runs last, when the query already holds the new SQL.
    TLwFldSqlLookupCustom::DoBeforeOpenDataSet();
}

// --- the key and its texts ---

bool TLwFldRefLookupCustom::LocateKeyInBook(const QVariant& key)
{
    if (!ref_ || !ref_->Rec)
        return false;
    // Clearing first means that a failed search does not leave the former row's name for
    // UpdateDisplay to show.
    ref_->Rec->Clear();
    // A blank key counts as located, with the record left empty.
    if (VarIsBlank(key) || DropDownKeyName.isEmpty())
        return true;
    if (KeyIsCode())
        return ref_->LocateCode(key);
    if (byShifr_) {
        if (!ref_->HasColumn(kRoleShifr))
            return false;
        if (ref_->LocateShifr(key.toString(), true))
            return true;
        // The unknown shifr is written into the emptied record, which thus still holds the key
        // although no row was found.
        ref_->FieldByRole(kRoleShifr)->SetAsString(key.toString());
        return false;
    }
    // By name only a single match will do; several rows are as good as none.
    return ref_->HasColumn(kRoleName) && ref_->FindByName(key.toString(), true) == 1;
}

void TLwFldRefLookupCustom::SetKeyValue(const QVariant& key)
{
    // An equal key is skipped only while a text is shown, so callers that need the key shown again
    // must empty the text first.
    if (VarEqual(key, KeyValue()) && !text().isEmpty())
        return;
    TLwFldSqlLookupCustom::SetKeyValue(key);
    if (VarIsBlank(key)) {
        if (ref_ && ref_->Rec)
            ref_->Rec->Clear();
        UpdateDisplayControl();
        SetEditorText(text());
        return;
    }
    QString shown = text();
    if (ref_) {
        // The search is made even with AutoShow off, because the display label takes its text from
        // the book's record.
        const bool found = LocateKeyInBook(key);
        if (AutoShow) {
            if (found) {
                shown = byShifr_ ? RoleString(*ref_, kRoleShifr) : ref_->GetRecName();
            } else if (!KeyIsCode()) {
                // A key that is not the code is readable in itself, so it stays visible when no
                // row is found; an unknown code, in contrast, shows an empty text.
                shown = key.toString();
                if (byShifr_) {
                    if (ref_->LocateShifr(shown, true))
                        shown = RoleString(*ref_, kRoleShifr);
                } else if (ref_->FindByText(shown, true, true, true)) {
                    shown = ref_->GetRecName();
                }
            } else {
                shown.clear();
            }
        }
    }
    UpdateDisplayControl();
    SetEditorText(shown);
}

void TLwFldRefLookupCustom::UpdateDisplay()
{
    QString shown;
    // This relies on SetKeyValue having moved the book's record to the key; the key itself is not
    // looked up again here.
    if (!VarIsBlank(KeyValue()) && ref_ && ref_->Rec) {
        if (displayFieldName_.isEmpty()) {
            shown = ref_->GetRecName();
        } else if (const TFldRec* f = ref_->Rec->FindField(displayFieldName_)) {
            shown = f->GetAsString();
        }
    }
    SetDisplayText(shown);
}

// --- choosing and resolving ---

void TLwFldRefLookupCustom::StartValues(QVariant& code, QString& shifrText, QString& nameText) const
{
    if (ref_)
        code = ref_->EmptyCode();
    else
        code = KeyIsCode() ? QVariant(0) : QVariant(QString());
    // Only the text of the current mode is filled in: "12" typed by shifr gives shifrText "12" and
    // an empty nameText.
    shifrText = byShifr_ ? text() : QString();
    nameText = byShifr_ ? QString() : text();
}

bool TLwFldRefLookupCustom::SelectRef(QVariant& code, QString& shifrText, QString& nameText, bool forceSelect)
{
    if (OnSelectRef) {
        // The result starts as false, so a handler that leaves it alone refuses the choice.
        bool result = false;
        OnSelectRef(this, result, forceSelect, nameText, shifrText, code);
        return result;
    }
    return SelectFromBook(code, shifrText, nameText, forceSelect);
}

bool TLwFldRefLookupCustom::SelectFromBook(QVariant& code, QString& shifrText, QString& nameText, bool forceSelect)
{
    // Success without a book leaves the three values as they came in, and the caller then uses
    // them as the choice.
    if (!ref_)
        return true;
    const auto narrowed = NarrowBook(*this);
    return ref_->Lookup(!byShifr_, Required, false, forceSelect, code, shifrText, nameText);
}

void TLwFldRefLookupCustom::ButtonClick(TLwSpeedButton* button)
{
    if (Dropped()) {
        CloseUp(false);
        return;
    }
    TLwFldSqlLookupCustom::ButtonClick(button);
    if (DropDownOnButton || !hasFocus())
        return;
    if (OnBeforeButtonClick)
        OnBeforeButtonClick(this);
    Guarded([this] {
        QVariant code;
        QString shifrText, nameText;
        StartValues(code, shifrText, nameText);
        // The window starts from the present key: as the code, or as the shifr when the key is no
        // code.
        if (!VarIsBlank(KeyValue())) {
            if (KeyIsCode()) {
                if (BookHas(kRoleCode))
                    code = KeyValue();
            } else if (byShifr_) {
                shifrText = text();
            } else if (BookHas(kRoleShifr)) {
                shifrText = KeyValue().toString();
            }
        }
        if (!SelectRef(code, shifrText, nameText, true))
            return false;
        setText(byShifr_ ? shifrText : nameText);
        const bool autoShow = AutoShow;
        // The chosen text is already in the editor, and with AutoShow off SetKeyValue keeps it
        // instead of replacing it by what the book yields. The guard restores the setting on each
        // way out, exceptions included.
        AutoShow = false;
        const auto restore = qScopeGuard([this, autoShow] { AutoShow = autoShow; });
        // A key that is not the code is the shifr, whatever the user sees.
        SetKeyValue(KeyIsCode() && BookHas(kRoleCode) ? code : QVariant(shifrText));
        if (!EditorUpdateRecord())
            return false;
        if (OnAfterButtonClick)
            OnAfterButtonClick(this);
        return true;
    });
}

bool TLwFldRefLookupCustom::UpdateRecordIfChanged()
{
    if (NeedValidate())
        CheckRequired();
    // Case is ignored, so retyping the shown text in other letters is no change and starts no
    // search.
    if (text().compare(ShownText(), Qt::CaseInsensitive) == 0)
        return true;
    QVariant code;
    QString shifrText, nameText;
    StartValues(code, shifrText, nameText);
    // Blanks alone count as empty: the key is cleared and the book is not asked. A required editor
    // goes on to the search instead.
    if (!Required && text().trimmed().isEmpty()) {
        ClearKey();
        return EditorUpdateRecord();
    }
    if (!VarIsBlank(KeyValue())) {
        if (KeyIsCode()) {
            if (BookHas(kRoleCode))
                code = KeyValue();
        } else if (!byShifr_ && BookHas(kRoleShifr)) {
            shifrText = KeyValue().toString();
        }
    }
    bool accept = false;
    bool found = false;
    int matches = 0;
    // With accept set, the search below is skipped and the handler's found decides; if that is
    // false, the choice still opens.
    if (OnRefChkRecords)
        OnRefChkRecords(this, accept, found, code, shifrText, nameText, !byShifr_, false, Required, false);
    if (!accept && ref_) {
        // A typed text finds only what the narrowed book would offer.
        const auto narrowed = NarrowBook(*this);
        const QString& typed = text();
        // The row of the present code is tried first, so a text equal to its name keeps that code
        // even if other rows share the name.
        found =
            !VarIsBlank(code) && ref_->LocateCode(code)
            && (byShifr_ ? RoleString(*ref_, kRoleShifr) : ref_->GetRecName()).compare(typed, Qt::CaseInsensitive) == 0;
        if (!found) {
            if (byShifr_ && !shifrText.isEmpty())
                matches = ref_->FindByShifr(shifrText, false);
            else if (!byShifr_ && !nameText.isEmpty())
                matches = ref_->FindByName(RefContainsMask(nameText), false);
            // Only one match resolves the text. With 3 matches found stays false, and the count
            // goes into the question below.
            found = matches == 1;
        }
        if (found) {
            try {
                if (ref_->HasColumn(kRoleCode))
                    code = ref_->GetValue(kRoleCode);
                shifrText = RoleString(*ref_, kRoleShifr);
                nameText = ref_->GetRecName();
            } catch (const Exception&) {
                // What could not be read stays as typed.
            }
        }
    }
    if (!found) {
        // The list is offered in place of the window; false tells the caller that the text is not
        // resolved yet.
        if (DownInsteadRef) {
            DropDown();
            return false;
        }
        if (GlbOptions().GlbControlRecNotFound && ref_)
            ref_->SelectQuestion = (matches == 0 ? QStringLiteral("Запись не найдена!")
                                                 : QStringLiteral("Подходящих записей найдено ")
                                                       + QString::number(matches) + QStringLiteral(" !"))
                                   + QStringLiteral(" Открыть справочник?");
        // The question is for this one choice. It is cleared on each way out, so that a later
        // opening by the button does not show it.
        const auto clear = qScopeGuard([this] {
            if (ref_)
                ref_->SelectQuestion.clear();
        });
        if (!SelectRef(code, shifrText, nameText, false))
            return false;
    }
    setText(byShifr_ ? shifrText : nameText);
    SetKeyValue(KeyIsCode() && BookHas(kRoleCode) ? code : QVariant(shifrText));
    return EditorUpdateRecord();
}

bool TLwFldRefLookupCustom::ResolveText()
{
    if (TLwFldSqlLookupCustom::ResolveText())
        return true;
    // No row matches what was typed: the book is offered as on leaving.
    if (GlbOptions().GlbControlRecNotFound && !text().isEmpty() && !Dropped() && Query()->Active()
        && Query()->RowCount() == 0)
        return UpdateRecordIfChanged();
    // Rows in an open query that did not settle the text also end here: only an empty result leads
    // to the book.
    return false;
}

void TLwFldRefLookupCustom::DropDown()
{
    if (ref_) {
        TActionSet actions;
        ref_->GetAllowedActions(actions);
        // The right to view is checked only when a book is bound; without it the list does not
        // open and the user gets a message.
        if (!actions.test(kOpView)) {
            ShowMessage(QStringLiteral("Нет прав на просмотр"));
            return;
        }
    }
    TLwFldSqlLookupCustom::DropDown();
}

bool TLwFldRefLookupCustom::NeedValidate()
{
    // Moving to RefControl does not trigger the required check. The pointer turns null when that
    // control is destroyed, and then validation applies again.
    return !refControl_ || QApplication::focusWidget() != refControl_;
}

void TLwFldRefLookupCustom::focusOutEvent(QFocusEvent* event)
{
    // Switching to another window or opening a pop-up takes the focus but does not count as
    // leaving the editor.
    const bool leaving = event->reason() != Qt::ActiveWindowFocusReason && event->reason() != Qt::PopupFocusReason;
    if (leaving && OnBeforeExit)
        OnBeforeExit(this);
    TLwFldSqlLookupCustom::focusOutEvent(event);
}

// --- TLwFldRefLookup ---

void TLwFldRefLookup::focusOutEvent(QFocusEvent* event)
{
    // OnKillFocus follows the base handling and, unlike OnBeforeExit, comes for each focus reason.
    TLwFldRefLookupCustom::focusOutEvent(event);
    if (OnKillFocus)
        OnKillFocus(this);
}

TLwLabel* TLwFldRefLookup::CreateDisplayLabel(int width, bool lowered, int gap)
{
    if (!Ref() || !Ref()->ShowNameInLookup())
        return nullptr;
    auto* label = new TLwLabel(parentWidget());
    label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    if (lowered)
        label->SetBevelInner(TBevelCut::bvLowered);
    const QRect g = geometry();
    // The geometry is read before the editor shrinks: at x 10 and 300 wide, width 80 and gap 5 put
    // the label at x 95 with a width of 215, ending where the editor did.
    label->setGeometry(g.x() + width + gap, g.y(), qMax(0, g.width() - width - gap), g.height());
    SetDisplayControl(label);
    resize(width, height());
    SplitGap = gap;
    SplitWidth = width;
    label->show();
    UpdateDisplayControl();
    return label;
}
