/*
 * Keeps the bound controls of the program's windows in one list and runs the reports picked from
 * them. BindControl finds or creates a control's item, copies the point's settings into it and has
 * Update build the menu or connect the click. A pick then goes through ItemClicked or ChooseReport
 * to RunReport, which loads a new report object and takes it through Prepare, Execute and
 * Unprepare, unless OnExecute takes the run over. Busy is set from Prepare to Unprepare, and the
 * two click handlers ChooseReport and ButtonClicked do nothing meanwhile.
 */
#include "libmain/print/xlreports/gui/xlpointmenus.h"

#include "libmain/comp/modalrunner.h"
#include "libmain/filter/dbflt.h"
#include "libmain/filter/fltfield.h"
#include "libmain/print/gui/formselreport.h"
#include "libmain/print/xlreports/gui/formxlreport.h"
#include "libmain/print/xlreports/xlreptables.h"
#include "libmain/records/tablerec.h"
#include "platform/dialogs.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QIcon>
#include <QMenu>
#include <QPixmap>
#include <QScreen>
#include <QWidget>

namespace {

// Owns the items. They are held by pointer, so the addresses given out by BindControl and
// FindBoundControl stay valid when the vector grows.
std::vector<std::unique_ptr<TXLPointControlItem>>& Bound()
{
    static std::vector<std::unique_ptr<TXLPointControlItem>> items;
    return items;
}

// The owner recorded for the registration message: the window of a widget,
// the parent of anything else.
QObject* OwnerOf(QObject* control)
{
    if (auto* w = qobject_cast<QWidget*>(control))
        return w->window();
    // An action placed on a tool bar is thus recorded under the window that holds the bar. A
    // control without a parent gives nullptr, and the constructor then leaves FormName and
    // FormClass empty.
    QObject* owner = control->parent();
    if (auto* w = qobject_cast<QWidget*>(owner))
        return w->window();
    return owner;
}

void UpdateAll()
{
    for (const auto& item : Bound())
        item->Update(item->Point().Reports, true);
}

} // namespace

TXLPointControlItem::TXLPointControlItem(TXLReportPointItem& point, QObject* control)
    : point_(point), control_(control), popup_(new QMenu())
{
    // The names are copied now because Update compares ControlClass with the live class later and
    // needs all four for its message.
    ControlName = control->objectName();
    ControlClass = QString::fromLatin1(control->metaObject()->className());
    if (QObject* owner = OwnerOf(control)) {
        FormName = owner->objectName();
        FormClass = QString::fromLatin1(owner->metaObject()->className());
    }
    popup_->setObjectName(QStringLiteral("XLPointPopup"));
}

TXLPointControlItem::~TXLPointControlItem()
{
    Disconnect();
    // The menu is taken off only if it is still the item's own; one that somebody else has set
    // since stays. This comes before the delete, while ownMenu_ can still be compared. A control
    // already destroyed reads as null here and is passed over.
    if (auto* action = qobject_cast<QAction*>(control_.data()); action && action->menu() == ownMenu_)
        action->setMenu(nullptr);
    delete ownMenu_;
    delete popup_;
}

void TXLPointControlItem::Disconnect()
{
    if (click_)
        QObject::disconnect(click_);
    click_ = {};
}

