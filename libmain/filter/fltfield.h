#pragma once

#include "platform/datetime.h"
#include "platform/exception.h"

#include <QObject>
#include <QPoint>
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

class TDBFlt;
class TFltField;

// Errors of the filter engine and its field kinds.
class EFltError : public Exception {
public:
    explicit EFltError(QString message) : Exception(std::move(message)) {}
};

// How a field's OnSqlValue handler changes the field's condition.
enum TReplaceSql { rsNone, rsReplace, rsAppend };

// Kind codes of the field kinds (TFltField::Kind), the ones FindFieldOfKind
// asks for.
enum TFltKind : int {
    fkNone = 0,
    fkString = 2,
    fkReal = 3,
    fkInteger = 4,
    fkBoolean = 5,
    fkDate = 6,
    fkBits = 7,
    fkGroup = 8,
    fkSelect = 9,
    fkSelectValue = 12,
    fkTime = 13,
    fkExist = 16,
    fkLast = 17,
    fkDateList = 18,
};

using TOnSqlValue =
    std::function<void(TFltField* field, const QString& fieldName, QString& value, TReplaceSql& replace)>;
using TOnSQL = std::function<void(TFltField* sender, QString& sql)>;
using TFltNotify = std::function<void(TFltField* sender)>;

// One filter field: a column (or expression) of the query, the value the
// user chose, whether it is on and whether it is inverted. It renders itself
// as an SQL condition, as a caption and as state lines.
//
// The grid shows a field as row 0 (the field itself) and, when expanded, the
// detail rows 1..RowCount(); every row operation takes that row number.
//
// Ownership: a top-level field belongs to its filter, a sub-field to its
// group; destroying either destroys the field, and destroying a field takes
// it out of its filter or group and destroys its sub-fields. The field's
// QObject name is its component name, used in the state lines.
class TFltField : public QObject {
public:
    // owner names the field (a unique component name among the owner's
    // children) and keeps it until the owner goes; it does not attach the
    // field to a filter (SetFilter, AddFltField do that).
    explicit TFltField(QObject* owner = nullptr);
    ~TFltField() override;
    TFltField(const TFltField&) = delete;
    TFltField& operator=(const TFltField&) = delete;

    // The class name written into the state lines ("TFltString").
    virtual QString ClassName() const { return QStringLiteral("TFltField"); }
    int Kind() const { return kind_; }

    QString Name() const { return objectName(); }
    void SetName(const QString& name) { setObjectName(name); }

    // The condition goes into the WHERE text (off: the field only shows and
    // keeps a value).
    bool ToSQL = true;
    // Always applied, whether the field is on or not (GetFixSQL).
    QString FixSQL;
    bool UsrReadOnly = false;
    // The field's state may be restored from saved lines.
    bool CanRestored = true;
    // The condition of the reference book offered for choosing a value.
    QString SelectWhere;
    QString EditMask;
    // Only digits and "-" may be typed.
    bool IsNumeric = false;
    // The drop-down button shows even with an empty choice list.
    bool ButtonAlways = false;
    // Inverted is restored and may be set by the user.
    bool CanInvert = true;
    TOnSqlValue OnSqlValue;
    TOnSQL OnFixSQL;
    TFltNotify OnEditChange;
    TFltNotify OnBeforeDropDown;
    // Set by the grid's row list; cleared when the field leaves its filter.
    TFltNotify ChangeHook;

    QString Title() const { return title_; }
    virtual void SetTitle(const QString& title);
    QString FieldName() const { return fieldName_; }
    virtual void SetFieldName(const QString& name);
    // The effective prefix: the group's RelTab inside a group, else Prefix.
    virtual QString GetPrefix() const;
    QString Prefix() const { return prefix_; }
    // Ignored inside a group.
    virtual void SetPrefix(const QString& prefix);
    // Prefix and field name joined by "." (only one when the other is empty).
    QString GetQualifiedName() const;

    bool UsrEdit() const { return usrEdit_; }
    virtual void SetUsrEdit(bool value);
    bool UsrVisible() const { return usrVisible_; }
    // Stores the flag and notifies the filter's change listener.
    void SetNotifyFlag(bool usrVisible);
    bool Visible() const { return visible_; }
    void SetVisible(bool value) { visible_ = value; }
    bool CanZoom() const { return canZoom_; }
    bool Zoomed() const { return canZoom_ && zoomed_; }
    void SetZoomed(bool value) { zoomed_ = value; }
    const QStringList& ChoiceList() const { return choiceList_; }
    // Replaces the list by a copy (an empty list empties it).
    virtual void SetChoiceList(const QStringList& list);
    int AuxValue() const { return auxValue_; }
    // Stored for the host; the engine never reads it.
    void SetAuxValue(quint16 value);

