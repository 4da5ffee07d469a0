#pragma once

#include "libmain/filter/fltfield.h"

#include <QVariant>

#include <memory>

class TCustomRef;
class TRefListClass;
class TLwMultiSelect;
class TMTable;

class TFltSelect;
// Replaces the book's choosing (select: a dialog is asked) and resolving of
// a typed text; true when code and name hold the value.
using TFltSelectEvent = std::function<bool(TFltSelect* sender, bool select, QVariant& code, QString& name)>;
// May rewrite the code and the display text after each change.
using TFltDispEvent = std::function<void(TFltSelect* sender, QVariant& code, QString& name)>;

// A field that restricts a code column to one or several records of a
// reference book, found by its registry number (SprNum). The book resolves
// typed text, opens its choice window and fills the selection table of a
// multiple choice. With DefSpr the user first chooses the book among
// several (for columns whose rows point into different books, told apart
// by the column FldSprNum).
//
// A record shows as "(shifr)name" when the book has a shifr column and
// ByName is off, else as its name.
class TFltSelect : public TFltField {
public:
    // A multiple choice restored from a saved state holds at most this many
    // records: more is refused as a damaged state.
    static constexpr int kMaxStateRecords = 100000;

    explicit TFltSelect(QObject* owner = nullptr);
    ~TFltSelect() override;
    QString ClassName() const override { return QStringLiteral("TFltSelect"); }

    // -1: no book chosen (with DefSpr); -2: the rows without a book.
    int SprNum() const { return sprNum_; }
    // Clears the chosen value; see the .cpp for the details.
    void SetSprNum(int number);
    // The book of the number in the session that serves it now; nullptr
    // while none does.
    TCustomRef* Ref() const;

    // The column that holds the book number of each row (with DefSpr).
    QString FldSprNum;
    // The column of the book's table that the code column refers to; empty:
    // the book's code column.
    QString RefFieldName;
    // Kept; the engine does not use it.
    QString RefFldSprNum;

    // The books the user may choose, lines "name;code". Throws EFltError
    // for a line without ";" or a code that is not an integer.
    const QStringList& DefSpr() const { return defSpr_; }
    void SetDefSpr(const QStringList& lines);

    bool MultiSelected() const { return multiSelected_; }
    // Creates or frees the selection table; the title follows.
    void SetMultiSelected(bool on);
    // The user types shifr patterns, matched against the code column itself.
    bool ByShifr = false;
    // Display and lookup by name only.
    bool ByName = false;
    QString LeftAsterisk = QStringLiteral("%");
    QString RightAsterisk = QStringLiteral("%");
    bool LeftAsteriskAdd = false;
    bool RightAsteriskAdd = true;
    // Chosen groups take in their members (by the book's path column).
    bool ByPath = false;
    // The user may switch ByPath (it is then kept in the state).
    bool UsrByPath = true;
    // Comparisons with the empty code treat NULL as empty.
    bool IsNull = true;
    // When not 0, only that many leading characters of each typed shifr count.
    int ShifrLength = 0;
    TFltSelectEvent OnSelect;
    TFltDispEvent OnDisplay;

    QVariant SelectedCode() const { return selectedCode_; }
    QString SelectedName() const { return selectedName_; }
    bool CodeIsOn() const { return codeIsOn_; }
    // The empty code of the book: '' for a text code, NULL for a GUID, else 0.
    QVariant EmptyCode() const;
    // The multiple choice; null unless MultiSelected. While SelectInto runs,
    // the table it was given.
    TLwMultiSelect* Selection() const { return borrowed_ ? borrowed_ : selection_.get(); }
    // MultiSelected with a selection table that is open.
    bool HasActiveSelection() const;
    // The book shows shifrs: it has a shifr column and ByName is off.
    bool ShowsShifr() const;
    // The shifr part of SelectedName (empty when the field uses no shifrs).
    QString GetDisplayText() const;

    // Shows the record of the code (a multiple choice gets that one record).
    void SetValue(const QVariant& code);
    // A code with its display text.
    void AddValue(const QVariant& code, const QString& text);
    // The record whose shifr is text.
    void SetValueByShifr(const QString& text);
    // Code and text from a selection dataset (the field properties window).
    void ApplySelection(TMTable& dataset);
    // Runs the chooser of the chooser button (Select with a dialog) on table
    // in place of the field's own selection table, so that the book adds the
    // records chosen there; the field's own table is back and unchanged
    // afterwards. The field's value follows Select; the caller makes it
    // agree with table (ApplySelection).
    void SelectInto(TLwMultiSelect& table);
    // Every value change ends here: stores code and text, switches the field
    // on (off for no value), runs OnDisplay and Changed.
    void SetSelected(const QVariant& code, const QString& text);

    // Chooses (dialog) or resolves text and applies the value.
    virtual void Select(bool dialog, const QString& text, bool quiet);
    // DoSelect with messages.
    virtual bool Lookup(bool dialog, QVariant& code, QString& text);
    // Resolves through the book; false without one.
    virtual bool DoSelect(bool dialog, QVariant& code, bool quiet, QString& text);

    void SetTitle(const QString& title) override;
    int RowCount() const override { return defSpr_.isEmpty() ? 0 : 1; }
    bool GetChecked(int row) const override;
    QString GetRowTitle(int row) const override;
    QString GetRowText(int row) const override;
    bool HasPickList(int row) const override;
    bool HasEditButton(int row) const override;
    void SetChecked(int row, bool on) override;
    void SetIsOn(bool on) override;
    void SetRowText(int row, const QString& text) override;
    QString GetCaptionText() override;
    void EditButtonClick(int row, const QPoint& screenPoint, const QString& text) override;
    QString GetCondition() override;
    bool SaveState(QStringList& lines) override;
    bool LoadState(const QStringList& lines, bool& partial) override;

private:
    // The shifr part of SelectedName for the patterns of ByShifr.
    QString ShifrPart() const;
    QString DisplayOf(const QString& shifr, const QString& name) const;
    // The selection table may be used: MultiSelected, a book, and the book
    // agrees to open it.
    bool SelectionUsable();
    void ClearValue();
    QString ValuePart();
    bool ByPathInForce() const;
    // Ref, and the first time a book answers, ByName taken from it where the
    // options say so.
    TCustomRef* BindRef();

    int sprNum_ = 0;
    // The books of the session where making the book failed (compared by
    // address only).
    mutable const TRefListClass* triedBooks_ = nullptr;
    mutable int triedSession_ = 0;
    bool byNameFromBook_ = false;
    QStringList defSpr_;
    QList<int> defSprNumbers_;
    int defSprIndex_ = 0;
    bool multiSelected_ = false;
    QVariant selectedCode_;
    QString selectedName_;
    bool codeIsOn_ = false;
    bool typing_ = false;
    bool loading_ = false;
    std::unique_ptr<TLwMultiSelect> selection_;
    TLwMultiSelect* borrowed_ = nullptr;
};
