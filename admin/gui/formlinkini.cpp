/*
 * Three windows over the current database's initialization data: the first links sections to
 * modules, the third lists the variables of an installation, and the second, opened from the
 * third, edits one value. In the first, a change of the analysis or of the item reads both grids
 * again, and a link or unlink ends in the same reading, so what is on screen comes from the
 * database and not from local edits. The list turns the chosen installation into a module and a
 * name, builds its SQL from them and hands the current row to the value dialog as a list of
 * strings in a fixed order. Each reading or writing makes its own short-lived query, and its
 * errors are shown to the user, not thrown on.
 */
#include "admin/gui/formlinkini.h"

#include "admin/admawp.h"
#include "admin/gui/admlists.h"
#include "libmain/comp/listoperations.h"
#include "libmain/comp/modalrunner.h"
#include "libmain/data/dataset.h"
#include "libmain/db/lwdatabase.h"
#include "libmain/db/lwdatabaselist.h"
#include "libmain/db/lwquery.h"
#include "libmain/db/querycloser.h"
#include "libmain/db/runquery.h"
#include "libmain/refs/customref.h"
#include "libmain/refs/reflist.h"
#include "platform/dialogs.h"

#include <QAction>
#include <QComboBox>
#include <QFontMetrics>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QToolBar>
#include <QVBoxLayout>

#include <memory>

namespace {

// Asked anew for each query, so a window that outlives a change of the current database works with
// the new one. The name is empty when there is no current database.
QString LinkIniDatabaseName()
{
    TLwDatabase* db = CurDatabase();
    return db ? db->DatabaseName() : QString();
}

// Rows are selected whole and one at a time, because Link acts on a single current row through
// CurrentName. Cells cannot be edited: a change goes through the buttons.
QTableWidget* MakeLinkGrid(QWidget* parent, const char* name)
{
    auto* grid = new QTableWidget(parent);
    grid->setObjectName(QString::fromLatin1(name));
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->verticalHeader()->hide();
    return grid;
}

// The row's first cell; empty without a current row.
QString CurrentName(const QTableWidget* grid)
{
    const int row = grid->currentRow();
    const QTableWidgetItem* item = row >= 0 ? grid->item(row, 0) : nullptr;
    return item ? item->text().trimmed() : QString();
}

// The one owner of the kept window. It is returned by reference, so that ShowLinkIni can fill it
// and FreeLinkIniForm can empty it; it holds null until the window is first made.
std::unique_ptr<TFormLinkIni>& KeptLinkForm()
{
    static std::unique_ptr<TFormLinkIni> form;
    return form;
}

} // namespace

// --- the use of sections ---

TFormLinkIni::TFormLinkIni(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FormLinkIni"));
    setWindowTitle(QStringLiteral("Использование разделов инициализации"));
    auto* layout = new QVBoxLayout(this);
    auto* top = new QFormLayout;
    cbAnalyse_ = new QComboBox(this);
    cbAnalyse_->setObjectName(QStringLiteral("cbAnalyse"));
    cbAnalyse_->addItems({QStringLiteral("Модулям"), QStringLiteral("Разделам")});
    cbItem_ = new QComboBox(this);
    cbItem_->setObjectName(QStringLiteral("CBItem"));
    top->addRow(QStringLiteral("Анализ по :"), cbAnalyse_);
    top->addRow(QStringLiteral("Наименование :"), cbItem_);
    layout->addLayout(top);
    auto* grids = new QGridLayout;
    auto* usedLabel = new QLabel(QStringLiteral("Используются"), this);
    auto* otherLabel = new QLabel(QStringLiteral("Остальные"), this);
    gridUsed_ = MakeLinkGrid(this, "GridUsed");
    gridOther_ = MakeLinkGrid(this, "GridOther");
    grids->addWidget(usedLabel, 0, 0);
    grids->addWidget(otherLabel, 0, 1);
    grids->addWidget(gridUsed_, 1, 0);
    grids->addWidget(gridOther_, 1, 1);
    layout->addLayout(grids, 1);
    auto* buttons = new QHBoxLayout;
    btnAdd_ = new QPushButton(QStringLiteral("Добавить"), this);
    btnAdd_->setObjectName(QStringLiteral("BtnAdd"));
    btnDel_ = new QPushButton(QStringLiteral("Убрать"), this);
    btnDel_->setObjectName(QStringLiteral("BtnDel"));
    auto* close = new QPushButton(QStringLiteral("Закрыть"), this);
    close->setObjectName(QStringLiteral("BtnClose"));
    buttons->addWidget(btnAdd_);
    buttons->addWidget(btnDel_);
    buttons->addStretch(1);
    buttons->addWidget(close);
    layout->addLayout(buttons);
    // Connected after the combo boxes got their first items, so building the window runs no query.
    // The first reading is the Reload that ShowLinkIni calls.
    connect(cbAnalyse_, &QComboBox::currentIndexChanged, this, [this] { Reload(); });
    connect(cbItem_, &QComboBox::currentIndexChanged, this, [this] { ReloadGrids(); });
    connect(btnAdd_, &QPushButton::clicked, this, [this] { AddLink(); });
    connect(btnDel_, &QPushButton::clicked, this, [this] { RemoveLink(); });
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    resize(820, 480);
}

