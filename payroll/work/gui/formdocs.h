#pragma once

#include "libmain/forms/childformavto.h"

#include <functional>
#include <memory>

class QLabel;
class QPlainTextEdit;
class TDateEdit;
class TLwEditCustom;
class TLwQuery;

// "Приказ": the base of the cards of one order or input document: its
// header (number, dates and comment), who changed it last and the employees
// it touched. Input documents get their number when they are first saved,
// so the number is not typed there. A save stamps the row with the user and
// server time only when the clerk changed something (always for a new row).
class TFormCustomDocs : public TChildFormAvto {
    Q_OBJECT

public:
    explicit TFormCustomDocs(QWidget* parent = nullptr);
    ~TFormCustomDocs() override;

    TLwEditCustom* ERegNum() const { return eRegNum_; }
    QLabel* LRegNum() const { return lRegNum_; }
    QPlainTextEdit* MEmps() const { return mEmps_; }
    QLabel* LChange() const { return lChange_; }

    void SetRec(TTableRec* rec) override;
    QString GetBaseCaption() const override;
    void BindControls() override;
    void ApplyModeToControls() override;
    bool InsertRec(TTableRec* rec) override;
    void CancelRec(int state, TTableRec* rec) override;
    bool ApplyRec(int state, TTableRec* rec) override;

protected:
    int Kind() const;
    int DocId() const;
    // The rows below the header (the document's own controls) go here.
    QWidget* Header() const { return header_; }
    // Deletes the document after deleteTasks took its tasks, in one
    // transaction: both go or neither.
    bool DeleteWithTasks(TTableRec* rec, const std::function<void(TLwQuery& query)>& deleteTasks);

private:
    QWidget* header_;
    QLabel* lRegNum_;
    TLwEditCustom* eRegNum_;
    TDateEdit* eRegDate_;
    TDateEdit* eBegDate_;
    TDateEdit* eEndDate_;
    TLwEditCustom* eComm_;
    QLabel* lChange_;
    QPlainTextEdit* mEmps_;
    std::unique_ptr<TTableRec> received_;
};

// The plain card of an order.
class TFormDocs : public TFormCustomDocs {
    Q_OBJECT

public:
    explicit TFormDocs(QWidget* parent = nullptr);
};