void TXLPointControlItem::Update(const QList<TXLReportObjectItem>& reports, bool hideWhenEmpty)
{
    Reports = reports;
    if (!control_)
        return;
    // An object's reported class falls back to a base class while its destructors run, so a name
    // differing from the one at binding means the control is no longer what was bound. Its menu
    // and click are then left as they were.
    if (QString::fromLatin1(control_->metaObject()->className()) != ControlClass) {
        Dialogs().MessageDlg(QStringLiteral("Не освобожден компонент ") + ControlName + QStringLiteral(": ")
                                 + ControlClass + QStringLiteral(" принадлежащий ") + FormName + QStringLiteral(": ")
                                 + FormClass,
                             TMsgDlgType::Error, mbOK, QStringLiteral("Ошибка регистрации"));
        return;
    }
    popup_->clear();
    // Update runs again after every refresh; without dropping the old connection one click would
    // open the choice as many times as Update had run.
    Disconnect();
    // With hideWhenEmpty, no reports hides the control and one report shows it; without it the
    // control is shown either way.
    const bool visible = !hideWhenEmpty || !Reports.isEmpty();
    auto* action = qobject_cast<QAction*>(control_.data());
    auto* button = qobject_cast<QAbstractButton*>(control_.data());
    if (action)
        action->setVisible(visible);
    else if (button)
        button->setVisible(visible);
    if (AsMenu) {
        if (action) {
            // The menu is created once and refilled on later updates, so the action keeps the same
            // QMenu.
            if (!ownMenu_) {
                ownMenu_ = new QMenu();
                ownMenu_->setObjectName(QStringLiteral("XLPointMenu"));
            }
            ownMenu_->clear();
            action->setMenu(ownMenu_);
            if (!OnSelect)
                BuildMenu(ownMenu_);
        } else if (button && !Reports.isEmpty()) {
            // The button's menu is not built here but at each click, from the Reports of that
            // moment.
            click_ = QObject::connect(button, &QAbstractButton::clicked, this, [this] { ButtonClicked(); });
        }
        return;
    }
    if (Reports.isEmpty())
        return;
    if (action)
        click_ = QObject::connect(action, &QAction::triggered, this, [this] { ChooseReport(); });
    else if (button)
        click_ = QObject::connect(button, &QAbstractButton::clicked, this, [this] { ChooseReport(); });
}

void TXLPointControlItem::BuildMenu(QMenu* menu)
{
    for (const TXLReportObjectItem& report : Reports) {
        // The id and copies are captured by value, since Update may replace Reports while the
        // menu's actions still exist.
        const int id = report.ID;
        const int copies = report.Copies;
        if (UseForm) {
            QAction* item = menu->addAction(report.Name);
            item->setData(1);
            connect(item, &QAction::triggered, this, [this, id, copies] { ItemClicked(1, id, copies); });
            continue;
        }
        QMenu* sub = menu->addMenu(report.Name);
        // The report's own picture, when it holds one.
        QPixmap picture;
        // Empty or undecodable picture data just leaves the submenu without an icon.
        if (!report.Picture.isEmpty() && picture.loadFromData(report.Picture) && !picture.isNull())
            sub->setIcon(QIcon(picture));
        const struct {
            const char16_t* caption;
            int kind;
        } kinds[] = {{u"Показ", 1}, {u"Печать", 2}, {u"Настройка", 3}};
        for (const auto& k : kinds) {
            QAction* item = sub->addAction(QString::fromUtf16(k.caption));
            item->setData(k.kind);
            const int kind = k.kind;
            connect(item, &QAction::triggered, this, [this, kind, id, copies] { ItemClicked(kind, id, copies); });
        }
    }
}

// Kind 1 shows the report, kind 2 prints it, and kind 3 opens the choice dialog narrowed to this
// report.
void TXLPointControlItem::ItemClicked(int kind, int reportId, int copies)
{
    if (kind == 3)
        ChooseReport(reportId);
    else
        RunReport(reportId, kind == 2, copies, false);
}

void TXLPointControlItem::ButtonClicked()
{
    if (Busy)
        return;
    popup_->clear();
    if (OnSelect) {
        OnSelect(*this);
        return;
    }
    BuildMenu(popup_);
    auto* button = qobject_cast<QAbstractButton*>(control_.data());
    if (!button)
        return;
    QPoint at = button->mapToGlobal(QPoint(0, button->height()));
    const QScreen* screen = button->screen();
    // Tests whether a second button height fits under the button. With a screen 1080 high and a
    // button 30 high at y 1040, 1040 + 60 = 1100 exceeds 1080, so the menu is placed at y 1010
    // instead of 1070.
    if (screen && screen->geometry().height() < button->mapToGlobal(QPoint(0, 0)).y() + 2 * button->height())
        at = button->mapToGlobal(QPoint(0, -button->height()));
    popup_->popup(at);
}

