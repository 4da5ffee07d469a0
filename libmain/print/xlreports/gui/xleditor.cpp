/*
 * Edits the definition of one Excel report in a card: header fields, SQL scripts, workbook
 * template, icon, and tabs for queries, filter, parameters, entry points and user access. SetRec
 * takes a private copy of the header record, BindControls and FormShow fill the card from it and
 * from object_, and ApplyRec writes everything back in one transaction. Template, icon and scripts
 * live in members beside the record; change flags tell WriteExtras which of the binary ones to
 * store. The first four tabs get their windows on demand through PageForm and share object_, so a
 * tab that was not opened has no window to consult at saving.
 */
#include "libmain/print/xlreports/gui/xleditor.h"

#include "libmain/comp/modalrunner.h"
#include "libmain/print/xlreports/xlreporteditor.h"

#include "libmain/arm/virtualarm.h"
#include "libmain/comp/fldcheckbox.h"
#include "libmain/comp/listoperations.h"
#include "libmain/comp/lweditcustom.h"
#include "libmain/db/lwdatabase.h"
#include "libmain/db/lwdatabaselist.h"
#include "libmain/db/lwquery.h"
#include "libmain/db/queryutils.h"
#include "libmain/db/runquery.h"
#include "libmain/print/gui/officefiles.h"
#include "libmain/print/xlreports/gui/xleditorflt.h"
#include "libmain/print/xlreports/gui/xleditorparam.h"
#include "libmain/print/xlreports/gui/xleditorpoint.h"
#include "libmain/print/xlreports/gui/xleditorquery.h"
#include "libmain/print/xlreports/gui/xleditorsql.h"
#include "libmain/print/xlreports/xledit.h"
#include "libmain/print/xlreports/xlobject.h"
#include "libmain/print/xlreports/xlreptables.h"
#include "libmain/records/fldrec.h"
#include "libmain/settings/lwinifile.h"
#include "libmain/settings/lwsqlinifile.h"
#include "libmain/util/dates.h"
#include "libmain/util/sqltext.h"
#include "platform/dialogs.h"
#include "platform/exception.h"
#include "platform/pg/pgconnection.h"

#include <QBuffer>
#include <QDate>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// The values are both tab positions in pages_ and indexes into forms_, so they must follow the
// order in which the constructor adds the tabs. pgAccess stays last: PageForm uses it as the upper
// bound of the tabs that hold a separate window.
enum : int { pgQuery, pgFilter, pgParam, pgPoint, pgAccess };
const QString kXlEditorSection = QStringLiteral("FormXLBuild");
// Limits what the read-only script boxes show, not what is stored: a first line of 350 characters
// appears as its first 200, while QueryBefore or QueryAfter keeps the whole text.
constexpr int kShownQueryChars = 200;

// The parent owns the new control, so callers keep plain pointers. T must offer SetFieldName,
// which ties the control to a column of the record by name.
template <class T>
T* BoundEdit(QWidget* parent, const char* name, const QString& field)
{
    auto* control = new T(parent);
    control->setObjectName(QLatin1String(name));
    control->SetFieldName(field);
    return control;
}

// Gives a finished SQL literal to place after "Column=". Trimming serves only the emptiness test:
// a script of blank lines becomes NULL, but one with real text is stored with its indentation and
// outer blank lines intact.
QString TextOrNull(const QStringList& lines)
{
    const QString text = lines.join(u'\n');
    return text.trimmed().isEmpty() ? QStringLiteral("NULL") : SqlStr(text);
}

// The reverse of joining with line feeds: "a\n\nb" gives three items, the middle one empty. Empty
// text is caught separately because split would return a list with one empty string, and callers
// treat an empty list as no script.
QStringList LinesOf(const TFldRec* field)
{
    if (!field || field->IsNull())
        return {};
    const QString text = field->GetValue().toString();
    return text.isEmpty() ? QStringList() : text.split(u'\n');
}

} // namespace

