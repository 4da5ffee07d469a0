/*
 * Binds one report to the call points of the program and edits the number of copies and the unload
 * flag of each binding. The constructor loads the points with their reports into points_, a
 * working copy; linking, unlinking and cell edits change only this copy and set modified_, until
 * SavePoints writes the bindings of this report to the database. BuildTree fills two views from
 * the copy, a pair of lists and a tree, whose items carry the point's ID in Qt::UserRole. Both
 * views lead to ShowPoint, which sets current_, the grid's row count and the two commands. After a
 * rebuild the point is found again by its ID.
 */
#include "libmain/print/xlreports/gui/xleditorpoint.h"

#include "libmain/arm/virtualarm.h"
#include "libmain/db/lwdatabaselist.h"
#include "libmain/db/lwquery.h"
#include "libmain/db/runquery.h"
#include "libmain/forms/editstrings.h"
#include "libmain/print/xlreports/xlobject.h"
#include "libmain/print/xlreports/xlreptables.h"
#include "libmain/settings/lwinifile.h"
#include "libmain/settings/lwsqlinifile.h"
#include "platform/dialogs.h"

#include <QAction>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QSplitter>
#include <QTabWidget>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// The rows of a bound point; an unbound one shows 0-3 and the comment.
enum : int { rCaption, rPointID, rParams, rUseForm, rCopies, rSeparated, rComment };

// Used as the minimum width when no setting can be read, and as the default when the width is
// written back.
constexpr int kGridSelWidth = 250;

// A cell has room for one line, so "a\nb" is shown as "a..."; EditButtonPress opens the whole
// text.
QString Shown(const QString& text)
{
    const QStringList lines = text.split(u'\n');
    return lines.size() > 1 ? lines.first() + QStringLiteral("...") : text;
}

QTreeWidget* PointList(QWidget* parent, const char* name, const QString& caption)
{
    auto* list = new QTreeWidget(parent);
    list->setObjectName(QLatin1String(name));
    list->setHeaderLabels({caption});
    list->setRootIsDecorated(false);
    list->setSelectionBehavior(QAbstractItemView::SelectRows);
    list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list->header()->setSectionsClickable(false);
    return list;
}

} // namespace

// The pointer leads into Reports and holds only until that list changes. Null means the report is
// not bound at this point.
TXLPointReport* TEditPoint::Attachment(int reportID)
{
    for (TXLPointReport& report : Reports)
        if (report.ID == reportID)
            return &report;
    return nullptr;
}

