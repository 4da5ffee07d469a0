#pragma once

#include "libmain/comp/lwflddblookup.h"

#include <QStringList>

#include <functional>
#include <memory>

// How a typed filter text matches: from the left (the text starts the
// value), from the right (ends it), anywhere, or the whole value.
enum class TLwSqlLikeType { LwEFTLeft, LwEFTRight, LwEFTMiddle, LwEFTEqual };

// Lets a handler change a text (sender, text by reference).
using TLwGetStringEvent = std::function<void(QObject* sender, QString& text)>;

// A dataset lookup over a query of its own (DropDownDataSet is that query).
// The form writes the query's SQL, usually in OnBeforeOpenDataSet with
// FilterCondition applied to the searched column. A Filtered lookup resolves
// Enter by querying again with the typed text as the filter.
class TLwFldSqlLookupCustom : public TLwFldDBLookupCustom, public ILwFldSqlLookup {
    Q_OBJECT
public:
    explicit TLwFldSqlLookupCustom(QWidget* parent = nullptr);
    ~TLwFldSqlLookupCustom() override;

    TLwQuery* Query() const { return query_.get(); }

    bool Filtered() const { return filtered_; }
    // Switching it on closes the query.
    void SetFiltered(bool on);
    const QString& FilterText() const { return filterText_; }
    // A changed text (case ignored) or an empty one closes the query of a
    // filtered lookup, so that the next need queries again.
    void SetFilterText(const QString& text);
    TLwSqlLikeType FilterType = TLwSqlLikeType::LwEFTMiddle;

    QString ExternalWhere() const;
    void SetExternalWhere(const QString& where) { externalWhere_ = where; }
    TLwGetStringEvent OnExternalWhere;
    // ExternalWhere as set, then OnExternalWhere may change it.
    virtual void GetExternalWhere(QString& where);

    // The condition for FilterText and FilterType, without the column:
    // " = 'text'" for a whole value, else a case-insensitive pattern match
    // (see FilterConditionFor). Empty for an empty text (" = ''" for
    // LwEFTEqual).
    QString FilterCondition() const { return FilterConditionFor(filterText_, FilterType); }
    // The text is trimmed; LwEFTRight and LwEFTMiddle put "*" in front and
    // LwEFTLeft and LwEFTMiddle append one unless there is one already; a
    // text with "*" becomes the tail of a pattern match (SqlLikeTail) where
    // every "*" is a wildcard and typed "%", "_" and "!" match themselves;
    // any other text compares whole: " = 'text'".
    static QString FilterConditionFor(const QString& text, TLwSqlLikeType type);

    // SetFilterText with the typed text, then the dataset lookup's resolution.
    bool ResolveText() override;
    bool GetDropDownOnEnter() const override { return filtered_; }

    // ILwFldSqlLookup.
    void SetFilterFromLeft() override { FilterType = TLwSqlLikeType::LwEFTLeft; }
    void SetLookupDatabaseName(const QString& name) override;
    void SetOnBeforeOpenDataSet(std::function<void(QObject* sender)> handler) override;
    QVariant LookupKeyValue() const override { return KeyValue(); }

private:
    std::unique_ptr<TLwQuery> query_;
    bool filtered_ = false;
    QString filterText_;
    QString externalWhere_;
};

// The published SQL lookup. Leaving it resolves the typed text: an empty
// text clears the key; with LocateOnExit the first row whose text starts
// with the typed one is taken, and with MustExist a text without such a row
// is refused ("Значение "xyz" - не найдено"); otherwise the text itself
// becomes the key (refused with "Неправильно введено число!" when the key
// field is an integer field and the text is no number).
class TLwFldSqlLookup : public TLwFldSqlLookupCustom {
    Q_OBJECT
public:
    explicit TLwFldSqlLookup(QWidget* parent = nullptr) : TLwFldSqlLookupCustom(parent) {}

    bool LocateOnExit = true;
    bool MustExist = true;

    QStringList SQL() const;
    void SetSQL(const QStringList& lines);
    QString DatabaseName() const;
    void SetDatabaseName(const QString& name) { SetLookupDatabaseName(name); }

    // Only TLwFldSqlLookupEventer and its descendants: anything else throws
    // "Недопустимый класс <class>".
    void SetEventer(QObject* eventer) override;
    bool UpdateRecordIfChanged() override;

private:
    // The typed text as a key; refused when the key field is an integer
    // field and the text is no integer.
    QVariant TextAsKey(const QString& text);
};
