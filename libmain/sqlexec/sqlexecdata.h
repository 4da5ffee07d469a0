#pragma once

#include <QList>
#include <QString>

// One query of the console's query list: the texts of the query and result
// editors when the query was left, and its alias. Id is unique in the list
// and ties the query to its line in the console's query combo.
struct TSqlExecItem {
    int Id = 0;
    int Number = 0; // one more than the largest number when made
    QString SqlText;
    QString ResultText;
    QString Alias;
};

// The console's query list, one for the program, emptied when a console
// window goes. CurrentId names the query whose texts the editors hold.
class TSqlExecData {
public:
    int CurrentId = 0;

    // A new query numbered one more than the largest number in the list.
    TSqlExecItem& Add();
    int Count() const { return static_cast<int>(items_.size()); }
    TSqlExecItem& Item(int index) { return items_[index]; }
    // The query with the id; nullptr when none.
    TSqlExecItem* FindById(int id);
    // Its position in the list, -1 when none.
    int IndexOfId(int id) const;
    void Remove(int id);
    void Clear();

private:
    QList<TSqlExecItem> items_;
    int nextId_ = 1;
};

TSqlExecData& SqlExecData();
