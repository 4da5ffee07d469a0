/*
 * Turns what was typed for a reference book into a stored row, and that row back into a code and
 * texts. The searches build their SQL from the book's role columns through SearchCond and leave
 * the row found in the shared record Rec, so a later search overwrites an earlier result.
 * ResolveValue ties them together: it checks the old code against the text, searches, and turns to
 * the selection window when that settles nothing. With a selection dataset, found rows are copied
 * there one by one through Rec, and SelectionToText reduces them to a code and texts.
 */
#include "libmain/refs/customref.h"

#include "libmain/db/lwquery.h"
#include "libmain/db/runquery.h"
#include "libmain/memtable/lwmultiselect.h"
#include "libmain/records/fldrec.h"
#include "libmain/records/tablerec.h"
#include "libmain/refs/refroles.h"
#include "libmain/util/msgbox.h"
#include "libmain/util/sqltext.h"
#include "libmain/util/variants.h"

namespace {

const QString kType = QStringLiteral("type");

// A text as one value of a mask list: no separator can occur in it (SQL text
// cannot hold NUL, so neither can a typed value).
const QString kNoSeparator = QString(QChar(0));

// Closes the query when the scope ends, whatever happens.
struct QueryCloser {
    TLwQuery& query;
    ~QueryCloser() { query.Close(); }
};

} // namespace

// Widens a text to a "contains" mask without doubling a star already there: "bolt" and "bolt*"
// both become "*bolt*". An empty text becomes a single "*".
QString RefContainsMask(QString text)
{
    if (!text.startsWith(u'*'))
        text.prepend(u'*');
    if (!text.endsWith(u'*'))
        text.append(u'*');
    return text;
}

// Gathers the parts of the WHERE condition, without the keyword, so that each search narrows the
// table by the same rules. The result may be empty, and callers then leave the WHERE line out.
void TCustomRef::SearchCond(bool byShifr, const QString& text, bool withDeleted, bool singleValue, QString& where) const
{
    where.clear();
    const QString p = AliasPrefix();
    if (!withDeleted && HasDelField())
        AppendAnd(where, QStringLiteral("COALESCE(") + p + ColumnName(kRoleDel) + QStringLiteral(",0)=0"));
    // A table with a type column can hold rows of several books; the book's Name in that column
    // keeps the others' rows out.
    if (HasColumn(kType))
        AppendAnd(where, u'(' + p + ColumnName(kType) + u'=' + SqlQuoteStr(Name) + u')');
    // A book without a shifr column is searched by name, whatever the caller asked for.
    if (!HasColumn(kRoleShifr))
        byShifr = false;
    // With a comma as separator, "A1,A2" is a list of two values. For a single value the separator
    // is a character that does not occur, so a comma in the text stays part of the value.
    const QString sep = singleValue ? kNoSeparator : QStringLiteral(",");
    if (!byShifr) {
        AppendAnd(where, SqlMaskListCond(Alias, ColumnName(kRoleName), text, sep, QStringLiteral("%"),
                                         QStringLiteral("%"), false, false, 0));
    } else if (!IntShifr) {
        AppendAnd(where, SqlMaskListCond(Alias, ColumnName(kRoleShifr), text, sep, QStringLiteral("%"),
                                         QStringLiteral("%"), false, false, 0));
    } else if (!text.isEmpty()) {
        bool ok = false;
        const qlonglong n = text.trimmed().toLongLong(&ok);
        if (ok) {
            // The literal is made from the parsed number, not the typed text: " 007 " is compared
            // as 7, quoted when the column is of a string kind.
            const TFldRec* f = FieldByRole(kRoleShifr);
            const QString literal = f && f->IsStringKind() ? SqlQuoteStr(QString::number(n)) : SqlValue(n);
            AppendAnd(where, u'(' + p + ColumnName(kRoleShifr) + u'=' + literal + u')');
        }
    }
    QString extra;
    GetBaseWhere(extra);
    AppendAnd(where, extra);
    ActiveCond(extra);
    AppendAnd(where, extra);
}

