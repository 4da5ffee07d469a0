/*
 * Looks up a КБК in the shared book found by number, under a temporarily replaced FixedWhere, and
 * copies the chosen code into the editor.
 */
#include "payroll/accounting/gui/pickcbc.h"

#include "libmain/books/cbcref.h"
#include "libmain/refs/customref.h"
#include "libmain/refs/reflist.h"
#include "libmain/util/sqltext.h"

#include <QLineEdit>
#include <QScopedValueRollback>

bool PickCbc(QLineEdit* editor, const std::function<QString(const QString& aliasPrefix)>& extraWhere)
{
    TCustomRef* book = RefByNumber(kCbcRefNumber);
    if (!book)
        return false;
    QString where;
    book->GetBaseWhere(where);
    if (extraWhere)
        AppendAnd(where, extraWhere(book->AliasPrefix()));
    // Set after GetBaseWhere has read the book's own condition; the guard puts the old FixedWhere
    // back on return or exception.
    const QScopedValueRollback<QString> restore(book->FixedWhere, where);
    QVariant code = book->EmptyCode();
    QString shifr = editor->text().trimmed();
    QString name;
    if (!book->Lookup(false, false, false, true, code, shifr, name) || shifr.isEmpty())
        return false;
    editor->setText(shifr.left(kCbcMinShifrLength));
    return true;
}
