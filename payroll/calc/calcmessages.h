#pragma once

#include <QString>
#include <QStringList>

// The list of calculation messages shown to the user. It holds a limited
// number of lines; Add refuses a line when it is full.
class TCalcMessageList {
public:
    static constexpr int kDefaultCapacity = 100000;

    explicit TCalcMessageList(int capacity = kDefaultCapacity) : capacity_(capacity) {}

    bool Add(const QString& text);
    void Clear() { items_.clear(); }
    const QStringList& Items() const { return items_; }
    int Count() const { return int(items_.size()); }

private:
    QStringList items_;
    int capacity_;
};

// What the running calculation tells every formula parser: where messages
// go (none: they are dropped), whose code is being evaluated, and whether
// built-in function calls are traced with their times.
struct TCalcMessageContext {
    TCalcMessageList* CalcMessages = nullptr;
    QString CurTabNum;
    QString CurNuCode;
    bool Trace = false;
};

// One per thread: calculation workers keep their messages apart.
TCalcMessageContext& CalcMessageContext();

// Sends this thread's calculation messages to a list while it lives; the
// context before is put back after.
class TCalcMessageScope {
public:
    TCalcMessageScope(TCalcMessageList* list, bool trace) : context_(CalcMessageContext()), saved_(context_)
    {
        context_ = TCalcMessageContext{list, QString(), QString(), trace};
    }
    ~TCalcMessageScope() { context_ = saved_; }
    TCalcMessageScope(const TCalcMessageScope&) = delete;
    TCalcMessageScope& operator=(const TCalcMessageScope&) = delete;

    TCalcMessageContext& Context() { return context_; }

private:
    TCalcMessageContext& context_;
    const TCalcMessageContext saved_;
};