// Appends to sql without clearing it. Each further column brings its own leading comma, so absent
// roles leave no gap; the answer tells whether anything but the code was added.
bool TCustomRef::AddSelectColumns(QStringList& sql) const
{
    const QString p = AliasPrefix();
    sql.append(QStringLiteral("SELECT ") + p + ColumnName(kRoleCode));
    bool added = false;
    for (const QString& role : {kType, kRoleShifr, kRoleName, kRoleDel}) {
        const QString column = ColumnName(role);
        if (!column.isEmpty()) {
            sql.append(QStringLiteral(", ") + p + column);
            added = true;
        }
    }
    return added;
}

// Returns the statement as lines without an ORDER BY, so that FindByName can append its own.
QStringList TCustomRef::SearchSql(bool byShifr, const QString& text, bool withDeleted) const
{
    QStringList sql;
    AddSelectColumns(sql);
    QString from, where;
    GetFromClause(from);
    sql.append(QStringLiteral("FROM ") + from);
    SearchCond(byShifr, text, withDeleted, false, where);
    if (!where.isEmpty())
        sql.append(QStringLiteral("WHERE ") + where);
    return sql;
}

// Clears the record even when the text is empty, so a search that does not run leaves no row from
// an earlier one behind.
bool TCustomRef::StartFind(const QString& text)
{
    if (!Rec)
        return false;
    Rec->Clear();
    return !text.isEmpty();
}

namespace {

// True only when the record names at least one key field and each of them exists and has a value.
// TakeFirstRow needs this before it reads the row again by key.
bool HasKeyValues(const TTableRec& rec)
{
    const QStringList keys = rec.PrimaryFields().split(u',', Qt::SkipEmptyParts);
    if (keys.isEmpty())
        return false;
    for (const QString& key : keys) {
        const TFldRec* field = rec.FindField(key.trimmed());
        if (!field || field->IsNull())
            return false;
    }
    return true;
}

} // namespace

// Needs Rec to exist and the query to be open. Returns the number of all rows found, not of rows
// taken, so that a caller can tell a unique match (1) from an ambiguous one (2 or more).
int TCustomRef::TakeFirstRow(TLwQuery& query)
{
    const int count = query.RecordCount();
    if (count > 0) {
        query.First();
        Rec->SaveToDataSet(query);
        Rec->SaveState();
        // The search reads only the role columns; the whole row is read by
        // its key, so that what the book says of the row (a name composed of
        // several columns) holds after a find as after a locate.
        if (HasKeyValues(*Rec) && !Rec->Read()) {
            // When reading by key fails, the searched columns are stored again, so Rec still ends
            // on the row that was found.
            Rec->SaveToDataSet(query);
            Rec->SaveState();
        }
    }
    return count;
}

// A query that cannot be run counts as nothing found and gives 0.
int TCustomRef::FindByShifr(const QString& text, bool withDeleted)
{
    if (!StartFind(text))
        return 0;
    TLwQuery query(GetDatabaseName());
    query.SetSql(SearchSql(true, text, withDeleted));
    if (!TryRunQuery(&query, true))
        return 0;
    const int count = TakeFirstRow(query);
    query.Close();
    return count;
}

int TCustomRef::FindByName(const QString& text, bool withDeleted)
{
    if (!StartFind(text))
        return 0;
    TLwQuery query(GetDatabaseName());
    // Declared after the query and so destroyed before it: the closer still has a live object to
    // close.
    QueryCloser closer{query};
    QStringList sql = SearchSql(false, text, withDeleted);
    QString name;
    // The order matters because TakeFirstRow keeps only the first row: among several matches an
    // active row wins over a deleted one, then the lower name.
    QStringList order;
    // Null marks count as 0 (active), so they sort with the active rows.
    if (HasDelField())
        order.append(QStringLiteral("COALESCE(") + AliasPrefix() + ColumnName(kRoleDel) + QStringLiteral(",0)"));
    QualifyField(Alias, ColumnName(kRoleName), name);
    if (!name.isEmpty())
        order.append(name);
    if (!order.isEmpty())
        sql.append(QStringLiteral("ORDER BY ") + order.join(u','));
    RunQueryLines(&query, true, sql);
    return TakeFirstRow(query);
}

