/*
 * Builds an editor bound to a record field by name: a reference look-up if Arm() knows the book
 * number, a plain field editor otherwise and for book 0.
 */
#include "payroll/work/gui/bookfield.h"

#include "libmain/arm/virtualarm.h"
#include "libmain/comp/lweditcustom.h"
#include "libmain/comp/lwfldreflookup.h"

TLwEditCustom* NewBookField(QWidget* parent, const char* name, const char* field, int book)
{
    TLwEditCustom* edit = nullptr;
    if (book != 0 && Arm() && Arm()->RefByNumber(book)) {
        auto* lookup = new TLwFldRefLookup(parent);
        lookup->SetSysNo(book);
        edit = lookup;
    } else {
        edit = new TFldEdit(parent);
    }
    edit->setObjectName(QString::fromLatin1(name));
    edit->SetFieldName(QString::fromLatin1(field));
    return edit;
}
