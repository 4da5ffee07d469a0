/*
 * Lets the user choose an entry of a reference book and keeps five values in step with a record:
 * book number, book name, and the entry's code, shifr and name. Changes go through the panel's
 * Store methods, which cache a value and write its field through TSelectPanelLink; changes in the
 * record come back through ReadBack into RecordChanged. ResolveRef turns number and name into the
 * book object, so it must run after those two change and before the book is asked. The editor
 * calls Lookup to check or pick an entry, and the optional book list calls TypeChanged.
 * CheckSelectPanelCodes resolves many panels together.
 */
#include "libmain/comp/selectpanel.h"

#include "libmain/comp/controlvalues.h"
#include "libmain/db/lwdatabase.h"
#include "libmain/db/lwdatabaselist.h"
#include "libmain/db/lwquery.h"
#include "libmain/db/runquery.h"
#include "libmain/records/fldrec.h"
#include "libmain/records/recsource.h"
#include "libmain/records/tablerec.h"
#include "libmain/refs/customref.h"
#include "libmain/refs/reflist.h"
#include "libmain/refs/refreglist.h"
#include "libmain/util/sqltext.h"
#include "platform/dialogs.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QScopeGuard>

// The five values of a panel, each written into its record field when it
// changes; a change of the record reads them back and tells the panel.
class TSelectPanelLink : public TFieldsRecLink {
public:
    // The values 0 to 4 are the field indexes of the link, so the count given to SetFieldCount has
    // to grow with this list.
    enum Slot { SprShf, SprNum, Shifr, Name, Code };

    explicit TSelectPanelLink(TSelectPanel* panel) : panel_(panel)
    {
        SetFieldCount(5);
        OnDataChange = [this](TFieldsRecLink*) { ReadBack(); };
    }

    // Into the field of the slot, when bound; the record's echo is ignored.
    void WriteInt(Slot slot, int value)
    {
        // Without a bound field nothing is written, and the value lives in the panel's cache
        // alone.
        if (TFldRec* field = GetField(slot)) {
            writing_ = true;
            // The guard lowers the flag even when the field's setter throws; a flag left up would
            // make ReadBack ignore later changes of the record.
            const auto done = qScopeGuard([this] { writing_ = false; });
            field->SetAsInteger(value);
        }
    }
    void WriteText(Slot slot, const QString& value)
    {
        if (TFldRec* field = GetField(slot)) {
            writing_ = true;
            const auto done = qScopeGuard([this] { writing_ = false; });
            field->SetAsString(value);
        }
    }
    bool HasRecord() const { return GetTableRec() != nullptr; }

private:
    // Assigns the panel's members directly instead of calling the Store methods, so values just
    // read are not written back. A slot without a field keeps its cached value. RecordChanged runs
    // even without a record, since it is what brings the defaults back.
    void ReadBack()
    {
        // Writing one field would otherwise reread all five while SetValues or Lookup is still
        // halfway through its stores, and the values not stored yet would mix with the new ones.
        if (writing_)
            return;
        if (GetTableRec()) {
            if (TFldRec* f = GetField(SprNum))
                panel_->num_ = f->GetAsInteger();
            if (TFldRec* f = GetField(SprShf))
                panel_->sprName_ = f->GetAsString().trimmed();
            if (TFldRec* f = GetField(Code))
                panel_->code_ = f->GetAsInteger();
            if (TFldRec* f = GetField(Shifr))
                panel_->shifr_ = f->GetAsString().trimmed();
            if (TFldRec* f = GetField(Name))
                panel_->name_ = f->GetAsString().trimmed();
        }
        panel_->RecordChanged();
    }

    TSelectPanel* panel_;
    bool writing_ = false;
};

// ---------------------------------------------------------------------------

TSelectType::TSelectType(QWidget* parent) : QComboBox(parent)
{
    setEditable(false);
    setMinimumWidth(121);
}

