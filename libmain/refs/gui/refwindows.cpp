/*
 * Opens the list and card windows of a reference book and carries the user's choice or edits back.
 * Window names resolve, case ignored, through two registries, with TGridSpr and TFormRef as
 * fallbacks. Once InstallRefWindows has run, SelectInListWindow serves selection requests: it
 * prepares a list, executes it and writes the chosen code, shifr and name into the request. Both
 * it and EditRefCard work through the book's current record, so a selection leaves the book
 * standing on another row.
 */
#include "libmain/refs/gui/refwindows.h"

#include "libmain/comp/ilwdbgrid.h"
#include "libmain/comp/lwdbgrid.h"
#include "libmain/comp/modalrunner.h"
#include "libmain/filter/dbflt.h"
#include "libmain/filter/fltstring.h"
#include "libmain/forms/lwformlist.h"
#include "libmain/memtable/lwmultiselect.h"
#include "libmain/records/fldrec.h"
#include "libmain/records/tablerec.h"
#include "libmain/refs/gui/formref.h"
#include "libmain/refs/gui/gridspr.h"
#include "libmain/refs/refclass.h"

#include <QHash>

#include <memory>

namespace {

QHash<QString, TRefListMaker>& ListClasses()
{
    // Starts empty: the built-in list is a fallback in RefListClass, so a registration under its
    // name takes precedence.
    static QHash<QString, TRefListMaker> classes;
    return classes;
}

QHash<QString, TRefCardMaker>& CardClasses()
{
    static QHash<QString, TRefCardMaker> classes;
    return classes;
}

// Puts the typed text into a text filter field of the list and switches it on.
void PresetFilterField(TFltField* field, const QString& text)
{
    // Empty text leaves the field as it was, neither cleared nor switched on.
    if (!field || text.isEmpty() || field->Kind() != fkString)
        return;
    field->SetRowText(0, text);
    field->SetIsOn(true);
}

// The key the list stands on when it opens.
QVariant StartKey(const TCustomRef& book, const TFormDataSet& window, const QVariant& code, const QString& shifr)
{
    const QString shifrColumn = book.ColumnName(QStringLiteral("shifr"));
    if (shifrColumn.isEmpty())
        return code;
    // When one column serves as both code and shifr, the code is already the key and the typed
    // text is not needed.
    if (shifrColumn.compare(book.ColumnName(QStringLiteral("code")), Qt::CaseInsensitive) == 0)
        return code;
    // A list keyed by shifr starts on the typed text up to its first comma: "12, 15" gives "12".
    if (window.GetKeyFieldName().compare(shifrColumn, Qt::CaseInsensitive) == 0)
        return shifr.section(u',', 0, 0).trimmed();
    return code;
}

// The keys of the rows the user marked in the list, in the order marked.
QList<QVariant> MarkedKeys(TFormDataSet& window)
{
    QList<QVariant> keys;
    auto* grid = qobject_cast<TGridCustomDataSet*>(&window);
    ILwDBGrid* marks = grid ? grid->GetGrid() : nullptr;
    TLwDataSet* data = window.GetDataSet();
    if (!marks || !data || !data->Active())
        return keys;
    // A missing key field gives a negative index, which stops the loop before its first pass and
    // leaves the result empty.
    const int column = data->FieldIndex(window.GetKeyFieldName());
    for (int i = 0; column >= 0 && i < marks->GetSelectedCount(); ++i) {
        // A bookmark that no longer leads to a row is skipped, so there may be fewer keys than
        // marks.
        const int row = data->BookmarkRow(marks->GetSelectedBookmark(i));
        if (row >= 0)
            keys.append(data->RowValue(row, column));
    }
    return keys;
}

// Adds the book's current record to the selection unless a row of its code
// is there already.
void AddToSelection(TRefClass& book, TLwMultiSelect& selection, const QString& codeColumn, const QVariant& code)
{
    // The book must already stand on the record of this code: the code serves only the duplicate
    // check, while AddSelectedRow is given no key. Marks 5, 7, 5 thus add two rows.
    if (!selection.IsEmpty() && selection.Locate(codeColumn, code, 0))
        return;
    book.AddSelectedRow(selection);
}

// The names of the classes registered with a maker, sorted.
template <class Maker>
QStringList NamesWithMakers(const QHash<QString, Maker>& classes)
{
    QStringList names;
    for (auto it = classes.constBegin(); it != classes.constEnd(); ++it)
        if (*it)
            names << it.key();
    names.sort();
    return names;
}

} // namespace