// Finds the code first and then reads the whole row through LocateCode. On false Rec may be
// cleared or hold only what was tried, so its contents count only after true.
bool TCustomRef::FindByText(const QString& text, bool byName, bool withDeleted, bool singleValue)
{
    if (!Rec)
        return false;
    Rec->Clear();
    if (text.isEmpty())
        return false;
    // Without a code column the text goes into the shifr field and the record is read directly.
    // The byName, withDeleted and singleValue arguments play no part on this path.
    if (!HasColumn(kRoleCode)) {
        TFldRec* shifr = FieldByRole(kRoleShifr);
        if (!shifr)
            return false;
        shifr->SetAsString(text);
        Rec->SaveState();
        return Rec->Read();
    }
    const QString p = AliasPrefix();
    QStringList sql{QStringLiteral("SELECT ") + p + ColumnName(kRoleCode)};
    QString from, where;
    GetFromClause(from);
    sql.append(QStringLiteral("FROM ") + from);
    // A name matches on any part of it unless a single value is asked for; a shifr is searched as
    // typed.
    const QString typed = byName && !singleValue ? RefContainsMask(text) : text;
    SearchCond(!byName, typed, withDeleted, singleValue, where);
    if (!where.isEmpty())
        sql.append(QStringLiteral("WHERE ") + where);
    if (HasDelField())
        sql.append(QStringLiteral("ORDER BY COALESCE(") + p + ColumnName(kRoleDel) + QStringLiteral(",0)"));
    TLwQuery& query = Rec->Query();
    QVariant code;
    int count = 0;
    {
        // The query belongs to Rec. The inner scope closes it before LocateCode reads through the
        // same record, which is why the code is copied out first.
        QueryCloser closer{query};
        RunQueryLines(&query, true, sql);
        count = query.RecordCount();
        if (count > 0) {
            query.First();
            code = query.ValueAt(0);
        }
    }
    // With SingleMatch two matches are as bad as none. Otherwise the first row is taken, and the
    // sort above puts active rows before deleted ones.
    if (SingleMatch && count != 1)
        return false;
    return count > 0 && !VarIsBlank(code) && LocateCode(code);
}

// Loads the row with this code into Rec. A blank code answers false but still clears the record,
// so the previous row is gone either way.
bool TCustomRef::LocateCode(const QVariant& code)
{
    if (!Rec)
        return false;
    Rec->Clear();
    TFldRec* field = FieldByRole(kRoleCode);
    if (!field || VarIsBlank(code))
        return false;
    field->SetAsVariant(code);
    Rec->SaveState();
    return Rec->Read();
}

bool TCustomRef::LocateShifr(const QString& text, bool withDeleted)
{
    if (!FindByText(text, false, withDeleted, true))
        return false;
    if (!HasShifrField())
        return true;
    // The search can accept more than an exact match, for example when the text holds a mask, so
    // the row's own shifr must equal the text apart from case. On a mismatch the answer is false
    // although Rec holds the row found.
    return RoleText(kRoleShifr).compare(text, Qt::CaseInsensitive) == 0;
}

// Opens the query and leaves closing it to the caller. ResolveSelection relies on the column
// order: 0 is the shifr or name, 1 is the code when the book has one.
void TCustomRef::OpenDistinctQuery(TLwQuery& query, const QString& mask, bool withDeleted, bool byName)
{
    const QString p = AliasPrefix();
    QString line = QStringLiteral("SELECT DISTINCT ") + p + ColumnName(byName ? kRoleName : kRoleShifr);
    if (HasColumn(kRoleCode))
        line += u',' + p + ColumnName(kRoleCode);
    QStringList sql{line};
    QString from, where;
    GetFromClause(from);
    sql.append(QStringLiteral("FROM ") + from);
    SearchCond(!byName, byName ? RefContainsMask(mask) : mask, withDeleted, false, where);
    if (!where.isEmpty())
        sql.append(QStringLiteral("WHERE ") + where);
    sql.append(QStringLiteral("ORDER BY 1"));
    RunQueryLines(&query, true, sql);
}

