#pragma once

#include "libmain/forms/gridmtable.h"
#include "libmain/memtable/mtable.h"

#include <QStringList>

#include <memory>

// A list of strings to choose one from: an in-memory table of the fields
// NN (the position from 1, hidden; the key) and Alias (the string).
class TgridStrings : public TGridMTable {
    Q_OBJECT

public:
    explicit TgridStrings(QWidget* parent = nullptr);
    ~TgridStrings() override;

    TMTable* MTable() const { return mtable_.get(); }
    // Fills the table with the strings and stands on the string at index
    // (from 0; -1: the first one).
    void SetStrings(const QStringList& strings, int index);

private:
    std::unique_ptr<TMTable> mtable_;
};

// The window over the strings with the caption; the select operation is
// offered only when selectAllowed.
std::unique_ptr<TgridStrings> CreateStringsWindow(const QString& caption, const QStringList& strings,
                                                  bool selectAllowed, int index);
// Runs the window modally from the string at index; true when the user chose
// a string, whose position (from 0) index then takes. Otherwise false and
// index unchanged.
bool ChooseFromStringsDialog(const QString& caption, const QStringList& strings, bool selectAllowed, int& index);