// A passed object stays the caller's and must outlive the card; without one the card makes and
// owns its own. The object_ initialiser reads ownObject_, so ownObject_ has to be declared before
// object_ in the class.
TFormXLBuild::TFormXLBuild(QWidget* parent, TXLObject* object)
    : TChildFormAvto(parent),
      ownObject_(object ? nullptr : std::make_unique<TXLObject>()),
      object_(object ? object : ownObject_.get())
{
    setObjectName(QStringLiteral("FormXLBuild"));
    SetBaseCaption(QStringLiteral("Отчет"));
    // Without program settings lastDir_ stays empty and the file dialogs get no starting folder.
    if (const TLwSqlIniFile* ini = ProgramSettings())
        lastDir_ = ini->ReadString(kXlEditorSection, QStringLiteral("LastDir"), QString());

    auto* layout = new QVBoxLayout(Body());
    auto* pMain = new QWidget(Body());
    pMain->setObjectName(QStringLiteral("pMain"));
    auto* grid = new QGridLayout(pMain);
    grid->setContentsMargins(0, 0, 0, 0);
    // The label goes into the given column and the editor into the next one. With column 0 and
    // span 3 the editor covers columns 1 to 3, which fills the four-column row. The label is
    // returned so that a caller can hide it together with its editor.
    auto labelled = [&](int row, int column, const QString& caption, QWidget* editor, int span = 1) {
        auto* label = new QLabel(caption, pMain);
        label->setBuddy(editor);
        // The script editors are plain boxes around a line edit, so the cast gives null for them
        // and they get just the buddy link.
        if (auto* edit = dynamic_cast<TLwEditCustom*>(editor))
            edit->SetLabelControl(label);
        grid->addWidget(label, row, column);
        grid->addWidget(editor, row, column + 1, 1, span);
        return label;
    };
    eName_ = BoundEdit<TFldEdit>(pMain, "eName", QStringLiteral("Name"));
    labelled(0, 0, QStringLiteral("Наименование"), eName_, 3);
    eActiveSheet_ = BoundEdit<TFldEdit>(pMain, "eActiveSheet", QStringLiteral("ActiveSheet"));
    labelled(1, 0, QStringLiteral("Активный лист"), eActiveSheet_, 3);
    eMacroBefore_ = BoundEdit<TFldEdit>(pMain, "eMacroBefore", QStringLiteral("MacroBefore"));
    labelled(2, 0, QStringLiteral("Макрос перед отчетом"), eMacroBefore_);
    eMacroAfter_ = BoundEdit<TFldEdit>(pMain, "eMacroAfter", QStringLiteral("MacroAfter"));
    labelled(2, 2, QStringLiteral("Макрос после отчета"), eMacroAfter_);
    // Builds a read-only line with a "..." button inside a box. The line must remain a direct
    // child of the box, since ApplyModeToControls reaches the box through parentWidget() to keep
    // the button usable. Both are returned: the box goes into the grid, the line is kept for
    // showing text.
    auto queryEditor = [&](const char* name, void (TFormXLBuild::*click)()) {
        auto* box = new QWidget(pMain);
        auto* row = new QHBoxLayout(box);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(0);
        auto* edit = new QLineEdit(box);
        edit->setObjectName(QLatin1String(name));
        edit->setReadOnly(true);
        auto* button = new QToolButton(box);
        button->setObjectName(QLatin1String(name) + QStringLiteral("Button"));
        button->setText(QStringLiteral("..."));
        row->addWidget(edit, 1);
        row->addWidget(button);
        connect(button, &QToolButton::clicked, this, click);
        edit->installEventFilter(this);
        return std::pair{box, edit};
    };
    auto [beforeBox, before] = queryEditor("eQueryBefore", &TFormXLBuild::eQueryBeforeButtonClick);
    auto [afterBox, after] = queryEditor("eQueryAfter", &TFormXLBuild::eQueryAfterButtonClick);
    eQueryBefore_ = before;
    eQueryAfter_ = after;
    labelled(3, 0, QStringLiteral("Запрос перед отчетом"), beforeBox);
    labelled(3, 2, QStringLiteral("Запрос после отчета"), afterBox);
    eComm_ = BoundEdit<TFldEdit>(pMain, "eComm", QStringLiteral("Comm"));
    labelled(4, 0, QStringLiteral("Комментарий"), eComm_);
    eVersion_ = BoundEdit<TFldEdit>(pMain, "EVersion", QStringLiteral("Version"));
    lVersion_ = labelled(4, 2, QStringLiteral("Версия"), eVersion_);

    auto* buttons = new QHBoxLayout;
    btnBrowse_ = new QPushButton(QStringLiteral("Выбрать шаблон"), pMain);
    btnBrowse_->setObjectName(QStringLiteral("BntBrowse"));
    btnTemplate_ = new QPushButton(QStringLiteral("Редактировать шаблон"), pMain);
    btnTemplate_->setObjectName(QStringLiteral("BtnTemplate"));
    connect(btnBrowse_, &QPushButton::clicked, this, &TFormXLBuild::BtnBrowseClick);
    connect(btnTemplate_, &QPushButton::clicked, this, &TFormXLBuild::BtnTemplateClick);
    lIcon_ = new QLabel(QStringLiteral("Иконка"), pMain);
    icoImage_ = new QToolButton(pMain);
    icoImage_->setObjectName(QStringLiteral("IcoImage"));
    icoImage_->setToolTip(QStringLiteral("Нажмите, чтобы выбрать иконку"));
    icoImage_->setFixedSize(24, 24);
    icoImage_->setIconSize(QSize(16, 16));
    btnIcoClear_ = new QToolButton(pMain);
    btnIcoClear_->setObjectName(QStringLiteral("BtnIcoClear"));
    btnIcoClear_->setText(QStringLiteral("X"));
    btnIcoClear_->setToolTip(QStringLiteral("Убрать иконку"));
    connect(icoImage_, &QToolButton::clicked, this, &TFormXLBuild::IcoImageClick);
    connect(btnIcoClear_, &QToolButton::clicked, this, &TFormXLBuild::BtnIcoClearClick);
    eCSVMode_ = BoundEdit<TFldCheckBox>(pMain, "eCSVMode", QStringLiteral("CSVMode"));
    eCSVMode_->setText(QStringLiteral("Строки более 255 символов"));
    eCSVMode_->setToolTip(QStringLiteral("Может быть более медленная передача данных"));
    buttons->addWidget(btnBrowse_);
    buttons->addWidget(btnTemplate_);
    buttons->addSpacing(12);
    buttons->addWidget(lIcon_);
    buttons->addWidget(icoImage_);
    buttons->addWidget(btnIcoClear_);
    buttons->addSpacing(12);
    buttons->addWidget(eCSVMode_);
    buttons->addStretch();
    grid->addLayout(buttons, 5, 0, 1, 4);
    layout->addWidget(pMain);

    pages_ = new QTabWidget(Body());
    pages_->setObjectName(QStringLiteral("Pages"));
    // These pages start as empty shells with a layout; PageForm puts the window in later. Changing
    // the order of the captions means changing the enum as well.
    for (const char* caption : {"Запросы", "Фильтр", "Параметры", "Точки вызова"}) {
        auto* page = new QWidget(pages_);
        auto* pageLayout = new QVBoxLayout(page);
        pageLayout->setContentsMargins(0, 0, 0, 0);
        pages_->addTab(page, QString::fromUtf8(caption));
    }
    // The access page is built at once, unlike the others, and is added after the four above so
    // that its index equals pgAccess.
    auto* access = new QWidget(pages_);
    access->setObjectName(QStringLiteral("pgAccess"));
    auto* accessLayout = new QVBoxLayout(access);
    accessLayout->setContentsMargins(0, 0, 0, 0);
    grid_ = new QTreeWidget(access);
    grid_->setObjectName(QStringLiteral("Grid"));
    grid_->setRootIsDecorated(false);
    grid_->setHeaderLabels({QStringLiteral("Пользователь"), QStringLiteral("Работник")});
    grid_->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid_->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    auto* marks = new QToolBar(QStringLiteral("Отметка"), access);
    marks->setObjectName(QStringLiteral("tbMarks"));
    QAction* setAll = marks->addAction(QStringLiteral("Всем поставить доступ"));
    setAll->setObjectName(QStringLiteral("BtnSetAll"));
    QAction* clearAll = marks->addAction(QStringLiteral("Убрать у всех доступ"));
    clearAll->setObjectName(QStringLiteral("BtnClearAll"));
    connect(setAll, &QAction::triggered, this, [this] { BtnSetAllClick(true); });
    connect(clearAll, &QAction::triggered, this, [this] { BtnSetAllClick(false); });
    accessLayout->addWidget(marks);
    accessLayout->addWidget(grid_, 1);
    pages_->addTab(access, QStringLiteral("Доступы"));
    layout->addWidget(pages_, 1);
    // Connected after the tabs are added, because adding the first tab to an empty QTabWidget
    // already emits currentChanged.
    connect(pages_, &QTabWidget::currentChanged, this, &TFormXLBuild::PageChanged);

    lUserComm_ = new QLabel(PanelBtn());
    lUserComm_->setObjectName(QStringLiteral("lUserComm"));
    lUserComm_->setFrameShape(QFrame::Panel);
    lUserComm_->setFrameShadow(QFrame::Sunken);
    lUserComm_->setAlignment(Qt::AlignCenter);
    // The label takes the leading stretch of the button panel; with any other kind of layout it is
    // left outside the layout.
    if (auto* panel = qobject_cast<QBoxLayout*>(PanelBtn()->layout()))
        panel->insertWidget(0, lUserComm_, 1);
    resize(760, 620);
}