TFormXLPoint::TFormXLPoint(TXLObject& object, int reportID, const QString& reportName, QWidget* parent)
    : TCustomXLLstForm(parent), object_(object), reportID_(reportID), reportName_(reportName)
{
    setObjectName(QStringLiteral("FormXLPoint"));
    btnLink_ = AddCommand("BtnLink", QStringLiteral("Подключить отчет к точке вызова"));
    btnUnLink_ = AddCommand("BtnUnLink", QStringLiteral("Отключить отчет от точки вызова"));
    connect(btnLink_, &QAction::triggered, this, &TFormXLPoint::BtnLinkClick);
    connect(btnUnLink_, &QAction::triggered, this, [this] { BtnUnLinkClick(true); });

    // Every point of the program with every report bound at it here,
    // whoever may run it.
    const TXLReportPointData& registry = GetXLReportPoints();
    TLwQuery q(GetCurDatabaseName());
    for (int i = 0; i < registry.Count(); ++i) {
        const TXLReportPointItem& item = registry.GetItem(i);
        TEditPoint point;
        point.PointID = item.PointID;
        point.Caption = item.Caption;
        point.Comment = item.Comment;
        point.UseForm = item.UseForm;
        point.Params = item.Params;
        // A failed query is shown and the loop goes on, so the point is still listed, only without
        // reports. The same happens when the report tables do not exist.
        try {
            if (HasXLReportTables())
                point.Reports = XLPointReports(q, CurArmLabel(), item.PointID);
        } catch (const std::exception& e) {
            ShowQueryError(e);
        }
        points_.append(point);
    }

    // The tree goes into the page "Дерево"; the lists into "Список".
    auto* splitter = findChild<QSplitter*>(QStringLiteral("Splitter1"));
    // Created without a parent; insertWidget below hands it to the splitter, which then owns it.
    pages_ = new QTabWidget;
    pages_->setObjectName(QStringLiteral("Pages"));
    auto* listPage = new QWidget(pages_);
    auto* listLayout = new QHBoxLayout(listPage);
    listLayout->setContentsMargins(0, 0, 0, 0);
    gridSel_ = PointList(listPage, "GridSel", QStringLiteral("Точки привязки"));
    gridList_ = PointList(listPage, "GridList", QStringLiteral("Доступные точки"));
    auto* spGrid = new QWidget(listPage);
    spGrid->setObjectName(QStringLiteral("spGrid"));
    auto* arrows = new QVBoxLayout(spGrid);
    arrows->addStretch();
    btnSel_ = new QToolButton(spGrid);
    btnSel_->setObjectName(QStringLiteral("BtnSel"));
    btnSel_->setText(QStringLiteral("<"));
    btnList_ = new QToolButton(spGrid);
    btnList_->setObjectName(QStringLiteral("BtnList"));
    btnList_->setText(QStringLiteral(">"));
    arrows->addWidget(btnSel_);
    arrows->addWidget(btnList_);
    arrows->addStretch();
    // There may be no settings object, in which case the default width is used.
    const TLwSqlIniFile* ini = ProgramSettings();
    gridSel_->setMinimumWidth(ini ? ini->ReadInteger(SettingsSection(), QStringLiteral("GridSelWidth"), kGridSelWidth)
                                  : kGridSelWidth);
    listLayout->addWidget(gridSel_, 1);
    listLayout->addWidget(spGrid);
    listLayout->addWidget(gridList_, 1);
    pages_->addTab(listPage, QStringLiteral("Список"));
    auto* treePage = new QWidget(pages_);
    auto* treeLayout = new QVBoxLayout(treePage);
    treeLayout->setContentsMargins(0, 0, 0, 0);
    // Adding the tree to this layout moves it out of the place it had in the base form.
    treeLayout->addWidget(eTree());
    pages_->addTab(treePage, QStringLiteral("Дерево"));
    splitter->insertWidget(0, pages_);
    splitter->setStretchFactor(0, 1);

    connect(btnSel_, &QToolButton::clicked, this, &TFormXLPoint::BtnSelClick);
    connect(btnList_, &QToolButton::clicked, this, &TFormXLPoint::BtnListClick);
    for (QTreeWidget* list : {gridSel_, gridList_})
        connect(list, &QTreeWidget::itemSelectionChanged, this, [this, list] {
            // Selection changes made by code under listing_ are not the user's choice and must not
            // change the current point.
            if (!listing_)
                ListClicked(list);
        });
    // Connected last, because QTabWidget also emits currentChanged when its first tab is added,
    // and PageChange should not run during construction.
    connect(pages_, &QTabWidget::currentChanged, this, &TFormXLPoint::PageChange);
}

TFormXLPoint::~TFormXLPoint()
{
    // The child widgets are destroyed only after this body, so the list's width can still be read
    // here.
    IniWriteIntegerDef(SettingsSection(), QStringLiteral("GridSelWidth"), gridSel_->width(), kGridSelWidth);
}

// The comparison ignores case, and an unknown ID gives null. The pointer leads into points_, which
// is filled only in the constructor, so current_ survives a rebuild of the views.
TEditPoint* TFormXLPoint::FindPoint(const QString& pointID)
{
    for (TEditPoint& point : points_)
        if (point.PointID.compare(pointID, Qt::CaseInsensitive) == 0)
            return &point;
    return nullptr;
}

void TFormXLPoint::BuildTree()
{
    listing_ = true;
    gridSel_->clear();
    gridList_->clear();
    TXLTreeNode* root = AddNode(nullptr, QStringLiteral("Доступные точки вызова"), 0, 0);
    for (TEditPoint& point : points_) {
        // Linked is worked out anew from Reports on each build. Copies and Separated are
        // overwritten only where the report is bound, so a point that was just unlinked keeps its
        // last values and gets them back if it is linked again.
        point.Linked = false;
        // Point nodes have key 0 and report nodes the report's ID, but both carry the point's ID,
        // so selecting any report under a point shows that point.
        TXLTreeNode* node = AddNode(root, point.Caption, 0, 0);
        node->setData(0, Qt::UserRole, point.PointID);
        for (const TXLPointReport& report : point.Reports) {
            TXLTreeNode* child = AddNode(node, report.Name, report.ID, 0);
            child->setData(0, Qt::UserRole, point.PointID);
            if (report.ID == reportID_) {
                point.Copies = report.Copies;
                point.Separated = report.Separated;
                point.Linked = true;
            }
        }
        auto* item = new QTreeWidgetItem(point.Linked ? gridSel_ : gridList_, {point.Caption});
        item->setData(0, Qt::UserRole, point.PointID);
    }
    btnSel_->setEnabled(gridList_->topLevelItemCount() > 0);
    btnList_->setEnabled(gridSel_->topLevelItemCount() > 0);
    listing_ = false;
}

