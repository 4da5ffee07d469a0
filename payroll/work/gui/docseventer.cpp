/*
 * Drives order look-up fields over the ZpDocs table. SetupDocLookup ties an eventer to its field;
 * BeforeOpenDataSet then composes the query for the eventer's kind, and ButtonClick lets the user
 * choose a document from a book or a list. Both button handlers end in Take, which puts the chosen
 * key into the field and refreshes what it shows.
 */
#include "payroll/work/gui/docseventer.h"

#include "libmain/comp/listoperations.h"
#include "libmain/comp/lwfldsqllookup.h"
#include "libmain/db/lwquery.h"
#include "libmain/filter/fltstring.h"
#include "libmain/refs/reflist.h"
#include "libmain/util/sqltext.h"
#include "payroll/core/zpcurrent.h"
#include "payroll/work/gui/griddocs.h"
#include "payroll/work/orderdocs.h"
#include "payroll/work/prordref.h"

void TDocsEventer::GetTexts(int code, QString& text, QString& displayText)
{
    TLwQuery query;
    DocDisplayTexts(query, code, text, displayText);
}

// Null when the control is of another class. Take does not test for it, so call Take only after
// such a check.
TLwFldSqlLookup* TDocsEventer::Lookup() const
{
    return qobject_cast<TLwFldSqlLookup*>(Control());
}

void TDocsEventer::BeforeOpenDataSet()
{
    // Kind 0 leaves the field's own SQL as it stands.
    TLwFldSqlLookup* lookup = Lookup();
    if (!lookup || kind_ == 0)
        return;
    QString where = QStringLiteral("WHERE Kind=") + SqlInt(kind_);
    // Task input documents are numbered per place; transfer documents are
    // common to all places.
    if (kind_ == kDocTaskInput)
        where += QStringLiteral(" AND Place=") + SqlInt(ZpCurrent().CurPlaceCode);
    // The condition is glued straight after RegNum, so it has to begin with its own operator or a
    // space.
    const QString filter = lookup->FilterCondition();
    lookup->SetSQL({QStringLiteral("SELECT ID, RegNum, RegDate, Comm FROM ZpDocs"), where,
                    filter.isEmpty() ? QString() : QStringLiteral("AND RegNum") + filter,
                    QStringLiteral("ORDER BY RegDate DESC, RegNum")});
}

void TDocsEventer::Take(int key)
{
    TLwFldSqlLookup* lookup = Lookup();
    lookup->SetKeyValue(key);
    lookup->UpdateRecord();
    Refresh();
}

void TDocsEventer::ButtonClick()
{
    TLwFldSqlLookup* lookup = Lookup();
    TCustomRef* book = kind_ == kDocTransferBook ? RefByNumber(TPrOrdRef::kNumber) : nullptr;
    if (!lookup || !book)
        return;
    // The variable goes in with the field's key and comes back with the chosen one; 0 is not
    // taken.
    QVariant code = lookup->KeyValue();
    QString shifr, name;
    if (book->Select(code, shifr, nullptr, 0, false, true, name) && code.toInt() != 0)
        Take(code.toInt());
}

TDocsOrdInputEventer::TDocsOrdInputEventer(QObject* owner) : TDocsEventer(kDocTaskInput, owner)
{}

void TDocsOrdInputEventer::ButtonClick()
{
    TLwFldSqlLookup* lookup = Lookup();
    if (!lookup)
        return;
    TGridDocs list;
    list.SetKind(kDocTaskInput);
    TActionSet ops = list.GetOperations();
    ops.set(kOpSelect);
    list.SetOperations(ops);
    const QString typed = lookup->text().trimmed();
    if (!typed.isEmpty() && list.FltRegNum) {
        list.FltRegNum->SetRowText(0, typed);
        list.FltRegNum->SetIsOn(true);
    }
    const QVariant current = lookup->KeyValue();
    if (current.isValid() && !current.isNull() && current.toInt() != 0)
        list.SetKeyValue(current.toInt());
    // Zero or less means nothing was chosen, and the field keeps its key.
    const int chosen = list.Execute();
    // The clerk goes on in the field.
    lookup->activateWindow();
    lookup->setFocus();
    if (chosen > 0)
        Take(chosen);
}

void SetupDocLookup(TLwFldSqlLookup* lookup, TDocsEventer* eventer)
{
    lookup->SetFiltered(true);
    lookup->DropDownKeyName = QStringLiteral("ID");
    lookup->EditFieldName = QStringLiteral("RegNum");
    lookup->SetDropDownFieldNames(QStringLiteral("RegNum;RegDate;Comm"));
    lookup->SetButtonEditStyle(TLwButtonEditStyle::LwBESCustom);
    // The field deletes the eventer as its Qt child, so pass one made with new and do not share it
    // between fields.
    eventer->setParent(lookup);
    lookup->SetEventer(eventer);
}