// Keeps the last folder for the next card and deletes the temporary workbook. Whatever the user
// saved in that workbook must have been read by WriteExtras before this point, or it goes with the
// file.
TFormXLBuild::~TFormXLBuild()
{
    IniWriteStringDef(kXlEditorSection, QStringLiteral("LastDir"), lastDir_, QString());
    if (!editedPath_.isEmpty())
        QFile::remove(editedPath_);
}

// The card edits its own copy, so the caller's record is not touched by typing. Being handed that
// same copy again does not copy it a second time, which would drop the object being passed. A null
// record leaves the present copy in place.
void TFormXLBuild::SetRec(TTableRec* rec)
{
    if (rec && rec != copy_.get()) {
        // In copy mode the incoming ID is still that of the original. It is noted here because
        // FormShow needs it to load the definition and template after the card has moved to its
        // own key. The mode therefore has to be set before the record.
        if (Mode() == kOpCopy) {
            const TFldRec* id = rec->FindField(QStringLiteral("ID"));
            sourceKey_ = id && !id->IsNull() ? id->GetAsInteger() : 0;
        }
        auto copy = std::make_unique<TXLHdrRec>(rec->DatabaseName());
        copy->LoadFrom(*rec);
        copy->SaveState();
        copy_ = std::move(copy);
    }
    TChildFormAvto::SetRec(copy_.get());
}

// Returns the card's copy, not the record given to SetRec; null until a record has been set.
TTableRec* TFormXLBuild::GetRec() const
{
    return copy_.get();
}

// Tells whether the record has an optional column such as Picture, Version or CSVMode. Callers use
// it to hide controls and to keep missing columns out of SQL text; it is false while there is no
// record.
bool TFormXLBuild::HasColumn(const QString& name) const
{
    return copy_ && copy_->FindField(name);
}

// Shows the first line only, cut to kShownQueryChars. The cursor goes to the start because setText
// leaves it at the end, which would scroll a long line to its tail.
void TFormXLBuild::ShowQueryText(QLineEdit* edit, const QStringList& lines)
{
    edit->setText(lines.isEmpty() ? QString() : lines.first().left(kShownQueryChars));
    edit->setCursorPosition(0);
}