void TXLPointControlItem::ChooseReport(int onlyId)
{
    if (Busy)
        return;
    if (OnSelect) {
        OnSelect(*this);
        return;
    }
    // Only a plain click (onlyId 0) may skip the dialog.
    if (UseForm && Reports.size() == 1 && onlyId == 0) {
        RunReport(Reports.first().ID, false, Reports.first().Copies, false);
        return;
    }
    // An onlyId of 0 lists every report of the point, any other value just the one with that ID.
    QList<TXLReportObjectItem> list;
    for (const TXLReportObjectItem& r : Reports) {
        if (onlyId == 0 || r.ID == onlyId)
            list << r;
    }
    TFormSelReport form;
    if (onlyId != 0)
        form.setWindowTitle(QStringLiteral("Настройка"));
    form.Setup(point_.PointID, list, UseForm);
    // A ChosenID of 0 counts as no choice, even when the dialog was accepted.
    if (RunModal(form) != QDialog::Accepted || form.ChosenID() == 0)
        return;
    RunReport(form.ChosenID(), form.PrintPressed(), form.Copies(), form.DialogPressed());
}

// The order matters: the report must be in the bound list, then its header is read, then its
// definition loaded, and only then are the run's flags set and the handlers called. Each failure
// before that returns false with nothing run.
bool TXLPointControlItem::RunReport(int reportId, bool print, int copies, bool dialog)
{
    const TXLReportObjectItem* report = nullptr;
    for (const TXLReportObjectItem& r : Reports) {
        if (r.ID == reportId)
            report = &r;
    }
    // A report that is gone or no longer bound is said so, not skipped
    // without a word.
    if (!report) {
        ShowError(QStringLiteral("Отчет больше не подключен к точке вызова \"") + point_.Caption + u'"');
        return false;
    }
    // A report object of the run's own, on the database of this moment.
    runObject_ = std::make_unique<TXLObject>();
    TXLObject& object = *runObject_;
    // The bound list can be older than the database, so the header is read again by its key.
    if (!object.Hdr().ReadByKey(reportId)) {
        ShowError(QStringLiteral("Отчет \"") + report->Name
                  + QStringLiteral("\" не найден: его удалил другой пользователь"));
        return false;
    }
    object.SetHdrCode(reportId);
    if (!object.LoadDefinition())
        return false;
    object.PrintFlag = print;
    object.DialogFlag = dialog;
    object.Separated = report->Separated;
    // A copy count below one, such as 0, becomes 1.
    object.Copies = copies < 1 ? 1 : copies;
    object.PointName = point_.PointID;
    object.PointCaption = point_.Caption;
    // OnExecute replaces the whole run: Prepare, Execute and Unprepare are not called here, and
    // the handler finds the loaded report in RunObject.
    if (OnExecute) {
        OnExecute(*this);
        return true;
    }
    if (!Prepare())
        return false;
    Execute();
    Unprepare();
    return true;
}

// Marks the item busy and, without the run window, builds the form that Execute will run. With
// UseForm only the flag is set, as Execute makes its own form.
bool TXLPointControlItem::Prepare()
{
    if (Busy)
        return true;
    if (!UseForm) {
        // A run without the window takes the whole of the report's filter.
        TDBFlt& filter = RunObject().Filters.Filter();
        for (int i = 0; i < filter.Count(); ++i)
            filter.Fields(i)->SetIsOn(true);
        runForm_ = std::make_unique<TFormXLReport>(RunObject(), &Params);
    }
    Busy = true;
    return true;
}

void TXLPointControlItem::Execute()
{
    // Reset for every run, so that a stop asked for by OnBeforeRun last time does not carry over.
    Continue = true;
    if (OnBeforeRun)
        OnBeforeRun(*this);
    if (!Continue)
        return;
    TXLObject& object = RunObject();
    if (UseForm) {
        TFormXLReport form(object, &Params);
        form.SetCopies(object.Copies);
        RunModal(form);
    } else if (Busy && runForm_) {
        runForm_->SetCopies(object.Copies);
        runForm_->Run(object.PrintFlag, object.DialogFlag);
    }
}

