#pragma once

#include <QList>

#include <functional>

class TFldRec;
class TRecLink;
class TTableRec;

// Stands between one table record and the record links of bound editors:
// every field change of the record reaches each link, then OnRecordChanged.
// It owns neither the record nor the links; when destroyed it detaches from
// the record and releases every link.
class TRecSource {
public:
    TRecSource() = default;
    ~TRecSource();
    TRecSource(const TRecSource&) = delete;
    TRecSource& operator=(const TRecSource&) = delete;

    TTableRec* TableRec() const { return rec_; }
    // Detaches from the old record and attaches to the new one; the links
    // hear that the record changed.
    void SetTableRec(TTableRec* rec);
    void AddLink(TRecLink* link);
    void RemoveLink(TRecLink* link);
    const QList<TRecLink*>& Links() const { return links_; }
    // Tells every link that the whole record changed.
    void NotifyLinks();
    // Every link hears of the field, then OnRecordChanged fires.
    void FieldChanged(TFldRec* field);

    std::function<void(TRecSource* sender, TFldRec* field)> OnRecordChanged;

private:
    friend class TTableRec;
    friend class TRecLink;
    TTableRec* rec_ = nullptr;
    QList<TRecLink*> links_;
};