// Depends on the order in which the constructor adds the items: index 0 is "Модулям", index 1
// "Разделам".
bool TFormLinkIni::ByModules() const
{
    return cbAnalyse_->currentIndex() == 0;
}

// Fills the item list for the chosen analysis and selects its first item. When LinkItems throws,
// the list stays empty, no item is selected and both grids end up with headers only.
void TFormLinkIni::Reload()
{
    QStringList items;
    try {
        TLwQuery query(LinkIniDatabaseName());
        items = LinkItems(query, ByModules());
    } catch (const std::exception& e) {
        ShowQueryError(e);
    }
    // Clearing and filling the box would each change its index and read the grids in between. The
    // signals are held back, and ReloadGrids is called once at the end.
    const QSignalBlocker blocker(cbItem_);
    cbItem_->clear();
    cbItem_->addItems(items);
    cbItem_->setCurrentIndex(items.isEmpty() ? -1 : 0);
    ReloadGrids();
}

// Fills one grid with the rows linked to the current item (used) or with the rest, and keeps the
// current row by its name, since row numbers shift after a link or unlink.
void TFormLinkIni::FillGrid(QTableWidget* grid, bool used)
{
    // Must be read before the clearing below, which drops the current row.
    const QString current = CurrentName(grid);
    // Drops the header items as well, so the titles are set again below; the first one depends on
    // the analysis anyway.
    grid->clear();
    grid->setRowCount(0);
    grid->setColumnCount(2);
    grid->setHorizontalHeaderLabels(
        {ByModules() ? QStringLiteral("Раздел") : QStringLiteral("Модуль"), QStringLiteral("Описание")});
    if (cbItem_->currentIndex() < 0)
        return;
    try {
        TLwQuery query(LinkIniDatabaseName());
        RunQueryLines(&query, true, LinkGridSql(ByModules(), used, cbItem_->currentText()));
        TQueryCloser closer(query);
        for (query.First(); !query.Eof(); query.Next()) {
            const int row = grid->rowCount();
            grid->insertRow(row);
            grid->setItem(row, 0, new QTableWidgetItem(query.Field(0).AsString().trimmed()));
            grid->setItem(row, 1, new QTableWidgetItem(query.Field(1).AsString().trimmed()));
        }
    } catch (const std::exception& e) {
        ShowQueryError(e);
        return;
    }
    // Each column as wide as its longest text and two characters more, at
    // most 120 characters.
    const QFontMetrics metrics(grid->font());
    const int charWidth = metrics.horizontalAdvance(u'0');
    for (int column = 0; column < 2; ++column) {
        qsizetype longest = grid->horizontalHeaderItem(column)->text().size();
        for (int row = 0; row < grid->rowCount(); ++row)
            longest = std::max(longest, grid->item(row, column)->text().size());
        // The limit is tested before the addition: a longest text of 10 gives 12 characters, 117
        // gives 119, and from 118 on the result is 120. The header's own text counts too, so a
        // column without rows still fits its title.
        const qsizetype chars = longest > 117 ? 120 : longest + 2;
        grid->setColumnWidth(column, int(chars) * charWidth);
    }
    // Row 0 serves when the earlier name is gone, as after Link moved it to the other grid.
    int keep = 0;
    for (int row = 0; row < grid->rowCount(); ++row)
        if (grid->item(row, 0)->text() == current)
            keep = row;
    if (grid->rowCount() > 0)
        grid->setCurrentCell(keep, 0);
}

