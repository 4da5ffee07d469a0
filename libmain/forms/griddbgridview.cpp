/*
 * Builds a list window on a grid view, with an optional panel of Select and Close buttons and a
 * menu that repeats the tool bar's operations. The panel buttons hold no logic of their own: a
 * click triggers the matching tool-bar action, and each change of that action is copied back to
 * the button. The overrides let the base class work first and then adjust its result, so that
 * order must stay. Settings shared by the windows come from one options object.
 */
#include "libmain/forms/griddbgridview.h"

#include "libmain/comp/gridtoolbarstyle.h"
#include "libmain/comp/listoperations.h"
#include "libmain/comp/lwdbgridview.h"
#include "libmain/forms/toolitemclone.h"
#include "libmain/util/strutils.h"

#include <QAction>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLayout>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QToolBar>

#include <algorithm>

// One object for the whole program, created on first use and handed out by reference. Numerated
// and ActionsMenu are read only while a window is constructed, so later changes to them don't
// reach windows already open.
TGridViewOptions& GridViewOptions()
{
    static TGridViewOptions options;
    return options;
}

TGridDBGridView::TGridDBGridView(QWidget* parent)
    : TGridTools(parent, [](QWidget* panel) -> TLwDBGrid* { return new TLwDBGridView(panel); })
{
    setWindowTitle(QStringLiteral("GridDBGridView"));
    TLwDBGridView* grid = Grid();
    // The rows are chosen with the grid view's own selection, whatever the
    // program says of the data grid's marking.
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->SetMultiSelected(true);
    grid->SetNumerated(GridViewOptions().Numerated);

    if (QAction* all = MenuItem(QStringLiteral("NSelAll"))) {
        all->setObjectName(QStringLiteral("nSelAll"));
        all->setText(QStringLiteral("Отметить все"));
    }

    auto* actions = new QMenu(QStringLiteral("Действия"), MenuBar());
    actions->setObjectName(QStringLiteral("nActionsMenu"));
    actions->menuAction()->setObjectName(QStringLiteral("nActions"));
    // insertMenu puts the new menu in front of the nFind1 item; with a null item Qt would append
    // it at the end.
    MenuBar()->insertMenu(MenuItem(QStringLiteral("nFind1")), actions);
    actions->menuAction()->setVisible(GridViewOptions().ActionsMenu);
    connect(actions, &QMenu::aboutToShow, this, &TGridDBGridView::ActionsOpened);
    // Qt treats a key held by two enabled actions as ambiguous and triggers neither, so the copies
    // must not keep keys once the menu is closed.
    connect(actions, &QMenu::aboutToHide, actions, [actions] { ClearShortCuts(actions); });

    panelBtn_ = new QWidget(this);
    panelBtn_->setObjectName(QStringLiteral("PanelBtn"));
    auto* row = new QHBoxLayout(panelBtn_);
    row->setContentsMargins(4, 4, 4, 4);
    row->setSpacing(4);
    row->addStretch(1);
    auto addButton = [this, row](const char* name, const QString& caption, const QString& hint, const char* source) {
        auto* button = new QPushButton(caption, panelBtn_);
        button->setObjectName(QLatin1String(name));
        button->setToolTip(hint);
        // Enter belongs to the grid: no panel button is the dialog's default.
        button->setAutoDefault(false);
        row->addWidget(button);
        QAction* action = Button(QLatin1String(source));
        connect(button, &QPushButton::clicked, action, &QAction::trigger);
        connect(action, &QAction::changed, this, &TGridDBGridView::UpdatePanelButtons);
        return button;
    };
    btnSelectPan_ =
        addButton("BtnSelectPan", QStringLiteral("Выбрать"), QStringLiteral("Выбрать (Enter)"), "BtnSelect");
    btnExitPan_ = addButton("BtnExitPan", QStringLiteral("Закрыть"), QStringLiteral("Закрыть (Esc)"), "BtnExit");
    layout()->addWidget(panelBtn_);
    panelBtn_->setVisible(UseButtonPanel());
    if (UseButtonPanel()) {
        // The panel's buttons stand for the tool bar's: the actions keep
        // their state (keys and double clicks ask it) but leave the bar.
        ButtonBar()->removeAction(Button(QStringLiteral("BtnSelect")));
        ButtonBar()->removeAction(Button(QStringLiteral("BtnExit")));
    }
    UpdatePanelButtons();
    CollectOperations();
}

TGridDBGridView::~TGridDBGridView()
{
    // The base part outlives this one and still changes its actions while it
    // goes (detaching the data set updates them): the panel must not hear it.
    for (const char* source : {"BtnSelect", "BtnExit"})
        disconnect(Button(QLatin1String(source)), &QAction::changed, this, nullptr);
}