// Looks for another active row with the same shifr, or the same name when the book has no shifr. A
// book that allows duplicates answers false without a query.
bool TCustomRef::ValueExists(TTableRec* rec)
{
    if (!rec || AllowDuplicates())
        return false;
    const QString column = HasColumn(kRoleShifr) ? ColumnName(kRoleShifr) : ColumnName(kRoleName);
    const TFldRec* value = column.isEmpty() ? nullptr : rec->FindField(column);
    if (!value)
        return false;
    QString c, from;
    QualifyField(Alias, column, c);
    GetFromClause(from);
    QStringList sql{QStringLiteral("SELECT"), QStringLiteral("COUNT(") + c + u')', QStringLiteral("FROM ") + from,
                    QStringLiteral("WHERE ") + c
                        + (value->IsNull() ? QStringLiteral(" IS NULL") : u'=' + value->GetSqlValue())};
    const QString p = AliasPrefix();
    if (HasColumn(kType))
        sql.append(QStringLiteral("AND ") + p + ColumnName(kType) + u'=' + SqlQuoteStr(Name));
    // Leaves the record's own row out of the count: a record with code 5 and shifr A1 is compared
    // with the A1 rows whose code is not 5. Without this, saving an existing record unchanged
    // would report a duplicate.
    const QString codeColumn = ColumnName(kRoleCode);
    if (!codeColumn.isEmpty() && codeColumn.compare(column, Qt::CaseInsensitive) != 0) {
        // A record not yet written has no key: every stored row is another one.
        const TFldRec* code = rec->FindField(codeColumn);
        if (code && !code->IsNull())
            sql.append(QStringLiteral("AND ") + p + codeColumn + QStringLiteral("<>") + code->GetSqlValue());
        else
            sql.append(QStringLiteral("AND ") + p + codeColumn + QStringLiteral(" IS NOT NULL"));
    }
    // Deleted rows do not count, so their value can be used again.
    if (HasDelField())
        sql.append(QStringLiteral("AND COALESCE(") + p + ColumnName(kRoleDel) + QStringLiteral(",0)=0"));
    QString active;
    ActiveCond(active);
    if (!active.isEmpty())
        sql.append(QStringLiteral("AND ") + active);
    TLwQuery& query = rec->Query();
    QueryCloser closer{query};
    RunQueryLines(&query, true, sql);
    return !query.IsEmpty() && query.ValueAt(0).toLongLong() > 0;
}

// True means the caller may collect several rows in the dataset. A book without MultiSelect
// refuses even when a dataset is passed, and ResolveValue then works with a single row.
bool TCustomRef::PrepareSelection(TLwMultiSelect* dataset)
{
    if (!dataset || !MultiSelect)
        return false;
    if (!dataset->Active())
        SetupDataSet(*dataset);
    return true;
}

