/*
 * Keeps a lookup field and a query of its own in step. Text the user types reaches SetFilterText,
 * which may close the query of a filtered lookup, so that the next opening runs it with the new
 * condition. FilterConditionFor turns such text into the SQL tail that a form puts behind a column
 * name. When the field is left, UpdateRecordIfChanged compares the text with the one shown, finds
 * a row or converts the text to a key, and then writes the record.
 */
#include "libmain/comp/lwfldsqllookup.h"

#include "libmain/db/lwquery.h"
#include "libmain/records/fldrec.h"
#include "libmain/records/tablerec.h"
#include "libmain/util/sqltext.h"
#include "platform/exception.h"

#include <QScopeGuard>

TLwFldSqlLookupCustom::TLwFldSqlLookupCustom(QWidget* parent)
    : TLwFldDBLookupCustom(parent), query_(std::make_unique<TLwQuery>())
{
    SetDropDownDataSet(query_.get());
}

TLwFldSqlLookupCustom::~TLwFldSqlLookupCustom()
{
    // The query is a member of this class and dies before the base destructor runs, so the base
    // must let go of it first.
    SetDropDownDataSet(nullptr);
    query_->Close();
}

void TLwFldSqlLookupCustom::SetFiltered(bool on)
{
    filtered_ = on;
    if (on)
        query_->Close();
}

void TLwFldSqlLookupCustom::SetFilterText(const QString& text)
{
    const bool changed = text.compare(filterText_, Qt::CaseInsensitive) != 0;
    filterText_ = text;
    // An empty text closes the query even when it was empty before. A change from "abc" to "ABC"
    // is stored but leaves the rows open.
    if (filtered_ && (changed || text.isEmpty()))
        query_->Close();
}

QString TLwFldSqlLookupCustom::ExternalWhere() const
{
    QString where;
    // GetExternalWhere is virtual and not const because its handler receives this object as a
    // mutable sender.
    const_cast<TLwFldSqlLookupCustom*>(this)->GetExternalWhere(where);
    return where;
}

void TLwFldSqlLookupCustom::GetExternalWhere(QString& where)
{
    where = externalWhere_;
    if (OnExternalWhere)
        OnExternalWhere(this, where);
}

QString TLwFldSqlLookupCustom::FilterConditionFor(const QString& text, TLwSqlLikeType type)
{
    QString t = text.trimmed();
    if (t.isEmpty())
        return type == TLwSqlLikeType::LwEFTEqual ? QStringLiteral(" = ''") : QString();
    // "ab" becomes "*ab*" for LwEFTMiddle and ends as the pattern "%ab%"; "ab*c" with LwEFTLeft
    // ends as "ab%c%". A lone "*" already starts and ends with a star and stays single.
    if ((type == TLwSqlLikeType::LwEFTRight || type == TLwSqlLikeType::LwEFTMiddle) && !t.startsWith(u'*'))
        t.prepend(u'*');
    if ((type == TLwSqlLikeType::LwEFTLeft || type == TLwSqlLikeType::LwEFTMiddle) && !t.endsWith(u'*'))
        t.append(u'*');
    // Only LwEFTEqual can get here without a star, as each other type has just added one.
    if (!t.contains(u'*'))
        return QStringLiteral(" = ") + SqlQuoteStr(t);
    // Only the stars are wildcards: what else the user typed is matched as
    // itself.
    QStringList pieces = t.split(u'*');
    // Escaping is done piece by piece before the join; done afterwards, it would also escape the
    // "%" put in for the stars.
    for (QString& piece : pieces)
        piece = SqlEscapeLike(piece);
    const QString pattern = pieces.join(u'%');
    return u' ' + SqlLikeTail(pattern);
}

bool TLwFldSqlLookupCustom::ResolveText()
{
    SetFilterText(text());
    return TLwFldDBLookupCustom::ResolveText();
}

void TLwFldSqlLookupCustom::SetLookupDatabaseName(const QString& name)
{
    // The open rows survive only if the name is equal and the query already has its database.
    if (name.compare(query_->DatabaseName(), Qt::CaseInsensitive) == 0 && query_->Database())
        return;
    query_->Close();
    query_->SetDatabaseName(name);
}

void TLwFldSqlLookupCustom::SetOnBeforeOpenDataSet(std::function<void(QObject* sender)> handler)
{
    OnBeforeOpenDataSet = std::move(handler);
}

// --- TLwFldSqlLookup ---

QStringList TLwFldSqlLookup::SQL() const
{
    return Query()->Sql();
}

void TLwFldSqlLookup::SetSQL(const QStringList& lines)
{
    Query()->SetSql(lines);
}

QString TLwFldSqlLookup::DatabaseName() const
{
    return Query()->DatabaseName();
}

void TLwFldSqlLookup::SetEventer(QObject* eventer)
{
    // A null eventer passes the check and goes on to the base.
    if (eventer && !qobject_cast<TLwFldSqlLookupEventer*>(eventer))
        throw Exception(QStringLiteral("Недопустимый класс ") + QLatin1String(eventer->metaObject()->className()));
    TLwFldSqlLookupCustom::SetEventer(eventer);
}

QVariant TLwFldSqlLookup::TextAsKey(const QString& text)
{
    const TFldRec* f = GetEditorField();
    // Without a field from the editor, the field is sought by name in the table record. If neither
    // gives an integer field, the text is returned untrimmed.
    if (!f && GetEditorTableRecord())
        f = GetEditorTableRecord()->FindField(FieldName().trimmed());
    if (!f || !f->IsIntegerKind())
        return text;
    bool ok = false;
    const qlonglong n = text.trimmed().toLongLong(&ok);
    if (!ok)
        ValidationError(QStringLiteral("Неправильно введено число!"));
    return n;
}

bool TLwFldSqlLookup::UpdateRecordIfChanged()
{
    // This comes before the comparison, so a required field is checked even if its text was not
    // changed.
    if (NeedValidate())
        CheckRequired();
    const QString t = text();
    if (t == ShownText())
        return true;
    TLwQuery* q = Query();
    const bool wasOpen = q->Active();
    // A query opened only to resolve the text is not kept.
    const auto restore = qScopeGuard([q, wasOpen] {
        if (!wasOpen)
            q->Close();
    });
    if (t.trimmed().isEmpty() || isReadOnly()) {
        ClearKey();
        setText(QString());
        return EditorUpdateRecord();
    }
    if (!LocateOnExit) {
        SetKeyValue(TextAsKey(t));
        return EditorUpdateRecord();
    }
    // A filtered lookup's rows are those of its last filter text: the text
    // being left decides.
    if (Filtered())
        SetFilterText(t);
    // If SetFilterText has closed the query, this opening fetches rows for the new text; otherwise
    // the open rows are searched.
    OpenDropDownDataSet();
    if (LocateTextStart(t)) {
        // The typed beginning is replaced by the full text of the row found, and the key comes
        // from that same row.
        setText(CurrentRowText());
        SetKeyValue(CurrentRowKey());
        return EditorUpdateRecord();
    }
    if (MustExist)
        ValidationError(QStringLiteral("Значение \"") + t + QStringLiteral("\" - не найдено"));
    SetKeyValue(TextAsKey(t));
    return EditorUpdateRecord();
}