// The key alone does not identify a node: point nodes share key 0, and one report may stand under
// several points. So selectName_ and SelectKey must both match: key 0 finds the point's own node,
// reportID_ the report's node below it. Without a match the root is selected, which carries no
// point ID.
void TFormXLPoint::SelectCurrentNode()
{
    QTreeWidgetItem* found = nullptr;
    for (QTreeWidgetItemIterator it(eTree()); *it && !found; ++it) {
        auto* node = dynamic_cast<TXLTreeNode*>(*it);
        if (node && node->data(0, Qt::UserRole).toString().compare(selectName_, Qt::CaseInsensitive) == 0
            && !selectName_.isEmpty() && node->Key == SelectKey)
            found = node;
    }
    if (!found)
        found = eTree()->topLevelItem(0);
    eTree()->expandAll();
    if (found) {
        eTree()->setCurrentItem(found);
        eTree()->scrollToItem(found);
    }
    NodeChanged(dynamic_cast<TXLTreeNode*>(found));
}

void TFormXLPoint::NodeChanged(TXLTreeNode* node)
{
    ShowPoint(node ? FindPoint(node->data(0, Qt::UserRole).toString()) : nullptr);
}

void TFormXLPoint::ShowPoint(TEditPoint* point)
{
    current_ = point;
    // Both commands start disabled; in an editable form with a point exactly one is then enabled,
    // depending on whether the report is attached.
    btnLink_->setEnabled(false);
    btnUnLink_->setEnabled(false);
    SetRowCount(point ? (point->Linked ? 7 : 5) : 0);
    if (point && Editable()) {
        const bool attached = point->Attachment(reportID_) != nullptr;
        btnUnLink_->setEnabled(attached);
        btnLink_->setEnabled(!attached);
    }
}

void TFormXLPoint::ListClicked(QTreeWidget* list)
{
    const QList<QTreeWidgetItem*> selected = list->selectedItems();
    // Clearing a selection also gets here, and the current point is then kept.
    if (selected.isEmpty())
        return;
    // The two lists act as one selection, so a pick in one clears the other.
    listing_ = true;
    (list == gridSel_ ? gridList_ : gridSel_)->clearSelection();
    listing_ = false;
    ShowPoint(FindPoint(selected.first()->data(0, Qt::UserRole).toString()));
}

void TFormXLPoint::SelectInList(QTreeWidget* list, const QString& pointID)
{
    for (int i = 0; i < list->topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = list->topLevelItem(i);
        if (item->data(0, Qt::UserRole).toString().compare(pointID, Qt::CaseInsensitive) == 0) {
            list->setCurrentItem(item);
            item->setSelected(true);
            list->setFocus();
            return;
        }
    }
}

// Selects the point on whichever page is open; in the tree this is the point's node, not the
// report's. ShowPoint is called in both cases, because a list whose item is already selected sends
// no signal, and the rows and commands would stay out of date.
void TFormXLPoint::SelectPoint(const QString& pointID)
{
    TEditPoint* point = FindPoint(pointID);
    if (!point)
        return;
    if (pages_->currentIndex() == 0) {
        SelectInList(point->Linked ? gridSel_ : gridList_, point->PointID);
    } else {
        selectName_ = point->PointID;
        SelectKey = 0;
        SelectCurrentNode();
    }
    ShowPoint(point);
}

void TFormXLPoint::BtnLinkClick()
{
    if (!Editable() || !current_ || current_->Attachment(reportID_))
        return;
    // The new binding takes the copies and the flag remembered at the point.
    current_->Reports.append({reportID_, reportName_, current_->Copies, current_->Separated});
    selectName_ = current_->PointID;
    SelectKey = reportID_;
    modified_ = true;
    // The ID is copied because the rebuild may set current_ anew.
    const QString id = current_->PointID;
    RebuildTree();
    SelectPoint(id);
}

