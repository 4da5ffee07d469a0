/*
 * Sets up the lookup editors of the accounting books according to their kind. InstallBuhEventers
 * registers a maker for each kind; a maker builds an eventer owned by the editor, SetControl then
 * adjusts that editor's lookup properties, and KeyPress filters what is typed into the account
 * editors.
 */
#include "payroll/accounting/gui/buheventers.h"

#include "libmain/comp/lwfldreflookup.h"
#include "libmain/refs/customref.h"

TLwFldBuhEventer::TLwFldBuhEventer(TBuhEventerKind kind, TCustomRef* book, QObject* owner)
    : TLwFldRefEventer(owner), kind_(kind), book_(book)
{}

void TLwFldBuhEventer::SetControl(QObject* control)
{
    TLwFldRefEventer::SetControl(control);
    auto* lookup = qobject_cast<TLwFldRefLookupCustom*>(control);
    // Without a lookup or a book the editor keeps the base behaviour; the column names below are
    // asked of the book.
    if (!lookup || !book_)
        return;
    const QString shifr = book_->ColumnName(QStringLiteral("shifr"));
    const QString name = book_->ColumnName(QStringLiteral("name"));
    switch (kind_) {
    case TBuhEventerKind::AccGroup:
        // A chart without groups keeps a plain lookup.
        if (!BuhIs2011Plan())
            return;
        // Where groups exist, a group editor gets the same setup as an account editor.
        [[fallthrough]];
    case TBuhEventerKind::Account:
        lookup->DropDownKeyName = shifr;
        lookup->SetFilterFromLeft();
        lookup->SetDisplayFieldName(QStringLiteral("Name"));
        lookup->AutoShow = true;
        HookKeyPress = true;
        break;
    case TBuhEventerKind::Cosgu:
    case TBuhEventerKind::Wrp:
        lookup->DropDownKeyName = shifr;
        lookup->EditFieldName = shifr;
        lookup->SetDisplayFieldName(name);
        lookup->AutoShow = true;
        break;
    case TBuhEventerKind::Zho:
        lookup->AutoShow = true;
        break;
    }
}

void TLwFldBuhEventer::KeyPress(QChar& key)
{
    // The swap comes before the base call, so the base handler already receives the dot.
    if ((kind_ == TBuhEventerKind::Account || kind_ == TBuhEventerKind::AccGroup) && key == u',')
        key = u'.';
    TLwFldRefEventer::KeyPress(key);
}

void InstallBuhEventers()
{
    for (TBuhEventerKind kind : {TBuhEventerKind::Account, TBuhEventerKind::AccGroup, TBuhEventerKind::Cosgu,
                                 TBuhEventerKind::Zho, TBuhEventerKind::Wrp})
        SetBuhEventerMaker(kind, [kind](QObject* editor, TCustomRef* book) -> QObject* {
            // The kind is captured by value because the loop variable is gone when the maker runs.
            return new TLwFldBuhEventer(kind, book, editor);
        });
}
