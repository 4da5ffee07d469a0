#pragma once

class QWidget;
class TLwEditCustom;

// The editor of a record field that holds a code of a numbered book: the
// book's look-up where the workstation has the book, else an editor in
// which the code itself is typed.
TLwEditCustom* NewBookField(QWidget* parent, const char* name, const char* field, int book);
