#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

class TDBFlt;
class TFltField;

// How the filter grid expands group lines.
enum TFltExpand { fexAll, fexNone, fexGrid };

using TFltOnSqlValue = std::function<void(TDBFlt* sender, QString& value)>;
using TOnSQLCaption = std::function<void(QObject* sender, QString& caption)>;
using TFltOnUsrHint = std::function<void(TDBFlt* sender, TFltField* field, QString& value)>;
using TOnCheckField = std::function<void(TDBFlt* sender, TFltField* field, bool& checked, QString& message)>;
using TOnSetIsOn = std::function<void(TDBFlt* sender, TFltField* field, bool checked)>;
using TFltChangeListener = std::function<void(TDBFlt* sender)>;

// A filter: an ordered tree of filter fields that together give the WHERE
// text of a list window's query (without the word WHERE; the host adds it),
// a caption for reports, and the state lines kept in the filter files.
//
// Owns its top-level fields; sub-fields belong to their group.
class TDBFlt : public QObject {
public:
    // owner: the component that holds the filter (a form or window), or none.
    // When it is a window, changing Ident is refused while it is visible and
    // the filter is configured.
    explicit TDBFlt(QObject* owner = nullptr);
    ~TDBFlt() override;
    TDBFlt(const TDBFlt&) = delete;
    TDBFlt& operator=(const TDBFlt&) = delete;

    // Apply the saved configuration when the filter is set up; accepted
    // only while CanSave is on.
    bool AutoRead() const { return autoRead_; }
    void SetAutoRead(bool value);
    // Configurations may be saved; switching it off remembers the current
    // configuration for the next filter of the key and switches AutoRead off.
    bool CanSave() const { return canSave_; }
    void SetCanSave(bool value);
    TFltExpand AllExpand = fexAll;
    QString Title;
    bool ShowHint = false;
    // Taken from the common options at creation.
    bool AutoSaveDefault = false;
    // Kept for the filter files: the saved configuration in force (-1 none).
    bool Configured = false;
    int CurrentConfig = -1;
    // The section key under which the filter was set up (LoadFltConfig); it
    // stays known while the owner window is being destroyed.
    QString IniKey;

    TFltOnSqlValue OnSqlValue;
    TOnSQLCaption OnFieldSqlCaption;
    TOnSQLCaption OnSqlCaption;
    TFltOnUsrHint OnUsrHint;
    TOnCheckField OnCheckField;
    TOnSetIsOn OnSetIsOn;
    std::function<void(TDBFlt* sender)> OnSaveLastConfig;
    // Set by the filter grid: fields were added, removed or reordered, a
    // field's UsrEdit or UsrVisible changed, the filter was loaded.
    TFltChangeListener ChangeListener;
    // Set by the filter grid: a field's title, prefix or field name changed.
    std::function<void()> RepaintLink;

    QString Ident() const { return ident_; }
    // Refused with a message while the filter is configured and its owner
    // window is visible; otherwise also resets Configured, CurrentConfig and
    // IniKey.
    virtual void SetIdent(const QString& ident);
    // Renames the fields that carry the old name at their start.
    void SetName(const QString& name);
    QString Name() const { return objectName(); }
    // Notifies the change listener once a host has set the filter up.
    void Loaded();

    int Count() const { return static_cast<int>(fields_.size()); }
    TFltField* Fields(int index) const { return fields_.at(static_cast<size_t>(index)); }
    // Some top-level field is on.
    bool IsActive() const;

    // The WHERE text: the conditions of the fields that are on and go to
    // SQL, joined by AND and wrapped in parentheses; then the host's own
    // condition (OnSqlValue); then the fixed conditions of all fields, on or
    // not. Empty when nothing restricts the rows. Raises OnSaveLastConfig.
    QString GetSql();
    // "Title: caption" of the fields that are on, joined by ";".
    QString GetCaption();
    QString GetCaptionWithSeparator(const QString& separator);
    // Switches the fields off, depth first; fields the user may not edit
    // are skipped (with their sub-fields) unless includeFixed, and read-only
    // fields keep their state.
    void SetAllOn(bool includeFixed);

    // "prefix.name", or a name alone for an empty prefix.
    TFltField* FindQualified(const QString& qualifiedName);
    TFltField* FindField(const QString& prefix, const QString& name);
    // kind 0 matches any kind.
    TFltField* FindFieldOfKind(const QString& prefix, const QString& name, int kind);
    TFltField* FindFieldByName(const QString& componentName, const QString& className) const;

    int HiddenCount() const;
    void UnhideAll();

    virtual void DoSetIsOn(TFltField* field, bool on);
    virtual QString GetFieldHint(TFltField* field);
    // Lines "<field name>.<class name>.<Key>=<Value>" of every field, a
    // group's lines before its sub-fields'. False when a field cannot save.
    virtual bool SaveState(QStringList& lines);
    // Restores the fields from such lines. A field without lines keeps its
    // state; the titles of fields that failed or were restored only in part
    // are added to the lists (either may be null). A value that does not
    // convert stops the load: false. Nothing is thrown.
    virtual bool LoadState(const QStringList& lines, QStringList* failedTitles, const QString& version,
                           QStringList* partialTitles);

    // For the fields: list changes and repaints.
    void NotifyChange();
    void NotifyRepaint();

private:
    friend class TFltField;

    void AddField(TFltField* field);
    void RemoveField(TFltField* field);
    TFltField* FindDepthFirst(const std::function<bool(TFltField*)>& match) const;

    std::vector<TFltField*> fields_;
    bool autoRead_ = true;
    bool canSave_ = true;
    QString ident_;
    QString cachePrefix_;
    QString cacheName_;
    TFltField* cacheField_ = nullptr;
};
