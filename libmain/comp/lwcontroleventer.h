#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>

#include <functional>

class TFldRec;
class TLwEditCustom;
class TTableRec;

// Eventers: small behaviour objects attached to one field editor in place of
// a subclass of the editor. A reference book or a card gives an editor an
// eventer (TLwEditCustom::SetEventer), and the editor consults it at fixed
// moments, each gated by a switch of the eventer: typed characters
// (HookKeyPress), the value written into the record (HookUpdateRecord), the
// display label (HookDisplay). The switches decide, not Active: an eventer
// whose switch is on is consulted whether or not it was attached. Eventers
// are QObjects owned by their parent (usually the editor).

class TLwControlEventer : public QObject {
    Q_OBJECT
public:
    explicit TLwControlEventer(QObject* owner = nullptr);

    QObject* Control() const { return control_; }
    // Stores the control; when that control is destroyed, SetControl(nullptr)
    // follows.
    virtual void SetControl(QObject* control);
    bool Active() const { return active_; }
    // true: Activate; false: Deactivate; nothing when it is already so.
    void SetActive(bool on);
    // Attach when not active, then Refresh when that made it active.
    void Activate();
    // Detach when active.
    void Deactivate();

    virtual void Attach() { active_ = true; }
    virtual void Detach() { active_ = false; }
    virtual void Refresh() {}

private:
    QPointer<QObject> control_;
    QMetaObject::Connection destroyed_;
    bool active_ = false;
};

class TLwFldEditEventer : public TLwControlEventer {
    Q_OBJECT
public:
    explicit TLwFldEditEventer(QObject* owner = nullptr) : TLwControlEventer(owner) {}

    bool HookUpdateRecord = false;
    bool HookDisplay = false;
    bool HookKeyPress = false;

    // The editor wrote its value into the record (before its OnUpdateRecord).
    virtual void UpdateRecord(TLwEditCustom* editor, TTableRec* rec, const QString& fieldName, TFldRec* field);
    // Refreshes the editor's display label in place of the editor's own way.
    virtual void UpdateDisplayControl() {}
    // A typed character; a null character drops it.
    virtual void KeyPress(QChar& key);
};

// What a reference-book lookup is to its eventer; the reference lookups
// implement it, and a reference eventer serves nothing else.
class ILwFldRefLookup {
public:
    virtual ~ILwFldRefLookup() = default;
};

// The eventer of reference-book lookups.
class TLwFldRefEventer : public TLwFldEditEventer {
    Q_OBJECT
public:
    explicit TLwFldRefEventer(QObject* owner = nullptr) : TLwFldEditEventer(owner) {}

    // The lookup passes each part of its SQL ("SELECT", "FROM", "JOIN",
    // "WHERE", "GROUP", "HAVING", "ORDER") through Sql.
    bool HookSql = false;
    // The lookup joins GetExternalWhere to its condition with " AND ".
    bool HookExternalWhere = false;

    // Throws Exception "Недопустимый класс <class>" for a control that is not
    // a reference lookup; nullptr is allowed.
    void SetControl(QObject* control) override;
    virtual void Sql(const QString& part, QString& text);
    // The base empties the condition.
    virtual void GetExternalWhere(QString& where);
};

// What an SQL lookup offers its eventer beyond the drop-down editor: the
// SQL lookups implement it.
class ILwFldSqlLookup {
public:
    virtual ~ILwFldSqlLookup() = default;
    // Rows are matched by the start of their text.
    virtual void SetFilterFromLeft() = 0;
    virtual void SetLookupDatabaseName(const QString& name) = 0;
    // The handler run before the rows are opened; an empty one clears it.
    virtual void SetOnBeforeOpenDataSet(std::function<void(QObject* sender)> handler) = 0;
    // The key value of the row chosen (null when none).
    virtual QVariant LookupKeyValue() const = 0;
};

// The eventer of SQL lookups: while attached it takes over the lookup's
// events (before opening the rows, a shown value, the button) and shows the
// texts GetTexts gives for the key.
class TLwFldSqlLookupEventer : public TLwFldEditEventer {
    Q_OBJECT
public:
    explicit TLwFldSqlLookupEventer(QObject* owner = nullptr) : TLwFldEditEventer(owner) {}

    // True while ButtonClick runs.
    bool Busy() const { return busy_; }

    void Attach() override;
    void Detach() override;
    // Shows GetTexts of the lookup's key: the text in the editor, the display
    // text in its display label. An empty or null key is the code 0.
    void Refresh() override;

    virtual void GetTexts(int code, QString& text, QString& displayText);
    virtual void BeforeOpenDataSet() {}
    virtual void DisplayValue() { Refresh(); }
    virtual void ButtonClick() {}

private:
    TLwEditCustom* Editor() const;
    bool busy_ = false;
};