void RegisterRefListClass(const QString& name, const TRefListMaker& maker)
{
    ListClasses().insert(name.toLower(), maker);
}

void RegisterRefCardClass(const QString& name, const TRefCardMaker& maker)
{
    CardClasses().insert(name.toLower(), maker);
}

TRefListMaker RefListClass(const QString& name)
{
    // An entry with an empty maker counts as absent, so even TGridSpr registered that way falls
    // through to the built-in one.
    if (const auto it = ListClasses().constFind(name.toLower()); it != ListClasses().constEnd() && *it)
        return *it;
    if (name.compare(QStringLiteral("TGridSpr"), Qt::CaseInsensitive) == 0)
        return [](QWidget* owner) -> TFormDataSet* { return new TGridSpr(owner); };
    return nullptr;
}

TRefCardMaker RefCardClass(const QString& name)
{
    if (const auto it = CardClasses().constFind(name.toLower()); it != CardClasses().constEnd() && *it)
        return *it;
    if (name.compare(QStringLiteral("TFormRef"), Qt::CaseInsensitive) == 0)
        return [](QWidget* owner) -> TFormRef* { return new TFormRef(owner); };
    return nullptr;
}

QStringList RefListClassNames()
{
    // Lists registrations only, in lowercase; the fallback class is missing unless it was
    // registered too.
    return NamesWithMakers(ListClasses());
}

QStringList RefCardClassNames()
{
    return NamesWithMakers(CardClasses());
}

void InstallRefWindows()
{
    SetRefSelectWindow(SelectInListWindow);
}

