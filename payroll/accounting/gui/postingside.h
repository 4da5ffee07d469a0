#pragma once

#include <QString>

class QFormLayout;
class QGroupBox;
class QLabel;
class QObject;
class QWidget;
class TFldComboBox;
class TLwEditCustom;
class TLwFldRefLookup;

// An editor of the record's field in a form row, named name; maxLength 0
// leaves the field's own.
TLwEditCustom* AddFieldEdit(QFormLayout* form, QWidget* parent, const QString& caption, const char* name,
                            const char* field, int maxLength = 0);
// A numeric drop-down list of the record's field in a form row.
TFldComboBox* AddFieldCombo(QFormLayout* form, QWidget* parent, const QString& caption, const char* name,
                            const char* field);

// One side of a posting or of a template line: the group "Дебет" (GDeb) or
// "Кредит" (GCre) with the line of the full account (LDebFull), the account
// (EDeb, required, its keys seen first by keyFilter), the КБК (EDebCBC)
// and the КОСГУ (EDebCOSGU); a posting's side also shows the account's
// name under it (LDebName) and its branch (EDebReg), and its КОСГУ is a
// look-up into the КОСГУ book (CosguBook, the same editor as Cosgu).
struct TPostingSide {
    QGroupBox* Box = nullptr;
    QLabel* Full = nullptr;
    QLabel* Name = nullptr;
    TLwEditCustom* Acc = nullptr;
    TLwEditCustom* Cbc = nullptr;
    TLwEditCustom* Cosgu = nullptr;
    TLwFldRefLookup* CosguBook = nullptr;
    TFldComboBox* Reg = nullptr;
};
TPostingSide AddPostingSide(QWidget* parent, QObject* keyFilter, bool debit, bool posting);