// The command and the Delete key ask first; the arrow between the lists does not.
void TFormXLPoint::BtnUnLinkClick(bool ask)
{
    if (!Editable() || !current_ || !current_->Attachment(reportID_))
        return;
    if (ask
        && Dialogs().MessageDlg(QStringLiteral("Отключить отчет от точки вызова \"") + current_->Caption
                                    + QStringLiteral("\" ?"),
                                TMsgDlgType::Confirmation, mbYes | mbNo, QStringLiteral("Отключение отчета"))
               != mrYes)
        return;
    SelectKey = 0;
    selectName_ = current_->PointID;
    // Removes every entry of this report. Stepping back after removeAt keeps the next entry from
    // being skipped: after removing index 1, the former index 2 is at 1 and is checked next.
    for (int i = 0; i < current_->Reports.size(); ++i)
        if (current_->Reports[i].ID == reportID_)
            current_->Reports.removeAt(i--);
    modified_ = true;
    const QString id = current_->PointID;
    RebuildTree();
    SelectPoint(id);
}

void TFormXLPoint::BtnSelClick()
{
    // The current point can outlast the selection in its list, so the arrow needs a selected row
    // as well.
    if (!current_ || current_->Linked || gridList_->selectedItems().isEmpty())
        return;
    BtnLinkClick();
}

void TFormXLPoint::BtnListClick()
{
    if (!current_ || !current_->Linked || gridSel_->selectedItems().isEmpty())
        return;
    BtnUnLinkClick(false);
}

void TFormXLPoint::PageChange(int index)
{
    if (index == 1) {
        // On the way to the tree the selected list row decides the node: a row of bound points
        // leads to the report's node under the point, a row of available ones to the point's own
        // node.
        QList<QTreeWidgetItem*> sel = gridSel_->selectedItems();
        const bool attached = !sel.isEmpty();
        if (sel.isEmpty())
            sel = gridList_->selectedItems();
        selectName_ = sel.isEmpty() ? QString() : sel.first()->data(0, Qt::UserRole).toString();
        SelectKey = attached ? reportID_ : 0;
        SelectCurrentNode();
    } else {
        // On the way back, old selections are cleared silently, then the point last shown in the
        // tree is selected in the list it now belongs to.
        listing_ = true;
        gridSel_->clearSelection();
        gridList_->clearSelection();
        listing_ = false;
        if (current_)
            SelectInList(current_->Linked ? gridSel_ : gridList_, current_->PointID);
    }
}

void TFormXLPoint::TreeKey(int key)
{
    if (!current_)
        return;
    // Whether the form is editable is checked inside the two handlers.
    if (key == Qt::Key_Insert && !current_->Attachment(reportID_))
        BtnLinkClick();
    else if (key == Qt::Key_Delete && current_->Attachment(reportID_))
        BtnUnLinkClick(true);
}

// Translates a grid row into a row constant, since an unbound point has no rows for copies and the
// flag: row 4 is rCopies for a bound point and rComment for an unbound one. Without a point it
// gives -1, which matches no constant; methods that compare the result with a constant rely on
// this before they use current_.
int TFormXLPoint::RowKind(int row) const
{
    if (!current_)
        return -1;
    if (current_->Linked)
        return row;
    return row == 4 ? rComment : row;
}

QString TFormXLPoint::GetCellText(int column, int row) const
{
    static const char* const captions[] = {
        "Точка вызова",       "Наименование для запросов",     "Список параметров",
        "Используется форма", "Количество копий по умолчанию", "Выгружать Excel из памяти после печати",
        "Комментарий"};
    const int kind = RowKind(row);
    if (kind < 0 || kind > rComment)
        return {};
    if (column == 0)
        return QString::fromUtf8(captions[kind]);
    switch (kind) {
    case rCaption:
        return current_->Caption;
    case rPointID:
        return current_->PointID;
    case rParams:
        // Capitals mark a list that has parameters, small letters an empty one.
        return current_->Params.isEmpty() ? QStringLiteral("(список)") : QStringLiteral("(СПИСОК)");
    case rUseForm:
        return XLYesNo(current_->UseForm);
    case rCopies:
        return QString::number(current_->Copies);
    case rSeparated:
        return XLYesNo(current_->Separated);
    case rComment:
        return Shown(current_->Comment);
    }
    return {};
}

