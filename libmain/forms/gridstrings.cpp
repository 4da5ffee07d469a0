/*
 * Offers a list of strings in a grid window and turns the chosen row back into a position in the
 * list. CreateStringsWindow sets the operations and the rows, and ChooseFromStringsDialog runs the
 * window and reads its result. The key NN counts from 1, which leaves result 0 free to mean that
 * nothing was chosen.
 */
#include "libmain/forms/gridstrings.h"

#include "libmain/comp/listoperations.h"

TgridStrings::TgridStrings(QWidget* parent) : TGridMTable(parent), mtable_(std::make_unique<TMTable>())
{
    setObjectName(QStringLiteral("gridStrings"));
    mtable_->AddField(QStringLiteral("NN"), ftInteger)->SetVisible(false);
    TMTableField* alias = mtable_->AddField(QStringLiteral("Alias"), ftString, 255);
    alias->SetDisplayLabel(QStringLiteral(" "));
    alias->SetDisplayWidth(40);
    StoreLayout = true;
    KeepOpen = true;
    SetKeyFieldName(QStringLiteral("NN"));
    SetOperations(TActionSet().set(kOpSelect));
}

TgridStrings::~TgridStrings()
{
    // mtable_ is destroyed before the base class, so the window must let go of the table here.
    SetDataSet(nullptr);
}

void TgridStrings::SetStrings(const QStringList& strings, int index)
{
    // The table is detached while it is refilled, so the grid does not follow each Append and
    // Post.
    SetDataSet(nullptr);
    mtable_->Close();
    mtable_->Open();
    for (int i = 0; i < strings.size(); ++i) {
        mtable_->Append();
        mtable_->FieldByName(QStringLiteral("NN")).SetValue(i + 1);
        mtable_->FieldByName(QStringLiteral("Alias")).SetValue(strings[i]);
        mtable_->Post();
    }
    mtable_->First();
    // Index 2 looks for NN 3; with -1 the cursor stays on the first row.
    if (index != -1)
        mtable_->Locate(QStringLiteral("NN"), index + 1, 0);
    SetDataSet(mtable_.get());
    SetRebuildColumns(true);
}

std::unique_ptr<TgridStrings> CreateStringsWindow(const QString& caption, const QStringList& strings,
                                                  bool selectAllowed, int index)
{
    auto window = std::make_unique<TgridStrings>();
    window->setWindowTitle(caption);
    window->SetBaseCaption(caption);
    TActionSet operations = window->GetOperations();
    operations.set(kOpSelect, selectAllowed);
    window->SetOperations(operations);
    window->SetStrings(strings, index);
    window->UpdateMenus();
    return window;
}

bool ChooseFromStringsDialog(const QString& caption, const QStringList& strings, bool selectAllowed, int& index)
{
    std::unique_ptr<TgridStrings> window = CreateStringsWindow(caption, strings, selectAllowed, index);
    const int result = window->Execute();
    if (result == 0)
        return false;
    // Back from the key to the position: result 1 gives index 0.
    index = result - 1;
    return true;
}
