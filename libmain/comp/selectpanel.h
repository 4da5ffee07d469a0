#pragma once

#include "libmain/comp/customreflook.h"
#include "libmain/records/reclink.h"
#include "platform/exception.h"

#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QList>
#include <QPointer>
#include <QStringList>

#include <functional>
#include <memory>

class TCustomRef;
class TRecSource;
class TSelectPanel;
class TTableRec;

// A line of a book list that cannot be read.
class ESelectTypeException : public Exception {
public:
    using Exception::Exception;
};

// Replaces the built-in lookup: true accepts the code, shifr and name it
// leaves.
using TRefSelectEvent = std::function<bool(TSelectPanel* sender, bool select, short sprNum, const QString& sprName,
                                           int& code, QString& shifr, QString& name)>;
// The chosen book changed (nullptr: none).
using TRefChangeEvent = std::function<void(TSelectPanel* sender, TCustomRef* book)>;
// The book's record after a successful lookup.
using TRefChkEvent = std::function<void(TTableRec& rec)>;

// The drop-down list of books a panel chooses from. Each line of SprDefs
// reads "название;шифр;код": what the list shows, the book's registered name
// and its number.
class TSelectType : public QComboBox {
    Q_OBJECT
public:
    explicit TSelectType(QWidget* parent = nullptr);

    const QStringList& SprDefs() const { return defs_; }
    // Parses every line first: a bad line throws and changes nothing.
    void SetSprDefs(const QStringList& lines);
    int LineCount() const { return int(numbers_.size()); }
    int LineNumber(int line) const { return numbers_.value(line, -1); }
    QString LineName(int line) const { return names_.value(line); }
    // The first line with the number, or with the registered name (case
    // ignored); -1 when none.
    int LineOfNumber(int number) const;
    int LineOfName(const QString& name) const;

private:
    QStringList defs_;
    QList<int> numbers_;
    QStringList names_;
};

// The entry editor of a panel: it does not check itself while the user
// moves to the panel's book list, and refuses to choose while the list
// stands on "Все".
class TCustomLook : public TCustomRefLook {
    Q_OBJECT
public:
    explicit TCustomLook(TSelectPanel* panel);
    bool NeedValidate() override;
    using TCustomRefLook::DoCheck;
    bool DoCheck(bool select) override;

private:
    TSelectPanel* panel_;
};

// The label with the entry's name.
class TSelLabel : public QLabel {
    Q_OBJECT
public:
    explicit TSelLabel(QWidget* parent = nullptr);
};

// Chooses one entry of a reference book when the book itself may vary: the
// list of books (when WithType), the editor of the entry's shifr, the label
// with its name (when WithLabel). Bound to a record through five fields: the
// book's registered name and number, the entry's shifr, name and code; the
// panel writes the chosen values into them and follows the record when it
// changes.
class TSelectPanel : public QFrame {
    Q_OBJECT
public:
    explicit TSelectPanel(QWidget* parent = nullptr);
    ~TSelectPanel() override;

    bool AutoShow = false;
    TRefSelectEvent OnSelect;
    TRefChangeEvent OnChangeRef;
    std::function<void(TSelectPanel* sender)> OnSelectValues;
    TRefChkEvent OnRefChkProc;

    int DefaultSprNum() const { return defaultNum_; }
    // Selects the line of the number in the list; the record is not written.
    void SetDefaultSprNum(int number);
    QString DefaultSprName() const { return defaultName_; }
    void SetDefaultSprName(const QString& name);
    bool WithType() const { return list_ != nullptr; }
    void SetWithType(bool on);
    bool WithLabel() const { return label_ != nullptr; }
    void SetWithLabel(bool on);
    bool Required() const { return look_->Required; }
    void SetRequired(bool on) { look_->Required = on; }
    bool Filtered() const { return look_->Filtered; }
    void SetFiltered(bool on) { look_->Filtered = on; }

    // The record fields, in the link's order: registered name, number,
    // shifr, name, code.
    void SetFields(const QString& sprShf, const QString& sprNum, const QString& shifr, const QString& name,
                   const QString& code);
    void SetDataSource(TRecSource* source);
    TRecSource* DataSource() const;
    // A record bound directly (without a source).
    void SetTableRec(TTableRec* rec);
    TTableRec* TableRec() const;

    TSelectType* List() const { return list_; }
    TCustomLook* Look() const { return look_; }
    TSelLabel* Label() const { return label_; }
    TCustomRef* Ref() const { return ref_; }

    // The values held (and written into the bound fields).
    int SprNum() const { return num_; }
    QString SprName() const { return sprName_; }
    int Code() const { return code_; }
    QString Shifr() const { return shifr_; }
    QString Name() const { return name_; }

    // Shows the values: with a list the line of sprName (else of sprNum)
    // decides the book; the entry's values are taken as given.
    virtual void SetValues(int sprNum, const QString& sprName, int code, const QString& shifr, const QString& name);
    // The books offered: -1 is "Все"; numbers no one knows are skipped. The
    // first line becomes the default.
    void SetRefList(const QList<int>& numbers);
    // The book registered under the name (else the one the database keeps
    // under it); its number into number.
    TCustomRef* FindRefByName(const QString& name, int& number) const;
    // Beeps and keeps the focus while "Все" stands in a required panel;
    // otherwise the editor's check decides.
    bool CheckLeave();

private:
    friend class TCustomLook;
    friend class TSelectPanelLink;
    void StoreNum(int number);
    void StoreName(const QString& name);
    void StoreCode(int code);
    void StoreShifr(const QString& shifr);
    void StoreEntryName(const QString& name);
    // The link heard of a change of the record.
    void RecordChanged();
    void ResolveRef();
    bool Lookup(bool select, QString& text, int& code);
    void TypeChanged(int line);
    void FocusChanged(QWidget* old, QWidget* now);
    void ShowEntry();

    std::unique_ptr<class TSelectPanelLink> link_;
    QPointer<TSelectType> list_;
    TCustomLook* look_ = nullptr;
    QPointer<TSelLabel> label_;
    TCustomRef* ref_ = nullptr;
    int defaultNum_ = 0;
    QString defaultName_;
    int num_ = 0;
    QString sprName_;
    int code_ = 0;
    QString shifr_;
    QString name_;
    bool selecting_ = false;
};

// Refreshes the names and shifrs the panels show: every code (or, without
// one, typed shifr) of the panels is resolved in one statement; a shifr
// ending in "*" stays as typed with an empty name. False when the statement
// failed (the panels stay as they were).
bool CheckSelectPanelCodes(const QList<TSelectPanel*>& panels);
