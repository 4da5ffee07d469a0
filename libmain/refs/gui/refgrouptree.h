#pragma once

#include <QString>
#include <QVariant>
#include <QWidget>

#include <functional>

class TCustomRef;
class TGridSpr;

// The group tree a reference-book list shows beside its grid: the list
// tells it the book, itself and the group to select, and asks it to build
// itself again after the groups may have changed. Rows dragged from the
// list are dropped on it.
class TRefGroupTree : public QWidget {
    Q_OBJECT

public:
    using QWidget::QWidget;

    virtual void SetOwnerList(TGridSpr* list) { ownerList_ = list; }
    TGridSpr* OwnerList() const { return ownerList_; }
    virtual void SetBook(TCustomRef* book) { book_ = book; }
    TCustomRef* Book() const { return book_; }
    virtual void SetSelectedGroup(const QVariant& code) { selected_ = code; }
    QVariant SelectedGroup() const { return selected_; }
    // Reads the groups again, keeping the selected one.
    virtual void Rebuild() {}

private:
    TGridSpr* ownerList_ = nullptr;
    TCustomRef* book_ = nullptr;
    QVariant selected_;
};

// The tree windows that books name (TreeFormClass), made with their owner.
using TRefTreeMaker = std::function<TRefGroupTree*(QWidget* owner)>;
void RegisterRefTreeClass(const QString& name, const TRefTreeMaker& maker);
// "TGridTreePath" and "TGridTreeGrp" are always known; empty for a name that
// is not known (case ignored).
TRefTreeMaker RefTreeClass(const QString& name);

// The type of the data of rows dragged from a reference-book list: their
// keys, one per line.
QString RefRowsMimeType();