// True means a choice was written into the request. An unknown class, a cancelled list and a child
// window all give false, with the request's code and texts left as they came.
bool SelectInListWindow(TRefSelectRequest& request)
{
    TRefClass& book = request.book;
    const QString className = book.GetListFormClass();
    const TRefListMaker maker = RefListClass(className);
    if (!maker)
        return false;
    auto* mainForm = static_cast<QWidget*>(book.MainForm);
    // Plain browsing under a main form uses a child window that outlives this call; a choice, or a
    // book without a main form, uses a window destroyed on return.
    const bool child = !request.choose && mainForm;
    std::unique_ptr<TFormDataSet> owned;
    TFormDataSet* window = nullptr;
    if (child) {
        QWidget* form = nullptr;
        const TLwFormClass formClass{className.toLatin1(),
                                     [maker](QWidget* owner) -> QWidget* { return maker(owner); }};
        const bool created = GetFormList()->FindOrCreateForm(nullptr, formClass, book.Number, mainForm, false, form);
        window = qobject_cast<TFormDataSet*>(form);
        if (!window)
            return false;
        // A window found already open keeps its own settings; only a new one is set up as a child.
        if (created) {
            window->IsChild = true;
            window->CloseAction = 2;
        }
    } else {
        owned.reset(maker(nullptr));
        window = owned.get();
    }
    auto* list = qobject_cast<TGridSpr*>(window);
    if (list) {
        list->SetRef(&book);
        list->SetFull(request.full);
        if (book.SingleMatch) {
            list->GetFilter()->SetCanSave(false);
            list->GetFilter()->SetAutoRead(false);
            PresetFilterField(list->ShifrField(), request.shifrText);
            PresetFilterField(list->NameField(), request.nameText);
        }
    }
    // The set is read, changed and written back so that the other operations survive. A reused
    // child window passes here too and loses the select operation.
    TActionSet ops = window->GetOperations();
    ops.set(kOpSelect, request.choose);
    window->SetOperations(ops);
    window->SetKeyValue(StartKey(book, *window, request.code, request.shifrText));
    // A choice of several rows: the rows the user marks go into the
    // selection, so the list stays open until they are read.
    const bool many = !child && request.choose && request.selection && request.selection->Active();
    if (many) {
        window->KeepOpen = true;
        if (list)
            list->Grid()->SetMultiSelected(true);
    }
    book.BeforeSelect(window);
    const int chosen = window->Execute();
    // A child window reports no choice, whatever Execute returned.
    if (chosen == 0 || child)
        return false;
    const QList<QVariant> marked = many ? MarkedKeys(*window) : QList<QVariant>();
    // Cleared before the lookups, so a code that cannot be located comes back with empty texts and
    // not with the user's search text.
    request.shifrText.clear();
    request.nameText.clear();
    const QString codeColumn = book.ColumnName(QStringLiteral("code"));
    if (!codeColumn.isEmpty()) {
        // For an integer key the result of Execute is the code itself: 42 means row 42, and 0 was
        // already taken as no choice. Other keys cannot travel in an int and are read from the
        // window.
        request.code = window->NonIntegerKey() ? window->GetKeyValue() : QVariant(chosen);
        // Each key is located first because the selection takes the book's current record; keys
        // that cannot be located are left out.
        for (const QVariant& key : marked)
            if (book.LocateCode(key))
                AddToSelection(book, *request.selection, codeColumn, key);
        // Must follow the loop, which moves the current record: with 3 and 8 marked and 3 chosen,
        // the book stands on 8 until this call, and the texts must describe 3.
        if (book.LocateCode(request.code)) {
            if (const TFldRec* shifr = book.FieldByRole(QStringLiteral("shifr")))
                request.shifrText = shifr->GetAsString();
            request.nameText = book.GetRecName();
            // Without marks the row chosen is the selection.
            if (request.selection && request.selection->Active() && marked.isEmpty())
                AddToSelection(book, *request.selection, codeColumn, request.code);
        }
    } else {
        // Without a code column the shifr identifies the row. If it cannot be located, the choice
        // still stands, with an empty name.
        request.code = book.EmptyCode();
        request.shifrText = window->GetKeyValue().toString();
        if (book.LocateShifr(request.shifrText, true))
            request.nameText = book.GetRecName();
    }
    return true;
}

// A record passed in is edited directly. Without one the card works on a new record filled from
// the book's current one, which is copied back only after acceptance, so cancelling skips that
// step.
bool EditRefCard(TCustomRef& book, int mode, TTableRec* rec)
{
    try {
        if (!book.AllowedMode(mode))
            return false;
        const TRefCardMaker maker = RefCardClass(book.GetCardFormClass());
        if (!maker)
            return false;
        std::unique_ptr<TFormRef> card(maker(nullptr));
        std::unique_ptr<TTableRec> own;
        if (!rec) {
            own.reset(book.CreateRec());
            rec = own.get();
            if (!rec)
                return false;
            if (book.Rec) {
                rec->LoadFrom(*book.Rec);
                // Comes after the load, so the state saved is that of the loaded values.
                rec->SaveState();
            }
        }
        card->SetMode(mode);
        card->LockEnabled = true;
        card->SetRec(rec);
        card->SetRef(&book);
        // Comes last, when the card already has its mode, record and book.
        card->PrepareRec();
        if (RunModal(*card) != QDialog::Accepted)
            return false;
        if (own && book.Rec) {
            book.Rec->LoadFrom(*rec);
            book.Rec->SaveState();
        }
        return true;
    } catch (...) {
        // A refused card ends silently; so does any other failure here.
        return false;
    }
}
