#pragma once

#include <QList>
#include <QString>

// A list of 32-bit integers; while Unique is on (from construction) Add
// refuses a value already present.
class TIntList {
public:
    bool Unique = true;

    int Count() const { return int(items_.size()); }
    // The new index, or -1 when Unique is on and Value is present already.
    int Add(int Value);
    // Linear; -1 when absent.
    int IndexOf(int Value) const;
    // Throws the list index error outside 0..Count-1.
    int GetItem(int Index) const;
    void Clear() { items_.clear(); }
    // The values joined by ",".
    QString GetCommaText() const;

private:
    QList<int> items_;
};
