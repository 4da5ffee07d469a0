#pragma once

#include "libmain/forms/childformavto.h"
#include "libmain/refs/refusage.h"

#include <QList>
#include <QStringList>
#include <QVariant>

class QLabel;
class QTableWidget;
class QTableWidgetItem;
class TCustomRef;

// "Объединение": the fields of a receiver row beside the same fields of its
// duplicates, one row per offered field. Each row has one check, the
// receiver's to begin with; the user moves it to the duplicate whose value
// the receiver is to take. OK ("Объединить") asks, then writes the chosen
// values into the receiver in one transaction; with WriteOnSave off it only
// keeps them (MergeChoices) for a caller that writes them in its own
// transaction. Which fields are offered is the book's own choice
// (GetMergeFields); the base offers none.
class TFormMergeRef : public TChildFormAvto {
    Q_OBJECT

public:
    explicit TFormMergeRef(QWidget* parent = nullptr);

    QLabel* SelCode() const { return selCode_; }
    QTableWidget* Grid() const { return grid_; }

    void SetRef(TCustomRef* book);
    // Shows the receiver and the duplicates (in that order in the bands) and
    // reads their values of the offered fields.
    void Execute(const QVariant& receiver, const QList<QVariant>& duplicates);
    // The band chosen in each row: 0 the receiver, i the duplicate i.
    QList<int> Choices() const;
    // The fields the receiver takes from a duplicate, as OK left them.
    const QList<TMergeChoice>& MergeChoices() const { return merge_; }
    bool WriteOnSave = true;

    bool CanSave() override;

protected:
    // Lines "<column>=<caption>" of the fields offered for the merge.
    virtual void GetMergeFields(QStringList& fields) { fields.clear(); }

private:
    void Choose(QTableWidgetItem* item);
    void ShowChoice(int row);

    TCustomRef* book_ = nullptr;
    QVariant receiver_;
    QList<QVariant> duplicates_;
    QList<TMergeChoice> merge_;
    QStringList fieldNames_;
    bool showing_ = false;
    QLabel* selCode_;
    QTableWidget* grid_;
};