// Gives the dataset columns named like the record's fields, which AddSelectedRow depends on. An
// open dataset is left alone, so a second call, as from TRefClass::Select, keeps the rows already
// chosen.
void TCustomRef::SetupDataSet(TMTable& dataset)
{
    if (dataset.Active() || !Rec)
        return;
    dataset.ClearFields();
    const QString codeColumn = ColumnName(kRoleCode);
    const QString shifrColumn = ColumnName(kRoleShifr);
    auto add = [&](const QString& role, int width) -> TMTableField* {
        const TFldRec* f = FieldByRole(role);
        if (!f)
            return nullptr;
        const auto* s = dynamic_cast<const TFldString*>(f);
        // A string field without a stated size gets 255; fields of other kinds pass 0.
        const int size = s ? (s->Size() > 0 ? s->Size() : 255) : 0;
        TMTableField* field = dataset.AddField(f->FieldName(), f->DataType(), size);
        field->SetDisplayLabel(f->DisplayLabel);
        if (width > 0)
            field->SetDisplayWidth(width);
        return field;
    };
    // The code column is hidden unless it also serves as the shifr. In that case it is shown and
    // the shifr is not added, since the same column would otherwise appear twice.
    if (TMTableField* code = add(kRoleCode, 0))
        code->SetVisible(codeColumn.compare(shifrColumn, Qt::CaseInsensitive) == 0);
    if (shifrColumn.compare(codeColumn, Qt::CaseInsensitive) != 0)
        add(kRoleShifr, 0);
    add(kRoleName, 30);
    // Roles the book has no field for are skipped by add, so these columns appear only in books
    // that have them.
    add(QStringLiteral("flggrp"), 3);
    add(QStringLiteral("path"), 30);
    dataset.Open();
}

// Copies the row now in Rec, so a successful locate or find must come right before it. The
// dataset's columns must come from SetupDataSet, because values are fetched from the record by
// field name.
void TCustomRef::AddSelectedRow(TMTable& dataset)
{
    const QString nameColumn = ColumnName(kRoleName);
    dataset.Append();
    for (int i = 0; i < dataset.FieldCount(); ++i) {
        TMTableField* field = dataset.Field(i);
        // The name is asked from the book rather than read from its column, since a book may
        // compose it from several columns.
        if (field->FieldName().compare(nameColumn, Qt::CaseInsensitive) == 0)
            field->SetValue(GetRecName());
        else
            field->SetValue(Rec->FieldByName(field->FieldName())->GetValue());
    }
    dataset.Post();
}

// One row gives its code and both texts. Several rows have no common code, so code stays empty and
// one text gets the list: rows A1 and A2 give shifrText "A1,A2" and an empty nameText, or the
// joined names when byName is set. An empty dataset blanks all three.
void TCustomRef::SelectionToText(TMTable& dataset, bool byName, QString& nameText, QString& shifrText, QVariant& code)
{
    code = EmptyCode();
    nameText.clear();
    shifrText.clear();
    if (dataset.IsEmpty())
        return;
    const TMTableField* codeField = dataset.FindField(ColumnName(kRoleCode));
    const TMTableField* shifrField = HasColumn(kRoleShifr) ? dataset.FindField(ColumnName(kRoleShifr)) : nullptr;
    const TMTableField* nameField = HasColumn(kRoleName) ? dataset.FindField(ColumnName(kRoleName)) : nullptr;
    if (dataset.RecordCount() == 1) {
        dataset.First();
        if (codeField)
            code = codeField->Value();
        if (shifrField)
            shifrText = shifrField->AsString();
        if (nameField)
            nameText = nameField->AsString();
        return;
    }
    // The loop moves the dataset's current row, so the position is remembered and put back, and
    // attached controls are kept from following the walk.
    const TBookmark mark = dataset.GetBookmark();
    dataset.DisableControls();
    QStringList shifrs, names;
    for (dataset.First(); !dataset.Eof(); dataset.Next()) {
        if (!byName && shifrField)
            shifrs.append(shifrField->AsString());
        else if (nameField)
            names.append(nameField->AsString());
    }
    shifrText = shifrs.join(u',');
    nameText = names.join(u',');
    dataset.GotoBookmark(mark);
    dataset.EnableControls();
}

// The single-row form of ResolveValue: no selection dataset, and deleted rows are admitted when
// the final texts are filled in.
bool TCustomRef::Lookup(bool byName, bool required, bool acceptAnyText, bool forceSelect, QVariant& code,
                        QString& shifrText, QString& nameText, const TRefFoundEvent& onFound)
{
    return ResolveValue(code, shifrText, nameText, byName, forceSelect, required, acceptAnyText, 0, nullptr, true,
                        onFound);
}