// The buttons come last, because UpdateButtons looks at the row counts of both freshly filled
// grids.
void TFormLinkIni::ReloadGrids()
{
    FillGrid(gridUsed_, true);
    FillGrid(gridOther_, false);
    UpdateButtons();
}

// A button needs the access level, a chosen item and at least one row in its source grid. When
// everything is linked already, the right grid is empty: "Добавить" goes off while "Убрать" stays
// on.
void TFormLinkIni::UpdateButtons()
{
    const bool may = AccessLevel >= TCustomRef::kAccessAdd && cbItem_->currentIndex() >= 0;
    btnAdd_->setEnabled(may && gridOther_->rowCount() > 0);
    btnDel_->setEnabled(may && gridUsed_->rowCount() > 0);
}

// Adding takes the name from the right grid, removing from the left one. Without a current row or
// an item nothing is sent to the database.
void TFormLinkIni::Link(bool add)
{
    const QString row = CurrentName(add ? gridOther_ : gridUsed_);
    const QString item = cbItem_->currentText().trimmed();
    if (row.isEmpty() || item.isEmpty())
        return;
    // The item and the row swap roles with the analysis. By modules, item M and row S link section
    // S to module M; by sections, item S and row M give the same pair.
    const QString module = ByModules() ? item : row;
    const QString section = ByModules() ? row : item;
    try {
        TLwQuery query(LinkIniDatabaseName());
        if (add)
            LinkSection(query, module, section);
        else
            UnlinkSection(query, module, section);
    } catch (const std::exception& e) {
        // A failed statement leaves the grids as they were.
        ShowQueryError(e);
        return;
    }
    ReloadGrids();
}

// Callable from outside the button too, so the button's state is checked here: the conditions of
// UpdateButtons then hold for a direct call as well.
void TFormLinkIni::AddLink()
{
    if (btnAdd_->isEnabled())
        Link(true);
}

void TFormLinkIni::RemoveLink()
{
    if (btnDel_->isEnabled())
        Link(false);
}

void ShowLinkIni(QWidget* parent)
{
    std::unique_ptr<TFormLinkIni>& form = KeptLinkForm();
    if (!form) {
        // Kept for the run apart from the window that asked first; the main
        // window frees it when it goes.
        form = std::make_unique<TFormLinkIni>();
    }
    // Puts the middle of the window over the middle of the parent. For a parent of 1200x800 at
    // (100, 100) the centre is (699, 499); a window of 820x480 has its own at (409, 239), so it
    // moves to (290, 260).
    if (parent)
        form->move(parent->geometry().center() - form->rect().center());
    // Read at each opening, since the kept window would otherwise hold on to the level of an
    // earlier one. It must be set before Reload, which ends in UpdateButtons.
    TCustomRef* book = RefByNumber(kIniRefNumber);
    form->AccessLevel = book ? book->GetAccess() : TCustomRef::kAccessNone;
    form->Reload();
    RunModal(*form);
}

// The caller does not own the pointer, and it dangles after FreeLinkIniForm.
TFormLinkIni* LinkIniForm()
{
    return KeptLinkForm().get();
}

// Does nothing when no window was made; a later ShowLinkIni makes a new one.
void FreeLinkIniForm()
{
    KeptLinkForm().reset();
}

// --- the value dialog ---

