#pragma once

#include "libmain/forms/childformavto.h"

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class TLwQuery;

// "Документ проводки": the number, date, sum and comment of a posting's
// source document, for viewing.
class TFormPrvDoc : public TChildFormAvto {
    Q_OBJECT

public:
    explicit TFormPrvDoc(QWidget* parent = nullptr);

    QLineEdit* ENumDoc() const { return eNumDoc_; }
    QLineEdit* EDateDoc() const { return eDateDoc_; }
    QLineEdit* ESumDoc() const { return eSumDoc_; }
    QPlainTextEdit* EComm() const { return eComm_; }
    QLabel* LId() const { return lId_; }

    // The columns of the document's row that the query has.
    void ShowRow(const TLwQuery& query);

private:
    QLineEdit* eNumDoc_;
    QLineEdit* eDateDoc_;
    QLineEdit* eSumDoc_;
    QPlainTextEdit* eComm_;
    QLabel* lId_;
};

// The document of a posting: "Без документа" for a posting without one,
// "Документ не реализован в системе" for a kind the program cannot show (or
// whose table this database lacks), "Документ не найден" when it is gone,
// else the window.
void ShowPostingDoc(int key, const QString& tableId);
