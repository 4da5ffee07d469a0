/*
 * Sends a book's request for a row to one window function shared by the whole process. The request
 * holds references to the caller's code and texts, so what the window writes into them is the
 * answer.
 */
#include "libmain/refs/refclass.h"

#include "libmain/memtable/lwmultiselect.h"

namespace {

TRefSelectWindow& SelectWindow()
{
    static TRefSelectWindow window;
    return window;
}

} // namespace

TRefSelectWindow SetRefSelectWindow(TRefSelectWindow window)
{
    TRefSelectWindow old = std::move(SelectWindow());
    SelectWindow() = std::move(window);
    return old;
}

TRefClass::TRefClass(TRefListClass* list) : TCustomRef(list)
{
    ListFormClass = QStringLiteral("TGridSpr");
    CardFormClass = QStringLiteral("TFormRef");
}

bool TRefClass::Select(QVariant& code, QString& shifrText, TLwMultiSelect* selection, int option, bool full,
                       bool choose, QString& nameText)
{
    if (selection)
        SetupDataSet(*selection);
    if (!SelectWindow())
        return false;
    const bool canSave = FltCanSave;
    const bool autoRead = FltAutoRead;
    if (SingleMatch) {
        FltCanSave = false;
        FltAutoRead = false;
    }
    // The destructor puts both flags back on every way out, an exception from the window included.
    // The flags are copied beforehand because the book itself is changed while the window runs.
    struct Restore {
        TRefClass* book;
        bool canSave, autoRead;
        ~Restore()
        {
            book->FltCanSave = canSave;
            book->FltAutoRead = autoRead;
        }
    } restore{this, canSave, autoRead};
    TRefSelectRequest request{*this, code, shifrText, nameText, selection, option, full, choose};
    return SelectWindow()(request);
}