// Fills what the field-bound controls do not cover: the scripts, the fixed filter condition, the
// icon and the line about the last change. The scripts are read again from the record at each
// call, so the record must hold current text whenever this runs.
void TFormXLBuild::BindControls()
{
    TChildFormAvto::BindControls();
    if (!copy_)
        return;
    QueryBefore = LinesOf(copy_->FindField(QStringLiteral("QueryBefore")));
    QueryAfter = LinesOf(copy_->FindField(QStringLiteral("QueryAfter")));
    ShowQueryText(eQueryBefore_, QueryBefore);
    ShowQueryText(eQueryAfter_, QueryAfter);
    const TFldRec* fix = copy_->FindField(QStringLiteral("FixFltWhere"));
    FixFltWhere = fix && !fix->IsNull() ? fix->GetValue().toString() : QString();
    const int key = GetKeyValue().toInt();
    const bool picture = HasColumn(QStringLiteral("Picture"));
    lIcon_->setVisible(picture);
    icoImage_->setVisible(picture);
    btnIcoClear_->setVisible(picture);
    // An icon already chosen, cleared or copied is marked by pictureChanged_ and must not be
    // overwritten by the stored one when the card is bound again. Bytes that do not decode give a
    // null pixmap, so the button is left without an icon.
    if (picture && key > 0 && !pictureChanged_) {
        QBuffer buffer(&picture_);
        picture_.clear();
        buffer.open(QIODevice::WriteOnly);
        copy_->LoadBlob(QStringLiteral("Picture"), buffer);
        QPixmap pixmap;
        pixmap.loadFromData(picture_);
        icoImage_->setIcon(QIcon(pixmap));
    }
    const bool version = HasColumn(QStringLiteral("Version"));
    eVersion_->setVisible(version);
    lVersion_->setVisible(version);
    eCSVMode_->setVisible(HasColumn(QStringLiteral("CSVMode")));

    QString when;
    // An add mode shows today's date without a time; otherwise the stored ChgDate is shown with
    // its time, or nothing when it is null.
    if (InModeSet(Mode(), TModeSet::Add))
        when = Today().ToQDate().toString(QStringLiteral("dd.MM.yyyy"));
    else if (const TFldRec* date = copy_->FindField(QStringLiteral("ChgDate")); date && !date->IsNull())
        when = date->GetAsDateTime().ToQDateTime().toString(QStringLiteral("dd.MM.yyyy hh:mm"));
    const TFldRec* user = copy_->FindField(QStringLiteral("UserName"));
    lUserComm_->setText(when + u' ' + (user && !user->IsNull() ? user->GetValue().toString() : QString()));
}

// Order matters here: the definition is read under the source key, then the object is switched to
// the card's own key so that later saves go there. Copying report 12 to key 40 loads with code 12
// and continues with code 40. An ordinary card has sourceKey_ 0 and uses its own key for both.
void TFormXLBuild::FormShow()
{
    const int key = GetKeyValue().toInt();
    // A copy takes the definition, template and icon of its original; they
    // are written under the new key at OK.
    object_->SetHdrCode(sourceKey_ ? sourceKey_ : key);
    object_->LoadDefinition();
    object_->SetHdrCode(key);
    if (sourceKey_ && copy_) {
        TLwQuery q(copy_->DatabaseName());
        try {
            RunQueryLines(&q, true,
                          {QStringLiteral("SELECT Template")
                               + (HasColumn(QStringLiteral("Picture")) ? QStringLiteral(", Picture") : QString()),
                           QStringLiteral("FROM XLReportHdr WHERE ID=") + SqlInt(sourceKey_)});
            if (!q.IsEmpty()) {
                template_ = q.ValueAt(0).toByteArray();
                // Marked as changed although the user did nothing, because WriteExtras writes the
                // template only under this flag and the copy would otherwise be stored without
                // one.
                templateChanged_ = true;
                // The second result column exists only when Picture was put into the SELECT, so
                // the same test has to guard reading it.
                if (HasColumn(QStringLiteral("Picture"))) {
                    picture_ = q.ValueAt(1).toByteArray();
                    pictureChanged_ = true;
                }
            }
        } catch (const std::exception& e) {
            ShowQueryError(e);
        }
        q.Close();
    }
    FillAccess();
    TChildFormAvto::FormShow();
    // The tab that is open at the start may have had no currentChanged while the card was visible,
    // so its window is requested explicitly.
    PageChanged(pages_->currentIndex());
}

// The base class sets the controls by mode first; the lines after it loosen or tighten particular
// ones, so the call must stay on top.
void TFormXLBuild::ApplyModeToControls()
{
    TChildFormAvto::ApplyModeToControls();
    const bool edit = InModeSet(Mode(), TModeSet::Edit);
    // The pages can be looked through in every mode; their windows edit only
    // while the card does.
    pages_->setEnabled(true);
    for (int i = 0; i < pages_->count(); ++i)
        pages_->widget(i)->setEnabled(true);
    // Entries are null for tabs not opened yet; those take the current mode when PageForm creates
    // them.
    for (TCustomXLLstForm* form : forms_)
        if (form)
            form->SetEditable(edit);
    grid_->setEnabled(edit);
    for (QAction* action : pages_->widget(pgAccess)->findChild<QToolBar*>()->actions())
        action->setEnabled(edit);
    btnBrowse_->setEnabled(edit);
    // The template and both scripts can be opened for viewing in any mode. ApplyRec writes them
    // only when its state is an editing one.
    btnTemplate_->setEnabled(true);
    eQueryBefore_->parentWidget()->setEnabled(true);
    eQueryAfter_->parentWidget()->setEnabled(true);
}