    virtual void Changed();
    virtual int RowCount() const { return 0; }
    virtual bool GetChecked(int row) const;
    virtual QString GetRowTitle(int row) const;
    virtual QString GetRowText(int row) const;
    virtual bool GetRowInverted(int row) const;
    virtual void SetChecked(int row, bool on);
    virtual void SetRowInverted(int row, bool on);
    virtual void SetRowText(int row, const QString& text);
    virtual bool HasPickList(int row) const;
    virtual bool HasEditButton(int row) const;
    // The kind's own condition, without inversion; empty: no restriction.
    virtual QString GetCondition();
    virtual bool IsOn() const;
    virtual void SetIsOn(bool on);
    virtual void SetInverted(bool on);
    virtual bool GetInverted() const { return inverted_; }
    virtual QString GetCaptionText();
    virtual QString GetSelectWhere() const { return SelectWhere; }
    virtual QString GetFixSQL() const { return FixSQL; }
    virtual bool IsValidChar(int row, QChar ch) const;
    // The grid hands every typed character here first.
    virtual void KeyPress(QChar& key) { Q_UNUSED(key); }
    virtual void EditButtonClick(int row, const QPoint& screenPoint, const QString& text);
    virtual void BeforeDropDown(int row);
    // CanRestored here and, inside groups, on some enclosing group.
    virtual bool CanRestore() const;
    // The field's Key=Value lines (the list is cleared first); false when the
    // kind cannot save.
    virtual bool SaveState(QStringList& lines);
    // Reads the keys the kind knows; a missing key sets partial and leaves
    // its property. Throws EFltError for a value that does not convert.
    virtual bool LoadState(const QStringList& lines, bool& partial);
    // GetFixSQL, which OnFixSQL may rewrite.
    virtual QString GetAllFixSQL();

    // The full condition: OnSqlValue, the kind's condition, inversion.
    QString GetSql();
    // GetCaptionText, which the filter's OnFieldSqlCaption may rewrite.
    QString GetSqlCaption();
    // The caption report headings show; a date range gives its period.
    virtual QString GetPeriodCaption() { return GetSqlCaption(); }

    int SubCount() const { return static_cast<int>(subs_.size()); }
    TFltField* SubFields(int index) const { return subs_.at(static_cast<size_t>(index)); }
    TFltField* ParentField() const { return parent_; }
    TDBFlt* Filter() const { return filter_; }
    // The filter of the field or of its nearest enclosing group with one.
    TDBFlt* OwnerFilter() const;
    // Position in the group or filter; -1 when in neither.
    int Index() const;
    void SetIndex(int position);
    // Leaves the old filter's list (and its group) and joins the new one's
    // top-level fields; nullptr leaves the filter.
    void SetFilter(TDBFlt* filter);
    // Leaves the filter's top-level list and the old group and becomes the
    // last sub-field of the group, taking the group's filter.
    void SetParentField(TFltField* group);
    bool HasDescendant(const TFltField* field) const;
    // Checks the row when changed is true and the row is not checked yet:
    // entering a value switches its row on.
    void CheckRowIfChanged(bool changed, int row);
    [[noreturn]] static void RaiseError(const QString& message);

protected:
    // Raises the filter's OnSetIsOn.
    void NotifySetIsOn(bool on);
    // Asks the filter's display link to repaint.
    void Repaint();
    // The field takes no part in the filter's lists any more.
    void Detach();

    int kind_ = fkNone;
    bool isOn_ = false;
    bool inverted_ = false;
    bool canZoom_ = false;
    bool zoomed_ = false;
    bool visible_ = true;
    bool hasEditButton_ = false;
    std::vector<TFltField*> subs_;

private:
    friend class TDBFlt;

    TDBFlt* filter_ = nullptr;
    TFltField* parent_ = nullptr;
    QString title_;
    QString fieldName_;
    QString prefix_;
    bool usrEdit_ = true;
    bool usrVisible_ = true;
    QStringList choiceList_;
    int auxValue_ = 0;
};

// State-line helpers shared by the kinds.
//
// Looks key up among Name=Value lines (case-insensitively); false when the
// lines or the key are empty or the key is absent.
bool FindStateValue(const QStringList& lines, const QString& key, QString& value);
// A number written with "." as decimal separator and " " between thousands.
// Throws EFltError naming the text when it does not convert.
double StateStrToFloat(const QString& text);
// An integer of the state lines; throws EFltError naming the text when it
// does not convert.
int StateStrToInt(const QString& text);
// A day written as "DD.MM.YYYY"; a blank text is the zero date. Throws
// EFltError naming the text when it is not such a day.
TDateTime StateStrToDate(const QString& text);
// A time of day written as "HH:MM:SS"; a blank text is midnight (0). Throws
// EFltError naming the text when it is not such a time.
TDateTime StateStrToTime(const QString& text);
// Hours, minutes and seconds as two digits each joined by ":"; empty for 0.
QString StateTimeToStr(TDateTime value);
// A real with "." as decimal separator and as many digits as it takes to
// read back exactly the same value.
QString StateFloatToStr(double value);
// "0"/"1".
QString StateBool(bool value);
