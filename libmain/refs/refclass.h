#pragma once

#include "libmain/refs/customref.h"

#include <functional>

class TFormDataSet;
class TRefClass;

// What the list window gets when a book asks it to choose: the book, the
// code to stand on, the typed texts (put into the find fields when the book
// has SingleMatch), the selection dataset (already set up) and its option,
// whether deleted rows are shown and whether the choose action is offered.
// On a choice the window writes the chosen row's code and texts back.
struct TRefSelectRequest {
    TRefClass& book;
    QVariant& code;
    QString& shifrText;
    QString& nameText;
    TLwMultiSelect* selection;
    int option;
    bool full;
    bool choose;
};

// Opens the book's list window (modal to choose, or a child window of the
// main form for plain browsing); true when the user chose a row.
using TRefSelectWindow = std::function<bool(TRefSelectRequest& request)>;
// The window layer installs the list window (InstallRefWindows); nullptr:
// none (Select answers false). Returns the previous one.
TRefSelectWindow SetRefSelectWindow(TRefSelectWindow window);

// The book class the system's reference books derive from: the default list
// and card windows and the choice of a row through the list window.
class TRefClass : public TCustomRef {
public:
    explicit TRefClass(TRefListClass* list);

    // Sets up the selection dataset and hands the request to the list
    // window; with SingleMatch the list's filter is neither saved nor read
    // automatically meanwhile.
    bool Select(QVariant& code, QString& shifrText, TLwMultiSelect* selection, int option, bool full, bool choose,
                QString& nameText) override;
    // Called with the list window right before it runs for Select.
    virtual void BeforeSelect(TFormDataSet* listForm) { Q_UNUSED(listForm); }
};
