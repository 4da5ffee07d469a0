#pragma once

class QGridLayout;
class QString;
class QWidget;
class TLwFldRefLookup;

// A book look-up on a dialog's grid row (caption, editor, the chosen
// entry's name beside it); row moves on.
TLwFldRefLookup* AddBookLookup(QWidget& dialog, QGridLayout& grid, int& row, const char* name, const QString& caption,
                               const char* field, int book, bool required);