// Parses lines of the form caption;name;number. "Книги;books;12" gives the caption "Книги", the
// name "books" and the number 12. The name may be empty, but both semicolons must be there.
// Whatever follows the second semicolon is the number, so a third semicolon makes the line fail.
void TSelectType::SetSprDefs(const QStringList& lines)
{
    QList<int> numbers;
    QStringList names, captions;
    for (const QString& line : lines) {
        const int first = int(line.indexOf(u';'));
        const int second = first < 0 ? -1 : int(line.indexOf(u';', first + 1));
        if (first < 0 || second < 0)
            throw ESelectTypeException(QStringLiteral("Неверный формат строки. Должно быть:\"название;шифр;код\""));
        bool ok = false;
        const int number = line.mid(second + 1).trimmed().toInt(&ok);
        if (!ok)
            throw ESelectTypeException(QStringLiteral("Неверно задан код справочника"));
        captions << line.left(first);
        names << line.mid(first + 1, second - first - 1);
        numbers << number;
    }
    // Reached after all lines have parsed, so a bad line throws with the old list still whole. The
    // blocker keeps the combo box from reporting index changes while it is emptied and refilled.
    const QSignalBlocker quiet(this);
    defs_ = lines;
    numbers_ = numbers;
    names_ = names;
    clear();
    addItems(captions);
    setMaxVisibleItems(std::max(1, int(captions.size())));
    // Adding items to an empty combo box selects the first one; the list is meant to start with no
    // book chosen.
    setCurrentIndex(-1);
}

// The index of the first line with that number, or -1, which callers hand straight to
// setCurrentIndex to clear the selection.
int TSelectType::LineOfNumber(int number) const
{
    return int(numbers_.indexOf(number));
}