TFormValIni::TFormValIni(const QStringList& values, QWidget* parent) : TChildFormAvto(parent), values_(values)
{
    setObjectName(QStringLiteral("FormValIni"));
    // Pads a short list so that the fixed indexes 0 to 8 used below and in CanSave exist.
    while (values_.size() < 9)
        values_.append(QString());
    // The card has no record behind it: ChangeValue passes nullptr to InitCard, and CanSave writes
    // the value itself.
    DbBound = false;
    auto* form = new QFormLayout(Body());
    eValue_ = new QLineEdit(values_.at(7), Body());
    eValue_->setObjectName(QStringLiteral("eValue"));
    eValue_->setMaxLength(150);
    btnDefault_ = new QPushButton(QStringLiteral("По умолчанию"), Body());
    btnDefault_->setObjectName(QStringLiteral("BtnDefault"));
    auto* valueRow = new QHBoxLayout;
    valueRow->addWidget(eValue_, 1);
    valueRow->addWidget(btnDefault_);
    form->addRow(QStringLiteral("Текущее значение :"), valueRow);
    const auto shown = [this, form](const QString& label, const QString& text, const char* name) {
        auto* edit = new QLineEdit(text, Body());
        edit->setObjectName(QString::fromLatin1(name));
        edit->setReadOnly(true);
        // The read-only fields stay out of the Tab order, yet a click still lets their text be
        // selected and copied.
        edit->setFocusPolicy(Qt::ClickFocus);
        form->addRow(label, edit);
    };
    shown(QStringLiteral("Значение по умолчанию:"), values_.at(6), "eDefVal");
    shown(QStringLiteral("Имя переменной:"), values_.at(5), "eValName");
    shown(QStringLiteral("Название секции:"), values_.at(3), "eSctName");
    shown(QStringLiteral("Описание:"), values_.at(8), "eDescr");
    // Changes the editor only; nothing is stored before CanSave.
    connect(btnDefault_, &QPushButton::clicked, this, [this] { eValue_->setText(values_.at(6)); });
    setMinimumWidth(520);
    eValue_->setFocus();
}

QString TFormValIni::GetBaseCaption() const
{
    return QStringLiteral("Задание текущего значения переменной");
}

QString TFormValIni::GetOkCaption() const
{
    return QStringLiteral("Выполнить");
}

// The write happens here, so a failed one can return false and leave the dialog open with the
// typed text.
bool TFormValIni::CanSave()
{
    if (!TChildFormAvto::CanSave())
        return false;
    const QString value = eValue_->text().trimmed();
    try {
        TLwQuery query(LinkIniDatabaseName());
        // Addresses the variable by module, installation, section and value name. Index 3 is
        // skipped, being the section's title for display.
        WriteIniValue(query, values_.at(0), values_.at(1), values_.at(2), values_.at(4), value);
    } catch (const std::exception& e) {
        ShowQueryError(e);
        return false;
    }
    return true;
}

// --- the values of an installation ---

TFormGValIni::TFormGValIni(QWidget* parent) : TGridTools(parent)
{
    setObjectName(QStringLiteral("FormGValIni"));
    SetBaseCaption(QStringLiteral("Значения переменных инициализации"));
    setWindowTitle(BaseCaption());
    SetKeyFieldName(QStringLiteral("ValName"));
    auto* panel = new QWidget(this);
    panel->setObjectName(QStringLiteral("PCmp"));
    auto* row = new QHBoxLayout(panel);
    row->setContentsMargins(4, 0, 4, 0);
    row->addWidget(new QLabel(QStringLiteral("Установка:"), panel));
    spCmp_ = new QComboBox(panel);
    spCmp_->setObjectName(QStringLiteral("spCmp"));
    spCmp_->setMinimumWidth(240);
    row->addWidget(spCmp_);
    ButtonBar()->addWidget(panel);
    connect(spCmp_, &QComboBox::currentIndexChanged, this, [this](int index) { ChooseInstallation(index); });
    GrantAllRights(*this);
    SetOperations(ActionSetOf({kOpChange}));
    resize(1000, 480);
}