// Creates the window of a tab at the first request and returns the same one afterwards. The access
// tab and indexes out of range give nullptr, as that tab has no separate window.
QWidget* TFormXLBuild::PageForm(int index)
{
    if (index < 0 || index >= pgAccess)
        return nullptr;
    if (!forms_[index]) {
        QWidget* page = pages_->widget(index);
        TCustomXLLstForm* form = nullptr;
        switch (index) {
        case pgQuery:
            form = new TFormXLQuery(*object_, page);
            break;
        case pgFilter: {
            auto* filter = new TFormXLFlt(*object_, page);
            // The page gets a pointer to the card's own string, not a copy, so CanSave and
            // ApplyRec see its current value without asking the page. The string must live as long
            // as the page does.
            filter->FixFltWhere = &FixFltWhere;
            form = filter;
            break;
        }
        case pgParam:
            form = new TFormXLParam(*object_, page);
            break;
        case pgPoint:
            form =
                new TFormXLPoint(*object_, GetKeyValue().toInt(),
                                 copy_ ? copy_->FieldByName(QStringLiteral("Name"))->GetAsString() : QString(), page);
            break;
        }
        page->layout()->addWidget(form);
        // ApplyModeToControls reaches only windows that exist already, so a late one must be given
        // the mode here.
        form->SetEditable(InModeSet(Mode(), TModeSet::Edit));
        forms_[index] = form;
        // Built now, not when the layout gets round to showing it.
        form->show();
    }
    return forms_[index];
}

// Tab changes while the card is hidden build nothing; FormShow calls this again for the current
// tab.
void TFormXLBuild::PageChanged(int index)
{
    if (isVisible())
        PageForm(index);
}

// The cast holds because PageForm always creates this class for this index. Calling it builds the
// page if it was not opened before; the three accessors below work the same way.
TFormXLQuery* TFormXLBuild::QueryPage()
{
    return static_cast<TFormXLQuery*>(PageForm(pgQuery));
}

TFormXLFlt* TFormXLBuild::FilterPage()
{
    return static_cast<TFormXLFlt*>(PageForm(pgFilter));
}

TFormXLParam* TFormXLBuild::ParamPage()
{
    return static_cast<TFormXLParam*>(PageForm(pgParam));
}

TFormXLPoint* TFormXLBuild::PointPage()
{
    return static_cast<TFormXLPoint*>(PageForm(pgPoint));
}

// Lists the users with a tick for those linked to this report through TblToTbl. The outer join
// keeps users without a link: their DstId is null, reads as 0 and leaves the box empty. Without
// either table the list stays empty.
void TFormXLBuild::FillAccess()
{
    grid_->clear();
    // Stays false until the whole list has been read. WriteAccess relies on it: saving from an
    // empty or partly read list would delete the links of users who are merely not shown.
    accessFilled_ = false;
    if (!copy_ || !TableExists(QStringLiteral("UsrList"), copy_->DatabaseName())
        || !TableExists(QStringLiteral("TblToTbl"), copy_->DatabaseName()))
        return;
    TLwQuery q(copy_->DatabaseName());
    const int key = GetKeyValue().toInt();
    const int me = CurDatabase() ? CurDatabase()->UserCode() : 0;
    const bool add = InModeSet(Mode(), TModeSet::Add);
    try {
        RunQueryLines(&q, true,
                      {QStringLiteral("SELECT Usr.ShrName, Usr.UsrCode, Usr.EmpCode, Usr.Del, Lnk.DstId,"),
                       QStringLiteral("Usr.Comm EmpName"), QStringLiteral("FROM UsrList Usr"),
                       QStringLiteral("LEFT OUTER JOIN TblToTbl Lnk ON"),
                       QStringLiteral("Lnk.SrcTbl=") + SqlStr(QStringLiteral("UsrList")) + QStringLiteral(" AND"),
                       QStringLiteral("Lnk.SrcID=Usr.UsrCode AND"),
                       QStringLiteral("Lnk.DstTbl=") + SqlStr(copy_->TableName()) + QStringLiteral(" AND"),
                       QStringLiteral("Lnk.DstID=") + SqlInt(key), QStringLiteral("WHERE Usr.IsGrp = 0"),
                       QStringLiteral("ORDER BY EmpName, Usr.ShrName")});
        for (; !q.Eof(); q.Next()) {
            auto* item = new QTreeWidgetItem(grid_);
            item->setText(0, q.FieldValue(QStringLiteral("ShrName")).toString());
            item->setText(1, q.FieldValue(QStringLiteral("EmpName")).toString());
            const int code = q.FieldValue(QStringLiteral("UsrCode")).toInt();
            // The user code travels with the row, because WriteAccess builds its lists from the
            // rows and not from the names.
            item->setData(0, Qt::UserRole, code);
            // When adding, the current user starts out ticked, so the author of a report has
            // access unless the tick is removed.
            const bool linked = q.FieldValue(QStringLiteral("DstId")).toInt() != 0 || (add && code == me);
            item->setCheckState(0, linked ? Qt::Checked : Qt::Unchecked);
        }
        accessFilled_ = true;
    } catch (const std::exception& e) {
        ShowQueryError(e);
    }
    q.Close();
}