int TCustomRef::FindTyped(const QString& text, bool byName, bool withDeleted)
{
    return byName ? FindByName(RefContainsMask(text), withDeleted) : FindByShifr(text, withDeleted);
}

// Fills the selection from a typed comma list. True accepts the value; false makes ResolveValue
// open the window. The selection is emptied first, so rows from an earlier choice do not survive.
bool TCustomRef::ResolveSelection(QVariant& code, QString& shifrText, QString& nameText, QString& typed, bool byName,
                                  bool required, bool withDeleted, TLwMultiSelect* selection, const QString& inShifr,
                                  const QString& inName)
{
    code = EmptyCode();
    (byName ? shifrText : nameText).clear();
    typed = typed.trimmed();
    selection->DeleteAll();
    if (typed.isEmpty())
        return !required;
    // ResolveValue passes typed as a reference to shifrText or nameText, so the list must be
    // copied before that text is cleared.
    const QString list = typed;
    typed.clear();
    selection->DisableControls();
    // Controls are enabled again on every way out, also when one of the queries throws.
    struct Enable {
        TMTable* dataset;
        ~Enable() { dataset->EnableControls(); }
    } enable{selection};
    // "A1, B*" is handled as two items: A1 adds at most one row, B* adds each row its mask finds.
    // An item that finds nothing is skipped without ending the loop.
    for (QString item : list.split(u',')) {
        item = item.trimmed();
        if (item.contains(u'*')) {
            // The loop needs a query of its own: LocateCode and FindByText work through Rec while
            // these rows are still being read.
            TLwQuery query(GetDatabaseName());
            QueryCloser closer{query};
            OpenDistinctQuery(query, item, withDeleted, byName);
            for (query.First(); !query.Eof(); query.Next()) {
                const bool found = HasColumn(kRoleCode)
                                       ? LocateCode(query.ValueAt(1))
                                       : FindByText(query.ValueAt(0).toString(), byName, withDeleted, false);
                if (found)
                    AddSelectedRow(*selection);
            }
        } else if (FindByText(item, byName, withDeleted, false)) {
            AddSelectedRow(*selection);
        }
    }
    // With SingleMatch and no mask exactly one row must result. If "A1,A2" finds two, the caller's
    // original texts are put back and the window has to decide.
    if (!list.contains(u'*') && SingleMatch && selection->RecordCount() != 1) {
        shifrText = inShifr;
        nameText = inName;
        return false;
    }
    selection->First();
    // A list with a mask is kept as typed instead of being replaced by the rows it found today;
    // code then stays empty and the rows are in the selection.
    if (list.contains(u'*'))
        shifrText = list;
    else
        SelectionToText(*selection, byName, nameText, shifrText, code);
    return true;
}

