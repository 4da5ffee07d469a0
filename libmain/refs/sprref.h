#pragma once

#include "libmain/refs/refclass.h"

// A plain book kept in the shared table "reference" (alias Ref): its rows
// are those whose type is the book's registered name.
class TSprRef : public TRefClass {
public:
    explicit TSprRef(TRefListClass* list);
    TTableRec* CreateRec() override;
    void SetupColumns() override;
};

// A book with groups: rows marked "*" in flggrp are groups, and every row
// carries the full path of the group that holds it (root "\", a group B in
// \A\ holds the rows of path \A\B\). No parent column is stored.
class TGrpRefClass : public TRefClass {
public:
    explicit TGrpRefClass(TRefListClass* list);
    void SetupColumns() override;
    bool HasGroups() const override;
    QString GetRootPath() const override;
    void AfterInit() override;
    // The shifr is unique within one group level (among the groups only
    // when the book allows duplicates).
    bool ValueExists(TTableRec* rec) override;
    virtual bool IsGroupValue(const QString& text) const;
};

// Group paths. Join: an empty child gives the parent; otherwise the parent
// gets a closing separator, the child loses one leading separator and gets
// a closing one ("\A" + "B" = "\A\B\"; "" + "B" = "B\").
QString JoinGroupPath(const QString& sep, const QString& parent, const QString& child);
// One closing separator is dropped; the text up to the last separator is
// the parent, the rest the last code ("\A\B\" = "\A\" + "B"; "B" = "\" + "B").
void SplitGroupPath(const QString& path, const QString& sep, QString& parent, QString& last);
// The full path of a group row: its path joined with its shifr.
QString GroupFullPath(const TCustomRef& book, const QString& path, const QString& shifr);
// The rows of the book whose path starts with path (the whole subtree and
// the group row itself when it lies under path); 0 for a book without paths.
int CountInGroup(TCustomRef& book, const QString& path);
// The condition "column starts with path": a path holds backslashes and
// may hold the wildcards of LIKE, so the value is escaped and the escape
// character named.
QString GroupPathLikeCond(const QString& column, const QString& path);