// Changes the ticks only; the links in the table follow when the card is saved.
void TFormXLBuild::BtnSetAllClick(bool on)
{
    for (int i = 0; i < grid_->topLevelItemCount(); ++i)
        grid_->topLevelItem(i)->setCheckState(0, on ? Qt::Checked : Qt::Unchecked);
}

// The shown line is refreshed only when the script window reports true. The script stays in
// QueryBefore until ApplyRec writes it.
void TFormXLBuild::eQueryBeforeButtonClick()
{
    if (EditSqlScript(QueryBefore, *object_, this))
        ShowQueryText(eQueryBefore_, QueryBefore);
}

void TFormXLBuild::eQueryAfterButtonClick()
{
    if (EditSqlScript(QueryAfter, *object_, this))
        ShowQueryText(eQueryAfter_, QueryAfter);
}

// Takes the whole file into memory, so the file may be moved or deleted before the card is saved.
// Cancelling or a failed open leaves the current template as it was.
void TFormXLBuild::BtnBrowseClick()
{
    const QString path = Dialogs().OpenFileName(QStringLiteral("Выбор шаблона"), lastDir_,
                                                QStringLiteral("Книги (*.xlsx *.xlsm);;Все (*)"));
    if (path.isEmpty())
        return;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        ShowError(QStringLiteral("Не удалось открыть файл ") + path);
        return;
    }
    template_ = file.readAll();
    templateChanged_ = true;
    lastDir_ = QFileInfo(path).absolutePath();
}

// Writes the template to a temporary file and opens it in the desktop's program without waiting
// for it. The extension follows the content: bytes beginning with "PK", the mark of a zip
// container, get .xlsx, and others get .xls.
void TFormXLBuild::BtnTemplateClick()
{
    // The stored template is read only if nothing has replaced it in this card; otherwise the
    // chosen or copied bytes in template_ would be lost.
    if (!templateChanged_ && copy_ && GetKeyValue().toInt() > 0) {
        QBuffer buffer(&template_);
        template_.clear();
        buffer.open(QIODevice::WriteOnly);
        copy_->LoadBlob(QStringLiteral("Template"), buffer);
    }
    if (template_.isEmpty()) {
        ShowMessage(QStringLiteral("Шаблон не выбран"));
        return;
    }
    // The workbook opens in the desktop's program; what is saved there is
    // taken back when the card saves.
    const QString path =
        OfficeTempFile(eName_->text(), template_.startsWith("PK") ? QStringLiteral(".xlsx") : QStringLiteral(".xls"));
    QFile file(path);
    // The written length is compared as well, so a partial write, on a full disk for example, is
    // reported and the workbook is not opened.
    if (!file.open(QIODevice::WriteOnly) || file.write(template_) != template_.size()) {
        ShowError(QStringLiteral("Не удалось записать файл ") + path);
        return;
    }
    file.close();
    // Only one temporary workbook is tracked, so an earlier one under another name is removed
    // before its path is forgotten.
    if (!editedPath_.isEmpty() && editedPath_ != path)
        QFile::remove(editedPath_);
    editedPath_ = path;
    // Taken after the file is closed, so that the card's own write is part of the remembered time.
    // Any later difference then means the file was saved elsewhere, which is what WriteExtras
    // looks for.
    editedAt_ = QFileInfo(path).lastModified();
    OpenDocument(path);
}

void TFormXLBuild::IcoImageClick()
{
    if (!InModeSet(Mode(), TModeSet::Edit))
        return;
    const QString path = Dialogs().OpenFileName(QStringLiteral("Выбор иконки"), lastDir_,
                                                QStringLiteral("Иконки (*.ico *.png *.bmp);;Все (*)"));
    if (path.isEmpty())
        return;
    QFile file(path);
    QImage image;
    // A file that cannot be opened gives empty bytes, which fail to decode and so take the same
    // path as a bad image.
    const QByteArray bytes = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    // Only a readable image of exactly 16 by 16 is accepted. Anything else also clears the present
    // icon and marks it changed, so saving then stores NULL.
    if (!image.loadFromData(bytes) || image.height() != 16 || image.width() != 16) {
        ShowMessage(QStringLiteral("Размер картинки должен быть ") + QString::number(image.height()) + u'х'
                    + QString::number(image.width()));
        picture_.clear();
        icoImage_->setIcon(QIcon());
        pictureChanged_ = true;
        return;
    }
    // The original bytes of the file are kept, not the decoded image, so the icon is stored in the
    // format it was chosen in.
    picture_ = bytes;
    pictureChanged_ = true;
    icoImage_->setIcon(QIcon(QPixmap::fromImage(image)));
}

// Empty bytes together with the change flag make WriteExtras write NULL; without the flag the
// stored icon would remain.
void TFormXLBuild::BtnIcoClearClick()
{
    picture_.clear();
    pictureChanged_ = true;
    icoImage_->setIcon(QIcon());
}

