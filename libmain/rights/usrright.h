#pragma once

#include "libmain/containers/intarray.h"

#include <QString>
#include <QStringList>
#include <QVariant>

#include <memory>
#include <vector>

class TLwQuery;
class TUsrRight;
class TUsrRights;

// The rights of one level of the tree. It owns its rights; its owner is the
// right that holds it, or nullptr for the root (TUsrRights).
class TUsrRightsList {
public:
    explicit TUsrRightsList(TUsrRight* owner = nullptr) : owner_(owner) {}
    virtual ~TUsrRightsList();
    TUsrRightsList(const TUsrRightsList&) = delete;
    TUsrRightsList& operator=(const TUsrRightsList&) = delete;

    TUsrRight* GetOwner() const { return owner_; }
    int Count() const { return int(items_.size()); }
    TUsrRight* GetItem(int index) const { return items_.at(size_t(index)).get(); }
    // The first right of the name, case ignored; nullptr when none.
    TUsrRight* FindByName(const QString& name) const;
    // Creates a right of class R as the new last item and returns it.
    template <class R = TUsrRight>
    R* AddRight()
    {
        auto right = std::make_unique<R>(this);
        R* r = right.get();
        items_.push_back(std::move(right));
        return r;
    }
    // Frees every right of this level (and all below).
    void Clear() { items_.clear(); }

private:
    TUsrRight* owner_;
    std::vector<std::unique_ptr<TUsrRight>> items_;
};

// One node of the rights tree: a group of rights or a right with its value.
// The base class is the free-text right (kind 0); the subclasses give the
// other kinds their value forms. A right lies in, and is owned by, the
// TUsrRightsList passed to its constructor (use TUsrRightsList::AddRight).
// The value list (VarLst) is set before the value, so that choice and set
// rights resolve the value against it.
class TUsrRight {
public:
    explicit TUsrRight(TUsrRightsList* collection);
    virtual ~TUsrRight();
    TUsrRight(const TUsrRight&) = delete;
    TUsrRight& operator=(const TUsrRight&) = delete;

    TUsrRightsList* Collection() const { return collection_; }
    // The right that holds this one; nullptr at the top level.
    TUsrRight* Parent() const { return collection_ ? collection_->GetOwner() : nullptr; }

    bool IsGrp = false;
    int Key = 0; // DefRights.rkey
    QString Name;
    // The definition's default, or the group's value where it overrode it.
    QString Default;

    int Kind() const { return kind_; }
    const QStringList& VarLst() const { return varLst_; }
    TUsrRightsList& Rights() { return rights_; }
    const TUsrRightsList& Rights() const { return rights_; }
    // The value text as stored (a boolean right does not keep it).
    const QString& ValueText() const { return value_; }

    virtual bool GetAsBoolean() const;
    virtual int GetAsInteger() const;
    virtual double GetAsFloat() const;
    virtual QString GetAsString() const;
    virtual QString GetQuotedValue() const;
    virtual QVariant GetAsVariant() const;
    // Whether the right holds the value text (the meaning depends on the kind).
    virtual bool IsValue(const QString& text) const;
    // The right read as a number: a level, an index or a flag.
    virtual int GetOrdValue() const;

    virtual void SetAsBoolean(bool value);
    virtual void SetAsInteger(int value);
    // Truncated toward zero, except for text rights.
    virtual void SetAsFloat(double value);
    virtual void SetAsString(const QString& text);
    // Sets the value text alone; no kind interprets it.
    void SetValueText(const QString& text) { value_ = text; }
    // Replaces the value list by a copy (a boolean right keeps "Нет", "Да").
    virtual void SetVarLst(const QStringList& list);
    // Includes or excludes one element of the value.
    virtual void SetElement(const QString& text, bool include);
    virtual void SetOrdValue(int value);
    // The value list from ";"-separated text, empty items kept. An empty text
    // takes the list of the parent right when that is of the same kind.
    void SetVarLstText(const QString& text);
    // Reads the current row of the rights query: name, flags, key, value list,
    // then the user's value (else the default), then the default.
    void LoadFromQuery(const TLwQuery& query);

    // The names of the enclosing rights from the top, joined by "\".
    QString GetParentPath() const;

protected:
    TUsrRight(TUsrRightsList* collection, int kind);
    // Called after every change of the value list.
    virtual void VarLstChanged() {}
    void ChangeVarLst(const QStringList& list);