// Ignores case and gives the first match. An empty name matches a line without a name, such as the
// "Все" line SetRefList makes, so callers test for an empty name first where that matters.
int TSelectType::LineOfName(const QString& name) const
{
    for (int i = 0; i < names_.size(); ++i)
        if (names_.at(i).compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

// ---------------------------------------------------------------------------

TCustomLook::TCustomLook(TSelectPanel* panel) : TCustomRefLook(panel), panel_(panel)
{}

bool TCustomLook::NeedValidate()
{
    // The user went from the editor to the book list: the entry is checked
    // against the book chosen there.
    if (panel_->List() && QApplication::focusWidget() == panel_->List())
        return false;
    return TCustomRefLook::NeedValidate();
}

// Picking from a book is refused while the list stands at number -1, which means no line or the
// "Все" line: there is no single book to open. A plain check (select false) still goes on to the
// base class.
bool TCustomLook::DoCheck(bool select)
{
    if (select && panel_->List() && panel_->SprNum() == -1)
        return false;
    return TCustomRefLook::DoCheck(select);
}

// The asterisks stand in until ShowEntry or Lookup puts the entry's name there.
TSelLabel::TSelLabel(QWidget* parent) : QLabel(QStringLiteral("************"), parent)
{}

// ---------------------------------------------------------------------------

TSelectPanel::TSelectPanel(QWidget* parent) : QFrame(parent), link_(std::make_unique<TSelectPanelLink>(this))
{
    resize(300, height());
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(5, 3, 5, 3);
    layout->setSpacing(5);
    look_ = new TCustomLook(this);
    look_->setObjectName(QStringLiteral("CustomLook"));
    // The editor's checks and picks arrive here; Lookup may rewrite text and code, which are
    // references to the editor's own values.
    look_->OnLookup = [this](bool select, QString& text, int& code) { return Lookup(select, text, code); };
    layout->addWidget(look_);
    SetWithLabel(true);
    setFocusProxy(look_);
    // Focus moves between child widgets, so the panel can't learn from its own focus events that
    // the user has left it; it watches the whole application instead.
    connect(qApp, &QApplication::focusChanged, this, &TSelectPanel::FocusChanged);
}

TSelectPanel::~TSelectPanel()
{
    // The child widgets are destroyed later, in the QWidget destructor, and one of them losing
    // focus there would call FocusChanged on a panel whose own members are already gone.
    disconnect(qApp, &QApplication::focusChanged, this, &TSelectPanel::FocusChanged);
}

void TSelectPanel::SetWithType(bool on)
{
    if (on == WithType())
        return;
    if (!on) {
        delete list_.data();
        return;
    }
    list_ = new TSelectType(this);
    list_->setObjectName(QStringLiteral("SelectType"));
    static_cast<QHBoxLayout*>(layout())->insertWidget(0, list_);
    // QComboBox emits activated for a choice by the user, not for setCurrentIndex. SetValues and
    // RecordChanged can therefore move the list without TypeChanged wiping the entry.
    connect(list_.data(), &QComboBox::activated, this, &TSelectPanel::TypeChanged);
    // The editor after the list in the tab order.
    setTabOrder(list_, look_);
}

void TSelectPanel::SetWithLabel(bool on)
{
    if (on == WithLabel())
        return;
    if (!on) {
        delete label_.data();
        return;
    }
    label_ = new TSelLabel(this);
    label_->setObjectName(QStringLiteral("SelLabel"));
    static_cast<QHBoxLayout*>(layout())->addWidget(label_, 1);
}

// Changes the default and the line shown in the list, not the current book: num_ takes the default
// later, through RecordChanged or SetValues.
void TSelectPanel::SetDefaultSprNum(int number)
{
    if (number == defaultNum_)
        return;
    defaultNum_ = number;
    if (list_)
        list_->setCurrentIndex(list_->LineOfNumber(number));
}

void TSelectPanel::SetDefaultSprName(const QString& name)
{
    if (name == defaultName_)
        return;
    defaultName_ = name;
    if (list_)
        list_->setCurrentIndex(list_->LineOfName(name));
}

// The link is told of the change once, after all five names are set, so that values aren't read
// with half of the names still old.
void TSelectPanel::SetFields(const QString& sprShf, const QString& sprNum, const QString& shifr, const QString& name,
                             const QString& code)
{
    link_->SetFieldName(TSelectPanelLink::SprShf, sprShf);
    link_->SetFieldName(TSelectPanelLink::SprNum, sprNum);
    link_->SetFieldName(TSelectPanelLink::Shifr, shifr);
    link_->SetFieldName(TSelectPanelLink::Name, name);
    link_->SetFieldName(TSelectPanelLink::Code, code);
    link_->RecordChanged();
}

void TSelectPanel::SetDataSource(TRecSource* source)
{
    link_->SetRecSource(source);
    link_->RecordChanged();
}

TRecSource* TSelectPanel::DataSource() const
{
    return link_->RecSource();
}

void TSelectPanel::SetTableRec(TTableRec* rec)
{
    link_->SetTableRec(rec);
}

TTableRec* TSelectPanel::TableRec() const
{
    return link_->GetTableRec();
}

// Like the other Store methods, does nothing for an equal value, so the record isn't touched
// needlessly. The cache is set before the field, so code run by the write already sees the new
// value in the panel.
void TSelectPanel::StoreNum(int number)
{
    if (number == num_)
        return;
    num_ = number;
    link_->WriteInt(TSelectPanelLink::SprNum, number);
}

void TSelectPanel::StoreName(const QString& name)
{
    if (name == sprName_)
        return;
    sprName_ = name;
    link_->WriteText(TSelectPanelLink::SprShf, name);
}

void TSelectPanel::StoreCode(int code)
{
    if (code != code_) {
        code_ = code;
        link_->WriteInt(TSelectPanelLink::Code, code);
    }
}

void TSelectPanel::StoreShifr(const QString& shifr)
{
    if (shifr != shifr_) {
        shifr_ = shifr;
        link_->WriteText(TSelectPanelLink::Shifr, shifr);
    }
}

void TSelectPanel::StoreEntryName(const QString& name)
{
    if (name != name_) {
        name_ = name;
        link_->WriteText(TSelectPanelLink::Name, name);
    }
}

// Shows the cached values in the editor and the label without storing anything; callers finish
// their stores first.
void TSelectPanel::ShowEntry()
{
    look_->SetValue(shifr_, code_);
    if (label_)
        label_->setText(name_);
}

// Looks in the registered books first, then in the list of the current database. number is 0 when
// the name is empty or unknown; for a registered book it comes from the registry item, even if
// RefByNumber finds no object for it.
TCustomRef* TSelectPanel::FindRefByName(const QString& name, int& number) const
{
    number = 0;
    if (name.isEmpty())
        return nullptr;
    if (const TRefRegItem* item = RefRegList().FindByName(name)) {
        number = item->Number;
        return RefByNumber(item->Number);
    }
    // A book the workstation's database keeps under the name.
    if (TRefListClass* list = CurRefList())
        if (TCustomRef* book = list->RefByName(name)) {
            number = book->Number;
            return book;
        }
    return nullptr;
}

// Finds the book for num_ and sprName_ and makes the two agree. A number, own or default, outranks
// the name: with number 5 and the name of book 7, the name is replaced by that of book 5. Only
// when there is no number does the name decide and supply the number. ref_ stays null when nothing
// fits.
void TSelectPanel::ResolveRef()
{
    ref_ = nullptr;
    const int n = num_ != 0 ? num_ : defaultNum_;
    if (n != 0) {
        if (!sprName_.isEmpty()) {
            int found = 0;
            TCustomRef* book = nullptr;
            if (list_) {
                const int line = list_->LineOfName(sprName_);
                if (line >= 0) {
                    // With a list, the number comes from its line, and the one FindRefByName
                    // reports is ignored.
                    found = list_->LineNumber(line);
                    int ignored = 0;
                    book = FindRefByName(sprName_, ignored);
                }
            } else {
                book = FindRefByName(sprName_, found);
            }
            // Number and name already agree, so neither needs to be stored again.
            if (found == n && book) {
                ref_ = book;
                return;
            }
        }
        QString name;
        if (list_) {
            const int line = list_->LineOfNumber(n);
            if (line >= 0) {
                name = list_->LineName(line);
                int ignored = 0;
                ref_ = FindRefByName(name, ignored);
            }
        } else if ((ref_ = RefByNumber(n))) {
            name = ref_->Name;
        }
        // When the number leads to no line or book, name is still empty here, and the old book
        // name is cleared rather than left beside a number it doesn't belong to.
        StoreName(name);
    } else {
        if (sprName_.isEmpty())
            StoreName(defaultName_);
        if (!sprName_.isEmpty()) {
            int found = 0;
            ref_ = FindRefByName(sprName_, found);
            StoreNum(found);
        }
    }
}

// Sets all five values at once. With a list, a given name is preferred to the number, and a book
// that isn't in the list becomes number -1 with an empty name. The book is resolved before the
// entry is stored, and the controls are refreshed last.
void TSelectPanel::SetValues(int sprNum, const QString& sprName, int code, const QString& shifr, const QString& name)
{
    if (list_) {
        const int line = !sprName.isEmpty() ? list_->LineOfName(sprName) : list_->LineOfNumber(sprNum);
        list_->setCurrentIndex(line);
        StoreNum(line >= 0 ? list_->LineNumber(line) : -1);
        StoreName(line >= 0 ? list_->LineName(line) : QString());
    } else {
        StoreNum(sprNum);
        StoreName(sprName);
    }
    ResolveRef();
    StoreCode(code);
    StoreEntryName(name);
    StoreShifr(shifr);
    ShowEntry();
}

// Brings the panel in line with values just read from the record. Without a record it falls back
// to the default book and an empty entry.
void TSelectPanel::RecordChanged()
{
    if (!link_->HasRecord()) {
        ref_ = nullptr;
        SetValues(defaultNum_, defaultName_, 0, QString(), QString());
        return;
    }
    if (list_ && list_->count() > 0) {
        int line = -1;
        // Here the number is tried before the name, the reverse of SetValues. With number 0 and no
        // name no line is selected, and the book becomes -1.
        if (num_ != 0)
            line = list_->LineOfNumber(num_);
        else if (!sprName_.isEmpty())
            line = list_->LineOfName(sprName_);
        list_->setCurrentIndex(line);
        StoreName(line >= 0 ? list_->LineName(line) : QString());
        StoreNum(line >= 0 ? list_->LineNumber(line) : -1);
    } else {
        if (num_ == 0)
            StoreNum(defaultNum_);
        if (sprName_.isEmpty())
            StoreName(defaultName_);
    }
    ResolveRef();
    // AutoShow reads the entry again from the book, so the shifr and name shown are the book's
    // present ones and not those kept in the record.
    if (AutoShow && ref_ && ref_->Rec) {
        ref_->Rec->Clear();
        bool found = false;
        // A book with a code column is searched by code alone; with code 0 the shifr isn't tried,
        // and the entry counts as not found.
        if (ref_->HasColumn(QStringLiteral("code"))) {
            if (code_ != 0)
                found = ref_->LocateCode(code_);
        } else if (ref_->HasColumn(QStringLiteral("shifr")) && !shifr_.isEmpty()) {
            // The located row must also carry the same shifr, spaces at the ends and case aside:
            // for "ab" a row "AB " is accepted, a row "abc" is not.
            found = ref_->LocateShifr(shifr_, true)
                    && ref_->GetValue(QStringLiteral("shifr")).toString().trimmed().compare(shifr_, Qt::CaseInsensitive)
                           == 0;
        }
        if (found) {
            SetValues(num_, ref_->Name, ref_->GetValue(QStringLiteral("code")).toInt(),
                      ref_->GetValue(QStringLiteral("shifr")).toString().trimmed(), ref_->GetRecName().trimmed());
            // ref_ is tested again because SetValues has run ResolveRef, which may have changed
            // it.
            if (OnRefChkProc && ref_)
                OnRefChkProc(*ref_->Rec);
            return;
        }
        // Not found: code and shifr stay as the record has them, while the name is emptied, as no
        // row backs it.
        SetValues(num_, ref_->Name, code_, shifr_, QString());
        return;
    }
    ShowEntry();
}

// Checks the typed entry, or opens the choice when select is true. OnSelect, when set, replaces
// the search in the book altogether. On refusal the entry's stored values stay as they were; on
// success text and code receive the stored ones.
bool TSelectPanel::Lookup(bool select, QString& text, int& code)
{
    // The values before the lookup, kept to tell at the end whether anything changed.
    const int num = num_;
    const QString sprName = sprName_, shifr = shifr_, name = name_;
    const int oldCode = code_;
    bool accepted = true;
    if (OnSelect) {
        // The handler works on copies, so whatever it changes before refusing is dropped.
        int c = code;
        QString s = text, n = name_;
        accepted = OnSelect(this, select, short(num_), sprName_, c, s, n);
        if (accepted) {
            StoreCode(c);
            StoreShifr(s);
            StoreEntryName(n);
        }
    } else {
        if (!ref_)
            ResolveRef();
        if (ref_) {
            QVariant c = code != 0 ? QVariant(code) : ref_->EmptyCode();
            QString s = text, n = name_;
            // A changed text is looked up, not the code it replaces.
            if (text != shifr_)
                c = ref_->EmptyCode();
            TCustomRef* book = ref_;
            accepted = book->Lookup(false, Required(), false, select, c, s, n, [this](TTableRec& rec) {
                if (OnRefChkProc)
                    OnRefChkProc(rec);
            });
            if (accepted) {
                StoreCode(c.toInt());
                StoreShifr(s.trimmed());
                StoreEntryName(n.trimmed());
            }
        } else {
            // No book to ask: what is typed stands.
            StoreCode(code);
            StoreShifr(text.trimmed());
        }
    }
    if (accepted) {
        text = shifr_;
        code = code_;
        if (label_)
            label_->setText(name_);
        // Texts are compared without case, so going from "ab" to "AB" is stored but doesn't fire
        // OnSelectValues.
        if (num != num_ || oldCode != code_ || sprName.compare(sprName_, Qt::CaseInsensitive) != 0
            || shifr.compare(shifr_, Qt::CaseInsensitive) != 0 || name.compare(name_, Qt::CaseInsensitive) != 0)
            if (OnSelectValues)
                OnSelectValues(this);
    }
    return accepted;
}

// Offers the books with these numbers. Without a list, the first number that is -1 or has a known
// book becomes the default and the rest are ignored. With a list, each known number becomes a
// line, and the first line supplies the default. The current book and the record's fields aren't
// changed here.
void TSelectPanel::SetRefList(const QList<int>& numbers)
{
    QStringList lines;
    for (int number : numbers) {
        if (number == -1) {
            if (!list_) {
                SetDefaultSprNum(-1);
                return;
            }
            // A line with an empty name and number -1, in the form SetSprDefs parses.
            lines << QStringLiteral("Все;;-1");
            continue;
        }
        QString name, caption;
        if (!GetRefNameCaption(CurRefList(), number, name, caption))
            continue;
        if (!list_) {
            if (!name.isEmpty())
                SetDefaultSprName(name);
            else
                SetDefaultSprNum(number);
            return;
        }
        lines << caption + u';' + name + u';' + QString::number(number);
    }
    if (!list_)
        return;
    list_->SetSprDefs(lines);
    if (list_->LineCount() > 0) {
        if (!list_->LineName(0).isEmpty()) {
            defaultName_ = list_->LineName(0);
            // Number 0 leaves the choice to the name, since ResolveRef would put a default number
            // before it.
            defaultNum_ = 0;
        } else {
            defaultNum_ = list_->LineNumber(0);
        }
    }
    // The default line is the last that names the default book.
    int line = -1;
    for (int i = 0; i < list_->LineCount(); ++i)
        if ((defaultNum_ != 0 && list_->LineNumber(i) == defaultNum_)
            || (!defaultName_.isEmpty() && list_->LineName(i) == defaultName_))
            line = i;
    list_->setCurrentIndex(line);
}

// The user chose a line. Choosing the current book again keeps the entry and just moves on to the
// editor.
void TSelectPanel::TypeChanged(int line)
{
    const int n = line >= 0 && list_ ? list_->LineNumber(line) : -1;
    if (n == num_) {
        look_->setFocus();
        return;
    }
    TCustomRef* const before = ref_;
    StoreNum(n);
    StoreName(list_ ? list_->LineName(line) : QString());
    ResolveRef();
    // The code, shifr and name belong to an entry of the previous book and mean nothing in the new
    // one.
    StoreCode(0);
    StoreShifr(QString());
    StoreEntryName(QString());
    ShowEntry();
    if (look_->isEnabled() && look_->isVisible())
        look_->setFocus();
    // Fires when the book object differs, not merely the number. ref_ may be null here, as for a
    // line without a name.
    if (ref_ != before && OnChangeRef)
        OnChangeRef(this, ref_);
}

// False when an entry is required and the list has no single book chosen (number -1); it then
// beeps and puts the focus on the first usable control. Without a list it has nothing to object
// to.
bool TSelectPanel::CheckLeave()
{
    if (list_ && num_ == -1 && Required()) {
        MessageBeep();
        if (list_->isEnabled() && list_->isVisible())
            list_->setFocus();
        else if (look_->isEnabled() && look_->isVisible())
            look_->setFocus();
        else
            setFocus();
        return false;
    }
    return true;
}

// Acts when the focus goes from a child of the panel to somewhere outside it; moves between the
// list and the editor are ignored. A null now, as when another program becomes active, counts as
// leaving.
void TSelectPanel::FocusChanged(QWidget* old, QWidget* now)
{
    if (selecting_ || !old || !isAncestorOf(old) || (now && (now == this || isAncestorOf(now))))
        return;
    // Cancelling the window is no leaving.
    if (now && now == look_->CancelControl.data())
        return;
    // CheckLeave may set the focus, which emits focusChanged again while this call is still
    // running; the flag turns that nested call away.
    selecting_ = true;
    const auto done = qScopeGuard([this] { selecting_ = false; });
    CheckLeave();
}

// ---------------------------------------------------------------------------

namespace {

// One panel of a batch resolution.
struct TCodeRef {
    TSelectPanel* panel = nullptr;
    TCustomRef* book = nullptr;
    int code = 0;
    QString shifr;
    QString name;
    bool inBatch = false;
};

} // namespace

// Resolves the entries of all panels in three passes: collect book and code or shifr, look them
// up, then hand the results to SetValues. True means that the lookup ran, not that every entry was
// found; an entry that wasn't found ends up with an empty name.
bool CheckSelectPanelCodes(const QList<TSelectPanel*>& panels)
{
    QList<TCodeRef> items;
    const TLwDatabase* current = CurDatabase();
    const QString currentName = current ? current->DatabaseName() : QString();
    for (TSelectPanel* panel : panels) {
        if (!panel)
            continue;
        if (!panel->DataSource())
            panel->SetTableRec(panel->TableRec());
        TCodeRef item;
        item.panel = panel;
        item.code = panel->Code();
        // A code outranks the shifr, which is taken only when there is no code.
        if (item.code == 0)
            item.shifr = panel->Shifr();
        int ignored = 0;
        item.book = panel->FindRefByName(panel->SprName(), ignored);
        // Numbers of 0 and below, such as -1 for no single book, are not looked up.
        if (!item.book && panel->SprNum() > 0)
            item.book = RefByNumber(panel->SprNum());
        items << item;
    }
    QStringList parts;
    for (int i = 0; i < items.size(); ++i) {
        TCodeRef& item = items[i];
        item.name.clear();
        // The shifr is to come from the row the code finds; if there is no such row it stays
        // empty.
        if (item.code != 0)
            item.shifr.clear();
        TCustomRef* book = item.book;
        if (!book)
            continue;
        const bool byCode = item.code != 0;
        const QString typed = item.shifr.trimmed();
        if (book->GetDatabaseName() != currentName) {
            // Another database answers for itself, row by row.
            bool found = false;
            // A typed shifr with an asterisk anywhere is a mask and not one entry, so it isn't
            // located and stays as typed.
            if (byCode)
                found = book->LocateCode(item.code);
            else if (!typed.isEmpty() && !typed.contains(u'*'))
                found = book->LocateShifr(typed, true);
            if (found) {
                item.name = book->GetRecName().trimmed();
                item.shifr = book->GetValue(QStringLiteral("shifr")).toString().trimmed();
            }
            continue;
        }
        if (!byCode && typed.isEmpty())
            continue;
        item.inBatch = true;
        // The index in items, not in parts, because some panels are skipped. If panels 0 and 2 are
        // asked, the rows come back as 0 and 2 and still find their places.
        const QString no = QString::number(i);
        if (!byCode && typed.endsWith(u'*')) {
            // A mask ending in an asterisk reads no table: its row is made of constants that
            // return the typed text with an empty name.
            parts << QStringLiteral("(SELECT ") + no + QStringLiteral(" AS no,CAST('' AS varchar) AS name,CAST(")
                         + SqlQuoteStr(item.shifr) + QStringLiteral(" AS varchar) AS shifr)");
            continue;
        }
        QString from, nameColumn, where;
        book->GetFromClause(from);
        book->GetDisplayText(QString(), book->AliasPrefix(), nameColumn);
        // A book without a shifr column still has to deliver two columns to fit q(n,s), hence
        // NULL.
        const QString shifrColumn = book->HasColumn(QStringLiteral("shifr"))
                                        ? book->AliasPrefix() + book->ColumnName(QStringLiteral("shifr"))
                                        : QStringLiteral("NULL");
        if (byCode)
            where = book->AliasPrefix() + book->ColumnName(QStringLiteral("code")) + u'=' + QString::number(item.code);
        else
            book->SearchCond(true, typed, true, true, where);
        // A book's display text may name its own column (the persons' full
        // name does): the row is renamed by position around it.
        parts << QStringLiteral("(SELECT ") + no
                     + QStringLiteral(" AS no,CAST(q.n AS varchar) AS name,CAST(q.s AS varchar) AS shifr FROM (SELECT ")
                     + nameColumn + u',' + shifrColumn + QStringLiteral(" FROM ") + from
                     + (where.isEmpty() ? QString() : QStringLiteral(" WHERE ") + where)
                     + QStringLiteral(" LIMIT 1) AS q(n,s))");
    }
    if (!parts.isEmpty()) {
        // Every panel in one statement: one trip to the server however many
        // panels a card has.
        TLwQuery query(currentName);
        // UNION ALL promises no order of rows, which is why each carries its own no.
        query.SetSqlText(parts.join(QStringLiteral(" UNION ALL ")));
        try {
            query.Open();
        } catch (const std::exception& e) {
            ShowQueryError(e);
            // Leaves before the last pass, so a failed query doesn't give some panels new values
            // and others none.
            return false;
        }
        for (query.First(); !query.Eof(); query.Next()) {
            const int no = query.FieldValue(QStringLiteral("no")).toInt();
            if (no < 0 || no >= items.size())
                continue;
            items[no].name = query.FieldValue(QStringLiteral("name")).toString().trimmed();
            items[no].shifr = query.FieldValue(QStringLiteral("shifr")).toString().trimmed();
        }
    }
    for (const TCodeRef& item : items) {
        TSelectPanel* panel = item.panel;
        if (item.book) {
            // SetValues gets the book's name, or its number when it has no name, but not both.
            panel->SetValues(item.book->Name.isEmpty() ? item.book->Number : 0, item.book->Name, item.code, item.shifr,
                             item.name);
        } else {
            // No book was found: the panel's own number and name are kept, and its defaults fill
            // in what is missing.
            const int num = panel->SprNum() != 0 ? panel->SprNum() : panel->DefaultSprNum();
            const QString name = !panel->SprName().isEmpty() ? panel->SprName() : panel->DefaultSprName();
            panel->SetValues(name.isEmpty() ? num : 0, name, item.code, item.shifr, item.name);
        }
    }
    return true;
}