// Reads the installations anew and tries to find the earlier choice by its full text, as its
// position may have changed.
bool TFormGValIni::RefreshInstallations()
{
    const QString keep = spCmp_->currentText();
    QStringList items;
    try {
        TLwQuery query(LinkIniDatabaseName());
        // NULL<>'*' is not true in SQL, so without COALESCE the rows with no IsGrp would be lost.
        RunQueryLines(&query, true,
                      {QStringLiteral("SELECT RTRIM(Path),RTRIM(Name) FROM DefCmp"),
                       QStringLiteral("WHERE COALESCE(RTRIM(IsGrp),'')<>'*' AND LENGTH(RTRIM(COALESCE(Path,'')))>=3"),
                       QStringLiteral("ORDER BY 1,2")});
        TQueryCloser closer(query);
        for (query.First(); !query.Eof(); query.Next())
            items << ModuleOfPath(query.Field(0).AsString()) + u'\\' + query.Field(1).AsString();
    } catch (const std::exception& e) {
        ShowQueryError(e);
    }
    {
        // Without the blocker, clearing and refilling would call ChooseInstallation for passing
        // states and reopen an active list each time.
        const QSignalBlocker blocker(spCmp_);
        spCmp_->clear();
        spCmp_->addItems(items);
        // indexOf gives -1 for an installation that is gone, and max turns it into 0, the first
        // item; one found at 3 stays 3.
        spCmp_->setCurrentIndex(items.isEmpty() ? -1 : std::max(0, int(items.indexOf(keep))));
    }
    ChooseInstallation(spCmp_->currentIndex());
    return !items.isEmpty();
}

// Splits the text at its first backslash, so the name may hold more of them: "A\B\C" gives module
// "A" and installation "B\C". With nothing chosen both become empty. A list not yet open is left
// closed, and the names wait for PrepareQuery.
void TFormGValIni::ChooseInstallation(int index)
{
    const QString text = index >= 0 ? spCmp_->itemText(index) : QString();
    const qsizetype cut = text.indexOf(u'\\');
    module_ = cut >= 0 ? text.left(cut) : QString();
    installation_ = cut >= 0 ? text.mid(cut + 1) : QString();
    if (GetDataSet() && GetDataSet()->Active())
        Reopen();
}

void TFormGValIni::PrepareQuery()
{
    TGridTools::PrepareQuery();
    // Set after the base call, so that this text is the one that stands.
    qSelect()->SetSql(IniValuesSql(module_, installation_));
}

void TFormGValIni::GetColumnDefs(QStringList& lines)
{
    lines = QStringList{QStringLiteral("Секция;SclLName;40"), QStringLiteral("Константа;ValLName;35"),
                        QStringLiteral("По умолчанию;DefVal;15"), QStringLiteral("Значение;Value;15"),
                        QStringLiteral("Описание;Descr;70")};
}

// HasRows goes first because ChangeValue reads the current row without a check of its own. The
// result is true only when the dialog was accepted.
bool TFormGValIni::DoAction(int code)
{
    if (code != kOpChange)
        return TGridTools::DoAction(code);
    return HasRows() && ChangeValue();
}

bool TFormGValIni::ChangeValue()
{
    const TLwDataSet* data = GetDataSet();
    const int row = data->CurrentRow();
    QStringList values;
    // The order is the contract with TFormValIni, which reads by index: 0 and 1 are CmpName and
    // AwpName, 6 is DefVal, 7 is Value. A field added in the middle would shift them all.
    for (const char* field :
         {"CmpName", "AwpName", "SctName", "SclLName", "ValName", "ValLName", "DefVal", "Value", "Descr"})
        values << data->RowValue(row, data->FieldIndex(QString::fromLatin1(field))).toString().trimmed();
    // Remembered for DoAfterOpen, which finds the row again by section and value name.
    keepSection_ = values.at(2);
    keepValue_ = values.at(4);
    TFormValIni card(values, this);
    card.InitCard(kOpChange, nullptr);
    return RunModal(card) == QDialog::Accepted;
}

void TFormGValIni::DoAfterOpen()
{
    TGridTools::DoAfterOpen();
    TLwDataSet* data = GetDataSet();
    // Empty until ChangeValue has run once; the base's choice of row then stands.
    if (keepSection_.isEmpty() || !data || !data->Active())
        return;
    const int sct = data->FieldIndex(QStringLiteral("SctName"));
    const int val = data->FieldIndex(QStringLiteral("ValName"));
    // Compares trimmed text because ChangeValue stored it trimmed. If no row matches, for instance
    // in another module, the current row is left alone.
    for (int row = 0; row < data->RowCount(); ++row)
        if (data->RowValue(row, sct).toString().trimmed() == keepSection_
            && data->RowValue(row, val).toString().trimmed() == keepValue_) {
            data->SetCurrentRow(row);
            break;
        }
}