// The name is mandatory only while the base class runs its checks; the flag is put back whatever
// the result.
bool TFormXLBuild::CheckAll()
{
    eName_->Required = true;
    const bool ok = TChildFormAvto::CheckAll();
    eName_->Required = false;
    return ok;
}

// Adds the rules of the definition to the base class checks and stops at the first one broken.
// Modes that do not edit, such as deletion, skip them, so an incomplete report can still be
// deleted.
bool TFormXLBuild::CanSave()
{
    if (!TChildFormAvto::CanSave())
        return false;
    if (!InModeSet(Mode(), TModeSet::Edit))
        return true;
    TXLQueryData& queries = object_->Queries;
    for (int ord = 0; ord < queries.Count(); ++ord) {
        auto* q = static_cast<TXLQueryItem*>(queries.FindByOrd(ord));
        if (!q)
            continue;
        // A query with a master needs a range name but may have no SQL text. A query without a
        // master is the opposite: the next test demands SQL but not a range. Blanks count as empty
        // in both.
        if (!q->MasterAlias.isEmpty() && q->RangeName.trimmed().isEmpty()) {
            ShowMessage(QStringLiteral("Подчиненный запрос ") + q->Name
                        + QStringLiteral(" не должен содержать пустой области"));
            return false;
        }
        if (q->MasterAlias.isEmpty() && q->Lines.join(u'\n').trimmed().isEmpty()) {
            ShowMessage(QStringLiteral("Запрос ") + q->Name + QStringLiteral(" должен содержать SQL запрос"));
            return false;
        }
    }
    // A condition of exactly kXLFixFltWhereMax characters still passes.
    if (FixFltWhere.size() > kXLFixFltWhereMax) {
        ShowMessage(XLFixFltWhereTooLong());
        return false;
    }
    return true;
}

// Brings the links in TblToTbl in line with the ticks by difference. With links for users 3 and 5
// and ticks at 5 and 8, the DELETE takes 3, the INSERT adds 8, and the row of 5 is not touched.
// With remove set, all user links of the report go and the ticks are not looked at.
void TFormXLBuild::WriteAccess(int key, bool remove)
{
    // Removal needs no list, so it goes ahead even when the users could not be read.
    if (!accessFilled_ && !remove)
        return;
    TLwQuery q(copy_->DatabaseName());
    const QString where = QStringLiteral("WHERE SrcTbl=") + SqlStr(QStringLiteral("UsrList"))
                          + QStringLiteral(" AND DstTbl=") + SqlStr(copy_->TableName()) + QStringLiteral(" AND DstID=")
                          + SqlInt(key);
    if (remove) {
        RunQueryLines(&q, false, {QStringLiteral("DELETE FROM TblToTbl"), where});
        return;
    }
    QStringList ticked;
    for (int i = 0; i < grid_->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* item = grid_->topLevelItem(i);
        if (item->checkState(0) == Qt::Checked)
            ticked << SqlInt(item->data(0, Qt::UserRole).toInt());
    }
    // The cast is needed for an empty list: PostgreSQL cannot work out the type of a bare ARRAY[].
    // No code matches an empty array, so the DELETE below then removes every user link of this
    // report.
    const QString codes = QStringLiteral("ARRAY[") + ticked.join(u',') + QStringLiteral("]::int[]");
    // Users no longer ticked lose the report; the newly ticked get it.
    RunQueryLines(&q, false,
                  {QStringLiteral("DELETE FROM TblToTbl"), where,
                   QStringLiteral("AND NOT (SrcID = ANY(") + codes + QStringLiteral("))")});
    if (ticked.isEmpty())
        return;
    // The same WHERE text serves inside the subquery, where SrcID=u narrows it to one user. Users
    // who already have a link are passed over, so no duplicate rows arise.
    RunQueryLines(&q, false,
                  {QStringLiteral("INSERT INTO TblToTbl (SrcTbl, SrcID, DstTbl, DstID)"),
                   QStringLiteral("SELECT ") + SqlStr(QStringLiteral("UsrList")) + QStringLiteral(", u, ")
                       + SqlStr(copy_->TableName()) + u',' + SqlInt(key),
                   QStringLiteral("FROM unnest(") + codes + QStringLiteral(") u"),
                   QStringLiteral("WHERE NOT EXISTS (SELECT 1 FROM TblToTbl"), where, QStringLiteral("AND SrcID=u)")});
}