// Creates an empty report object when nothing has been run yet, so the reference is always valid;
// the next RunReport replaces the object, so callers must not keep it.
TXLObject& TXLPointControlItem::RunObject()
{
    if (!runObject_)
        runObject_ = std::make_unique<TXLObject>();
    return *runObject_;
}

void TXLPointControlItem::Unprepare()
{
    if (!Busy)
        return;
    Busy = false;
    // The form was built on the run's report object and is released here; the object itself stays
    // available through RunObject.
    runForm_.reset();
}

TXLPointControlItem* BindControl(const QString& pointID, QObject* control, bool hideWhenEmpty, bool asMenu,
                                 std::function<void(TXLPointControlItem&)> onBeforeRun,
                                 std::function<void(TXLPointControlItem&)> onSelect,
                                 std::function<void(TXLPointControlItem&)> onExecute)
{
    if (!control)
        return nullptr;
    // The control starts without a click of ours and hidden when it waits
    // for reports.
    if (TXLPointControlItem* old = FindBoundControl(control))
        old->Update({}, false);
    if (hideWhenEmpty) {
        if (auto* w = qobject_cast<QWidget*>(control))
            w->setVisible(false);
        else if (auto* a = qobject_cast<QAction*>(control))
            a->setVisible(false);
    }
    TXLReportPointData& points = GetXLReportPoints();
    // An unknown point ends the binding only after the control has been reset and, with
    // hideWhenEmpty, hidden, so it does not stay visible with nothing behind it.
    TXLReportPointItem* point = HasXLReportTables() ? points.FindPoint(pointID) : nullptr;
    if (!point)
        return nullptr;
    TXLPointControlItem* item = FindBoundControl(control);
    if (!item) {
        Bound().push_back(std::make_unique<TXLPointControlItem>(*point, control));
        item = Bound().back().get();
        // Connected only for a new item, so binding again adds no second handler.
        QObject::connect(control, &QObject::destroyed, item, [item] {
            auto& items = Bound();
            // The item is looked up by its own address because its pointer to the control is
            // already null when destroyed is emitted. It is released to deleteLater since it is
            // the receiver of the signal being handled.
            for (auto it = items.begin(); it != items.end(); ++it) {
                if (it->get() == item) {
                    it->release()->deleteLater();
                    items.erase(it);
                    return;
                }
            }
        });
    }
    // The handlers and modes are set before Update below, which reads OnSelect and AsMenu to
    // decide what to build.
    item->OnBeforeRun = std::move(onBeforeRun);
    item->OnSelect = std::move(onSelect);
    item->OnExecute = std::move(onExecute);
    item->AsMenu = asMenu;
    item->UseForm = point->UseForm;
    // Cleared first, or binding again would add the point's parameters a second time.
    item->Params.Clear();
    for (const TXLPointParam& p : point->Params) {
        TXLPointParamItem& param = item->Params.Add();
        param.Name = p.Name;
        param.Kind = p.Kind;
        param.Description = p.Caption;
    }
    // Set before Refresh can run, so the new item is already in the list and UpdateAll is in place
    // when the reports arrive.
    points.AfterRefresh = UpdateAll;
    if (points.Loaded)
        item->Update(point->Reports, hideWhenEmpty);
    else
        points.Refresh();
    return item;
}

void UnbindControl(const QString& pointID, QObject* control)
{
    auto& items = Bound();
    for (auto it = items.begin(); it != items.end(); ++it) {
        // Both the control and the point must match, the point's ID without regard to case.
        // Erasing destroys the item, whose destructor drops the click and its menus; the loop ends
        // there because the iterator is no longer valid.
        if ((*it)->Control() == control && (*it)->Point().PointID.compare(pointID, Qt::CaseInsensitive) == 0) {
            items.erase(it);
            return;
        }
    }
}

// BindControl asks here before creating an item, so a control has at most one and the first match
// is the answer.
TXLPointControlItem* FindBoundControl(QObject* control)
{
    for (const auto& item : Bound()) {
        if (item->Control() == control)
            return item.get();
    }
    return nullptr;
}