// Decides whether code and texts stand for an accepted value, asking the user when they do not.
// True means accepted, with the outputs filled; false means no record, a declined question or a
// closed window.
bool TCustomRef::ResolveValue(QVariant& code, QString& shifrText, QString& nameText, bool byName, bool forceSelect,
                              bool required, bool acceptAnyText, int selOption, TLwMultiSelect* selection,
                              bool withDeleted, const TRefFoundEvent& onFound)
{
    if (!Rec)
        return false;
    // Copies of the texts as they came in, because ResolveSelection clears them and must be able
    // to restore them.
    const QString inShifr = shifrText;
    const QString inName = nameText;
    if (!code.isValid())
        code = EmptyCode();
    if (!HasShifrField())
        byName = true;
    const bool useSelection = PrepareSelection(selection);
    // Work goes on in d, so on the paths without a selection a cancelled window leaves the
    // caller's code in place.
    QVariant d = code;
    Rec->Clear();
    // A reference, not a copy: changes to typed show in the caller's text at once.
    QString& typed = byName ? nameText : shifrText;
    auto recordText = [&] { return byName ? GetRecName() : RoleText(kRoleShifr); };

    // An edited text invalidates the old code.
    if (typed.isEmpty() || typed.contains(u'*'))
        d = EmptyCode();
    else if (!VarIsBlank(d) && (!LocateCode(d) || recordText().compare(typed, Qt::CaseInsensitive) != 0))
        d = EmptyCode();

    bool result = false;
    // The window opens in any case here, as result stays false. The search only finds a row for it
    // to stand on, so the first match is enough and deleted rows count too.
    if (forceSelect) {
        if (VarIsBlank(d) && !typed.isEmpty()) {
            if (FindTyped(typed, byName, true) > 0) {
                if (HasColumn(kRoleCode))
                    d = GetValue(kRoleCode);
            } else {
                Rec->Clear();
            }
        }
    } else if (useSelection) {
        result = ResolveSelection(code, shifrText, nameText, typed, byName, required, withDeleted, selection, inShifr,
                                  inName);
    } else if (typed.isEmpty()) {
        result = !required;
    } else if (typed.contains(u'*')) {
        // A mask names no single row, so it is either accepted as typed or left to the window.
        result = acceptAnyText;
        if (result)
            return true;
    } else {
        // Only a unique active match is taken: if "bolt" fits two names, the record is cleared and
        // the window lets the user choose.
        if (FindTyped(typed, byName, false) == 1) {
            if (HasColumn(kRoleCode))
                d = GetValue(kRoleCode);
            else
                result = true;
        } else {
            Rec->Clear();
        }
        // d may still hold the old code, whose row was found above to match the text. It is then
        // accepted even if this search gave no row or several.
        if (!result)
            result = acceptAnyText || !VarIsBlank(d);
    }

    if (!result) {
        // When the text led to no code, the window is offered the code the caller's variable holds
        // now.
        if (VarIsBlank(d))
            d = code;
        if (!SelectQuestion.isEmpty()) {
            const QString question = SelectQuestion;
            // Cleared before asking, so the question is put once and later calls go straight to
            // the window, whatever the answer was.
            SelectQuestion.clear();
            if (!AskYesNo(question, GetCaption(), true))
                return false;
        }
        // Deleted rows are shown when the current record is itself marked deleted; otherwise the
        // window could not stand on it.
        const bool full = !VarIsBlank(d) && HasDelField() && FieldByRole(kRoleDel)->GetAsInteger() != 0;
        if (useSelection)
            result = Select(d, shifrText, selection, selOption, full, true, nameText);
        else if (byName)
            result = Select(d, shifrText, nullptr, 0, full, true, nameText);
        else
            result = SelectRecord(d, shifrText, full, true);
        if (!result)
            return false;
        // Texts are rebuilt from the chosen rows unless shifrText holds a mask, which stays as it
        // is.
        if (useSelection && !shifrText.contains(u'*'))
            SelectionToText(*selection, byName, nameText, shifrText, code);
    }
    // With a selection the dataset carries the result, so this path ends without calling onFound.
    if (useSelection)
        return true;

    code = d;
    const QString typedNow = byName ? nameText : shifrText;
    // A blank code here means an accepted empty or free text, or a book without a code column. One
    // more search tries to fill both texts; if it fails, the typed text stays and the other is
    // cleared so that they cannot disagree.
    if (VarIsBlank(code)) {
        if (!typedNow.isEmpty() && FindByText(typedNow, byName, withDeleted, false)) {
            shifrText = RoleText(kRoleShifr);
            nameText = GetRecName();
        } else {
            Rec->Clear();
            (byName ? shifrText : nameText).clear();
        }
    } else {
        // Reading by code makes Rec the accepted row and takes both texts from it: a typed "bolt"
        // that matched only "Steel bolt" comes back as the full name, together with its shifr.
        LocateCode(code);
        shifrText = RoleText(kRoleShifr);
        nameText = GetRecName();
    }
    // The handler runs after code and texts are set. For an accepted text that matches no row it
    // gets a cleared record.
    if (onFound) {
        try {
            onFound(*Rec);
        } catch (...) {
            // A failing handler must not undo an accepted value.
        }
    }
    return true;
}