    QStringList varLst_;
    QString value_;

private:
    TUsrRightsList* collection_;
    int kind_;
    TUsrRightsList rights_;
};

// Kind 1: a yes/no flag; the value list is always "Нет", "Да".
class TBooleanRight : public TUsrRight {
public:
    explicit TBooleanRight(TUsrRightsList* collection);

    bool Flag = false;

    bool GetAsBoolean() const override { return Flag; }
    int GetAsInteger() const override { return Flag ? 1 : 0; }
    QString GetAsString() const override;
    QString GetQuotedValue() const override;
    QVariant GetAsVariant() const override { return Flag; }
    bool IsValue(const QString& text) const override;
    int GetOrdValue() const override { return GetAsInteger(); }
    void SetAsBoolean(bool value) override { Flag = value; }
    // Any value other than 0 sets the flag.
    void SetAsInteger(int value) override { Flag = value != 0; }
    // True for "Да", "True" or "1", case ignored; the text is not kept.
    void SetAsString(const QString& text) override;
    void SetVarLst(const QStringList&) override {}
    void SetElement(const QString&, bool include) override { Flag = include; }
    void SetOrdValue(int value) override { Flag = value != 0; }

protected:
    void VarLstChanged() override;
};

// Kind 2: exactly one item of the value list; ItemIndex is its position.
class TRGroupRight : public TUsrRight {
public:
    explicit TRGroupRight(TUsrRightsList* collection);

    int ItemIndex = 0;

    QVariant GetAsVariant() const override { return ItemIndex; }
    bool IsValue(const QString& text) const override;
    int GetOrdValue() const override { return ItemIndex; }
    // Takes the text only when the list holds it (case ignored).
    void SetAsString(const QString& text) override;
    void SetElement(const QString& text, bool include) override;
    void SetOrdValue(int value) override;

protected:
    // ItemIndex follows the value text into the new list (0 when absent).
    void VarLstChanged() override;
};

// Kind 3: any subset of the value list. Items are the indexes of the
// included elements in the order of inclusion; the value text names them
// joined by ";".
class TSetOfRight : public TUsrRight {
public:
    explicit TSetOfRight(TUsrRightsList* collection);

    const TIntArray& Items() const { return items_; }

    // True when the set holds at least one element: an empty set grants
    // nothing, although its ordinal value is -1.
    bool GetAsBoolean() const override { return items_.Count() > 0; }
    bool IsValue(const QString& text) const override;
    // One element: its index; none: -1; several: their count.
    int GetOrdValue() const override;
    // Reads the ";"-separated names; unknown names and empty tokens are
    // dropped, a repeated name counts again, blanks are not trimmed.
    void SetAsString(const QString& text) override;
    void SetElement(const QString& text, bool include) override;
    void SetOrdValue(int value) override;

protected:
    void VarLstChanged() override { SetAsString(value_); }

private:
    TIntArray items_;
};

// Kind 4: text, also read as a number.
class TStringRight : public TUsrRight {
public:
    explicit TStringRight(TUsrRightsList* collection);

    bool GetAsBoolean() const override { return GetAsInteger() != 0; }
    // The value text as a number, 0 when it is none.
    int GetAsInteger() const override;
    double GetAsFloat() const override;
    // The text occurs in the value text, case ignored.
    bool IsValue(const QString& text) const override;
    int GetOrdValue() const override { return 0; }
    void SetAsBoolean(bool value) override;
    void SetAsInteger(int value) override;
    void SetAsFloat(double value) override;
    // Appends the text, or deletes its first occurrence (case ignored).
    void SetElement(const QString& text, bool include) override;

protected:
    TStringRight(TUsrRightsList* collection, int kind);
};

// Kind 5: text chosen from the value list; otherwise a text right.
class TListRight : public TStringRight {
public:
    explicit TListRight(TUsrRightsList* collection);
};

// Creates the right of the kind (0..5) as the new last item of the list;
// nullptr (nothing created) for any other kind.
TUsrRight* AddRightOfKind(TUsrRightsList& list, int kind);

// The tree at the root of the list that holds a right; nullptr when the list
// is not in a tree.
TUsrRights* RightsRoot(const TUsrRightsList* collection);
