#pragma once

#include <QString>
#include <QStringList>

#include <functional>

class QWidget;
class TCustomRef;
class TFormDataSet;
class TFormRef;
class TTableRec;
struct TRefSelectRequest;

// The window classes that books name (ListFormClass, CardFormClass): a
// maker of a new window with the given owner (nullptr: the application); an
// empty maker takes the name's registration back.
// "TGridSpr" and "TFormRef" are always known; the units of other books
// register theirs at program start.
using TRefListMaker = std::function<TFormDataSet*(QWidget* owner)>;
using TRefCardMaker = std::function<TFormRef*(QWidget* owner)>;
void RegisterRefListClass(const QString& name, const TRefListMaker& maker);
void RegisterRefCardClass(const QString& name, const TRefCardMaker& maker);
// Empty for a name that is not known (case ignored).
TRefListMaker RefListClass(const QString& name);
TRefCardMaker RefCardClass(const QString& name);
// The names registered with a maker (in lower case), sorted; the two always
// known are not among them.
QStringList RefListClassNames();
QStringList RefCardClassNames();

// Makes the books choose through their list windows (TRefClass::Select).
void InstallRefWindows();

// The choice through the book's list window: a new modal window to choose
// (or when the book is not opened inside a main window), else the book's
// child window of the main window, found or made through the window list.
// True when the user chose a row: the code, shifr and name are then the
// chosen row's.
bool SelectInListWindow(TRefSelectRequest& request);

// Opens the book's card modally in the mode (lowered by the user's access)
// on rec, or on a new record holding the book's current values; true when
// the card closed with OK (the book's record then holds the new values).
// Any failure, a refused card included, answers false without a message.
bool EditRefCard(TCustomRef& book, int mode, TTableRec* rec);