TXLEditStyle TFormXLPoint::GetEditStyle(int row) const
{
    const int kind = RowKind(row);
    if (kind == rParams || kind == rComment)
        return TXLEditStyle::Ellipsis;
    if (kind == rSeparated || kind == rUseForm)
        return TXLEditStyle::PickList;
    return TXLEditStyle::Simple;
}

QStringList TFormXLPoint::GetEditList(int row) const
{
    const int kind = RowKind(row);
    // The form row has a list too, but GetEditCanModify does not let it be changed.
    return kind == rUseForm || kind == rSeparated ? QStringList{XLYesNo(false), XLYesNo(true)} : QStringList();
}

bool TFormXLPoint::GetCellReadOnly(int row) const
{
    return RowKind(row) != rCopies;
}

bool TFormXLPoint::GetEditCanModify(int row) const
{
    const int kind = RowKind(row);
    // The buttons that only show something work in every row.
    return kind == rCopies || kind == rSeparated || kind == rParams || kind == rComment;
}

bool TFormXLPoint::EditAcceptKey(int row, QChar key) const
{
    return RowKind(row) != rCopies || key.isDigit();
}

void TFormXLPoint::SetEditText(int row, const QString& text)
{
    if (RowKind(row) != rCopies)
        return;
    bool ok = false;
    int copies = text.trimmed().toInt(&ok);
    // Text that is no number, does not fit an int or is below 1 counts as one copy: "", "0" and
    // "-2" give 1, while " 3 " gives 3.
    if (!ok || copies <= 0)
        copies = 1;
    // Confirming the same number does not mark the page as modified.
    if (copies == current_->Copies)
        return;
    current_->Copies = copies;
    // The value is kept twice: the grid shows the point's, SavePoints writes the attachment's, and
    // BuildTree copies the attachment's back over the point's. Changing only one would lose the
    // edit.
    if (TXLPointReport* report = current_->Attachment(reportID_))
        report->Copies = copies;
    modified_ = true;
}

// Updates the point and its attachment together, as for the copies. It needs a current point,
// which the callers make sure of through RowKind.
void TFormXLPoint::SetSeparated(bool on)
{
    current_->Separated = on;
    if (TXLPointReport* report = current_->Attachment(reportID_))
        report->Separated = on;
    modified_ = true;
}

void TFormXLPoint::EditChange(int row, const QString& text)
{
    if (RowKind(row) == rSeparated)
        SetSeparated(text == XLYesNo(true));
}

bool TFormXLPoint::EditSelectNext(int row)
{
    if (RowKind(row) != rSeparated)
        return false;
    SetSeparated(!current_->Separated);
    return true;
}

void TFormXLPoint::EditButtonPress(int row)
{
    const int kind = RowKind(row);
    if (kind == rParams) {
        // The dialog gets a local list made from the parameters, numbered from 1, so nothing done
        // there reaches the point.
        QStringList lines;
        for (int i = 0; i < current_->Params.size(); ++i) {
            const TXLPointParam& param = current_->Params[i];
            lines << u'[' + QString::number(i + 1) + u']' << QStringLiteral("Название    : ") + param.Name
                  << QStringLiteral("Тип         : ")
                         + (param.Kind == 0 ? QStringLiteral("Значение") : QStringLiteral("Таблица"))
                  << QStringLiteral("Комментарий : ") + param.Caption << QString();
        }
        EditStringsDialog(QStringLiteral("Просмотр списка параметров"), lines, false, this);
    } else if (kind == rComment) {
        QStringList lines = current_->Comment.split(u'\n');
        EditStringsDialog(QStringLiteral("Комментарий"), lines, false, this);
    }
}

// Gathers this report's binding from every point, including those not changed; if it is bound
// nowhere, an empty list is passed on. The target database is the caller's choice, while loading
// used the current one.
void TFormXLPoint::SavePoints(const QString& databaseName)
{
    QList<TXLPointLink> links;
    for (TEditPoint& point : points_)
        if (const TXLPointReport* report = point.Attachment(reportID_))
            links.append({point.PointID, report->Copies, report->Separated});
    TLwQuery q(databaseName);
    XLSavePoints(q, CurArmLabel(), reportID_, links);
    // Cleared only after the write returns, so an exception leaves the page marked as modified.
    modified_ = false;
}