// Writes the columns kept outside the record with one UPDATE of the header row. The scripts go in
// each time; template and icon only when changed, which avoids sending large values that are
// already stored.
void TFormXLBuild::WriteExtras(int key)
{
    // A workbook saved in the outside program since it was opened replaces template_. If the file
    // is gone or cannot be read, the template in memory stands.
    if (!editedPath_.isEmpty() && QFileInfo(editedPath_).lastModified() != editedAt_) {
        QFile file(editedPath_);
        if (file.open(QIODevice::ReadOnly)) {
            template_ = file.readAll();
            templateChanged_ = true;
        }
    }
    QStringList sets{QStringLiteral("QueryBefore=") + TextOrNull(QueryBefore),
                     QStringLiteral("QueryAfter=") + TextOrNull(QueryAfter)};
    if (templateChanged_)
        sets << QStringLiteral("Template=") + (template_.isEmpty() ? QStringLiteral("NULL") : SqlBinary(template_));
    if (pictureChanged_ && HasColumn(QStringLiteral("Picture")))
        sets << QStringLiteral("Picture=") + (picture_.isEmpty() ? QStringLiteral("NULL") : SqlBinary(picture_));
    TLwQuery q(copy_->DatabaseName());
    RunQueryLines(&q, false,
                  {QStringLiteral("UPDATE XLReportHdr SET ") + sets.join(QStringLiteral(", ")),
                   QStringLiteral("WHERE ID=") + SqlInt(key)});
    // Anything but one row means the header no longer exists under this key. The exception leaves
    // ApplyRec before its Commit, so the rest of the definition is not written either.
    if (q.RowsAffected() != 1)
        throw Exception(QStringLiteral("Отчет удален другим пользователем. Определение не записано."));
}

// Saves or deletes the report with all its parts. The cast expects the TXLHdrRec that SetRec
// creates. A failure is shown to the user and returned as false; early returns and exceptions both
// leave before the transaction is committed.
bool TFormXLBuild::ApplyRec(int state, TTableRec* rec)
{
    auto* hdr = static_cast<TXLHdrRec*>(rec);
    TLwVirtualDatabase* db = rec ? rec->GetDatabase() : nullptr;
    // Without a record, a database or a database binding there is nothing to write around the
    // record, so the base class handles it alone.
    if (!hdr || !db || !DbBound)
        return TChildFormAvto::ApplyRec(state, rec);
    const bool edit = InModeSet(state, TModeSet::Edit);
    const int key = GetKeyValue().toInt();
    hdr->Stamping = true;
    if (edit) {
        // Text columns the record writes itself; its update must not put
        // back what it read.
        const std::pair<const char*, QString> texts[] = {{"FixFltWhere", FixFltWhere},
                                                         {"QueryBefore", QueryBefore.join(u'\n')},
                                                         {"QueryAfter", QueryAfter.join(u'\n')}};
        for (const auto& [column, text] : texts) {
            TFldRec* field = hdr->FindField(QLatin1String(column));
            // Columns missing from this database are passed over, and so are blob fields, which do
            // not take their text through the record here.
            if (!field || dynamic_cast<TFldBlob*>(field))
                continue;
            if (text.trimmed().isEmpty())
                field->SetNull();
            else
                field->SetAsString(text);
        }
    }
    try {
        // One transaction: the header, its scripts and template, the
        // definition, the entry points and the access rows, or none of them.
        PgTransaction transaction(db->Connection());
        if (edit) {
            WriteExtras(key);
            object_->SetHdrCode(key);
            if (!object_->SaveDefinition())
                return false;
            // forms_ is read directly rather than through PointPage(), which would build the page
            // just to find nothing modified. A page that was not opened has no changes to save.
            if (TFormXLPoint* points = static_cast<TFormXLPoint*>(forms_[pgPoint]); points && points->Modified())
                points->SavePoints(copy_->DatabaseName());
            WriteAccess(key, false);
        } else if (InModeSet(state, TModeSet::Delete)) {
            WriteAccess(key, true);
        }
        // The record itself goes last but inside the same transaction, so a refusal here also
        // abandons the parts written above.
        if (!TChildFormAvto::ApplyRec(state, rec))
            return false;
        transaction.Commit();
    } catch (const std::exception& e) {
        ShowQueryError(e);
        return false;
    }
    // Reset only after the commit. After a failed save the flags still stand, and the next attempt
    // writes the template and icon again.
    templateChanged_ = false;
    pictureChanged_ = false;
    return true;
}

// Opens the card modally for one report and returns true only when it was accepted. On success key
// receives the card's key, which is how the caller learns the key of an added or copied report;
// otherwise key is unchanged. A report that cannot be read by its key gives false without a card.
bool EditXLReportDefinition(QWidget* parent, int& key, int mode)
{
    TXLHdrRec rec(GetCurDatabaseName());
    if (mode == kOpAdd) {
        rec.Open();
        rec.Clear();
        rec.FieldByName(QStringLiteral("Arm"))->SetAsString(CurArmLabel());
        rec.FieldByName(QStringLiteral("Name"))->SetAsString(QString());
        // Not every database has this column, hence the lookup that may return null. A new report
        // starts with the mode off.
        if (TFldRec* csv = rec.FindField(QStringLiteral("CSVMode")))
            csv->SetAsInteger(0);
    } else if (!rec.ReadByKey(key)) {
        return false;
    }
    try {
        TFormXLBuild card(parent);
        card.LockEnabled = true;
        // The card copies rec in SetRec, so rec serves as the source and does not receive the
        // edits.
        card.InitCard(mode, &rec);
        if (RunModal(card) != QDialog::Accepted)
            return false;
        key = card.GetKeyValue().toInt();
        return true;
    } catch (const EAbort&) {
        return false;
    }
}

// Registers a factory that gives a new card with the passed owner as its parent. No object is
// passed, so such a card creates and owns its own TXLObject.
void InstallXLReportEditor()
{
    SetXLReportEditor([](QWidget* owner) -> QDialog* { return new TFormXLBuild(owner); });
}