TLwDBGridView* TGridDBGridView::Grid() const
{
    // The cast is unchecked; it holds because the constructor's factory creates nothing but a
    // TLwDBGridView.
    return static_cast<TLwDBGridView*>(TGridTools::Grid());
}

void TGridDBGridView::UpdatePanelButtons()
{
    // An action can report a change while the constructor has made only one of the two buttons.
    if (!btnSelectPan_ || !btnExitPan_)
        return;
    const QAction* select = Button(QStringLiteral("BtnSelect"));
    const QAction* exit = Button(QStringLiteral("BtnExit"));
    // The action's own visible flag is read, which stays valid after the action has left the bar.
    btnSelectPan_->setVisible(select->isVisible());
    btnSelectPan_->setEnabled(select->isEnabled());
    btnExitPan_->setVisible(exit->isVisible());
    btnExitPan_->setEnabled(exit->isEnabled());
}

// Separators don't count as content, so a bar left with two separators and one invisible action is
// hidden. Nothing here shows it again.
void TGridDBGridView::HideEmptyButtonBar()
{
    if (!UseButtonPanel())
        return;
    const QList<QAction*> items = ButtonBar()->actions();
    if (std::none_of(items.begin(), items.end(), [](QAction* a) { return a->isVisible() && !a->isSeparator(); }))
        ButtonBar()->hide();
}

void TGridDBGridView::SetOperations(const TActionSet& operations)
{
    TGridTools::SetOperations(operations);
    if (!panelBtn_)
        return;
    UpdatePanelButtons();
    HideEmptyButtonBar();
}

// Walks submenus recursively and touches only print and export items; the others keep the state
// they already have. Both conditions must hold: an export item with its bit in allowed is still
// disabled when GetGridCanExport is false.
void TGridDBGridView::EnablePrintExport(const QList<QAction*>& actions, const TActionSet& allowed)
{
    for (QAction* action : actions) {
        const int code = TagOperation(ActionTag(action));
        if (code == kOpPrint)
            EnableAction(action, GridViewOptions().Print && allowed.test(code));
        else if (code == kOpExport)
            EnableAction(action, GetGridCanExport() && allowed.test(code));
        if (action->menu())
            EnablePrintExport(action->menu()->actions(), allowed);
    }
}

void TGridDBGridView::ApplyRights()
{
    TGridTools::ApplyRights();
    if (!MenuBar())
        return;
    const TActionSet present = GetOperations();
    // Allowed are the operations present that are either granted or not subject to rights. With
    // print and export present, only export subject to rights and none granted, print stays
    // allowed and export doesn't.
    EnablePrintExport(MenuBar()->actions(), (Rights() & present) | (present & ~GetRightsOperations()));
    if (!GridViewOptions().SaveReport)
        MenuItem(QStringLiteral("nSave"))->setVisible(false);
    if (!GridViewOptions().FileMenu)
        MenuItem(QStringLiteral("nFile"))->setVisible(false);
}

void TGridDBGridView::ShowSetup()
{
    TGridTools::ShowSetup();
    // Only a free-standing window shows the panel; a docked one goes without it.
    panelBtn_->setVisible(UseButtonPanel() && isWindow());
    UpdatePanelButtons();
    HideEmptyButtonBar();
}

void TGridDBGridView::Dock(QWidget* parent)
{
    TGridTools::Dock(parent);
    // Docking with a null parent leaves the panel alone; ShowSetup decides on it again.
    if (parent)
        panelBtn_->hide();
}

void TGridDBGridView::ActionsOpened()
{
    QMenu* menu = MenuItem(QStringLiteral("nActions"))->menu();
    // The items are taken at each opening: from the group when the bar's items have moved to the
    // pop-up menu, else from the bar.
    CloneToolItems(menu, ActionGroup() ? ActionGroup()->Items : ButtonBar()->actions());
}

bool TGridDBGridView::eventFilter(QObject* watched, QEvent* event)
{
    // The grid view has no locator: a typed character opens the find
    // dialog with it.
    if (watched == Grid() && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        const QString text = key->text();
        // Shift is not excluded, so Shift+A opens the dialog with "A". Enter, Esc, Backspace and
        // Space fail the comparison with a space, Delete fails isPrint, and arrow keys carry no
        // text; they all go on to the base filter.
        if (!(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) && text.size() == 1
            && text[0] > u' ' && text[0].isPrint() && !Grid()->AllowEdit() && IsDataSetActive()) {
            Find(true, text);
            return true;
        }
    }
    return TGridTools::eventFilter(watched, event);
}
