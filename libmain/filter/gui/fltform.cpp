/*
 * Runs the window where the user edits a filter's fields and manages its saved configurations.
 * SetFilter attaches a filter, takes a snapshot of its state and fills the grid and the
 * configuration list. Edits go straight into the filter, so cancelling or resetting means loading
 * the snapshot back. Closing passes through done(), which restores or auto-saves first and
 * detaches the filter afterwards. The configuration list starts with an unnamed line, so a line's
 * index is the configuration's index plus one.
 */
#include "libmain/filter/gui/fltform.h"

#include "libmain/comp/controlvalues.h"
#include "libmain/comp/dmbmp.h"
#include "libmain/comp/lwformini.h"
#include "libmain/comp/modalrunner.h"
#include "libmain/filter/dbflt.h"
#include "libmain/filter/fltfield.h"
#include "libmain/filter/fltinilist.h"
#include "libmain/filter/gui/fltgrid.h"
#include "libmain/filter/gui/formfltrow.h"
#include "libmain/settings/programsettings.h"
#include "platform/dialogs.h"
#include "platform/exception.h"

#include <QAction>
#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

const QString& DefaultSuffix()
{
    static const QString suffix = QStringLiteral(" (по умолчанию)");
    return suffix;
}

QAction* AddItem(QMenu* menu, const char* name, const QString& caption, const QKeySequence& keys = {})
{
    QAction* action = menu->addAction(caption);
    action->setObjectName(QString::fromLatin1(name));
    if (!keys.isEmpty())
        action->setShortcut(keys);
    // The window runs these keys itself; the menu only shows them.
    action->setShortcutContext(Qt::WidgetShortcut);
    return action;
}

QPushButton* AddButton(QWidget* panel, const char* name, const QString& caption, const QString& hint)
{
    auto* button = new QPushButton(caption, panel);
    button->setObjectName(QString::fromLatin1(name));
    button->setToolTip(hint);
    // QDialog would otherwise let Enter press one of these buttons while the user is working in
    // the grid.
    button->setAutoDefault(false);
    panel->layout()->addWidget(button);
    return button;
}

// Walks the fields the user edits, depth first, until visit answers false.
bool ForEditedFields(TFltField* field, const std::function<bool(TFltField*)>& visit)
{
    // A field closed to the user hides its whole subtree from the walk, but the answer is true so
    // that its neighbours are still visited. False comes only from visit and ends the walk at
    // every level.
    if (!field->UsrEdit())
        return true;
    if (!visit(field))
        return false;
    for (int i = 0; i < field->SubCount(); ++i)
        if (!ForEditedFields(field->SubFields(i), visit))
            return false;
    return true;
}

} // namespace

TFltForm::TFltForm(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FltForm"));
    resize(393, 330);
    formIni_ = new TLwFormIni(this, false);
    setWindowFlag(Qt::WindowMaximizeButtonHint, true);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->setSpacing(2);

    pServ_ = new QWidget(this);
    pServ_->setObjectName(QStringLiteral("pServ"));
    auto* serv = new QHBoxLayout(pServ_);
    serv->setContentsMargins(0, 0, 0, 0);
    btnSets_ = new QToolButton(pServ_);
    btnSets_->setObjectName(QStringLiteral("BtnSets"));
    btnSets_->setText(QStringLiteral("…"));
    btnSets_->setPopupMode(QToolButton::InstantPopup);
    eVal_ = new QComboBox(pServ_);
    eVal_->setObjectName(QStringLiteral("eVal"));
    serv->addWidget(btnSets_);
    serv->addWidget(eVal_, 1);
    layout->addWidget(pServ_);

    grid_ = new TFltGrid(this);
    grid_->SetUserStyle(true);
    // Mouse events of a scroll area arrive at its viewport, so the filter is installed there and
    // not on the grid.
    grid_->viewport()->installEventFilter(this);
    layout->addWidget(grid_, 1);

    lUsrCnt_ = new QLabel(this);
    lUsrCnt_->setObjectName(QStringLiteral("lUsrCnt"));
    lUsrCnt_->setAlignment(Qt::AlignCenter);
    lUsrCnt_->hide();
    layout->addWidget(lUsrCnt_);

    pBtn_ = new QWidget(this);
    pBtn_->setObjectName(QStringLiteral("pBtn"));
    // AddButton puts each button into the panel's layout, so the layout has to exist before the
    // first call.
    pBtn_->setLayout(new QHBoxLayout);
    pBtn_->layout()->setContentsMargins(0, 0, 0, 0);
    butReset_ = AddButton(pBtn_, "ButReset", QStringLiteral("Вернуть"),
                          QStringLiteral("Вернуть все значения до редактирования"));
    btnClear_ = AddButton(pBtn_, "BtnClear", QStringLiteral("Выключить"), QStringLiteral("Выключить все поля"));
    butOk_ = AddButton(pBtn_, "ButOk", QStringLiteral("Применить"), QStringLiteral("Применить фильтр (F2)"));
    butOk_->setIcon(DMBmp().Icon(24));
    butCancel_ = AddButton(pBtn_, "ButCancel", QStringLiteral("Отказ"), QStringLiteral("Отказ (F10)"));
    butCancel_->setIcon(DMBmp().Icon(25));
    layout->addWidget(pBtn_);

    timer_ = new QTimer(this);
    timer_->setObjectName(QStringLiteral("Timer"));
    // A hint stays for at least 200 ms: until the timer fires, mouse moves right after the click
    // do not remove it.
    timer_->setInterval(200);
    timer_->setSingleShot(true);
    connect(timer_, &QTimer::timeout, this, [this] { hintMayHide_ = true; });

    fltMenu_ = new QMenu(this);
    fltMenu_->setObjectName(QStringLiteral("FltMenu"));
    nSave_ = AddItem(fltMenu_, "nSave", QStringLiteral("Сохранить"), QKeySequence(Qt::CTRL | Qt::Key_F7));
    nSaveAs_ = AddItem(fltMenu_, "nSaveAs", QStringLiteral("Сохранить как ..."), QKeySequence(Qt::Key_F7));
    nRename_ = AddItem(fltMenu_, "nRename", QStringLiteral("Сменить название"));
    nDel_ = AddItem(fltMenu_, "nDel", QStringLiteral("Удалить"));
    nReload_ = AddItem(fltMenu_, "nReload", QStringLiteral("Перечитать текущую"));
    fltMenu_->addSeparator();
    nDef_ = AddItem(fltMenu_, "nDef", QStringLiteral("По умолчанию"));
    nDef_->setCheckable(true);
    nSaveLast_ = AddItem(fltMenu_, "nSaveLast", QStringLiteral("Автосохранение"));
    nSaveLast_->setCheckable(true);
    btnSets_->setMenu(fltMenu_);

    connect(nSave_, &QAction::triggered, this, &TFltForm::SaveConfig);
    connect(nSaveAs_, &QAction::triggered, this, &TFltForm::SaveConfigAs);
    connect(nRename_, &QAction::triggered, this, &TFltForm::RenameConfig);
    connect(nDel_, &QAction::triggered, this, &TFltForm::DeleteConfig);
    // The reloaded line is normally the current configuration, which ChooseConfig would skip
    // unless forced.
    connect(nReload_, &QAction::triggered, this, [this] { ChooseConfig(eVal_->currentIndex(), true); });
    connect(nDef_, &QAction::triggered, this, &TFltForm::ToggleDefault);
    connect(nSaveLast_, &QAction::triggered, this, &TFltForm::ToggleAutoSave);
    // The activated signal reports the user's choices only, so setting the index from code does
    // not load a configuration.
    connect(eVal_, &QComboBox::activated, this, [this](int index) { ChooseConfig(index, false); });
    connect(butOk_, &QPushButton::clicked, this, &TFltForm::Apply);
    connect(butCancel_, &QPushButton::clicked, this, [this] {
        cancelled_ = true;
        reject();
    });
    connect(butReset_, &QPushButton::clicked, this, &TFltForm::Reset);
    connect(btnClear_, &QPushButton::clicked, this, [this] {
        // The text in the open editor is written before the fields go off, not after them.
        grid_->CommitEdit();
        if (filter_)
            filter_->SetAllOn(false);
    });
    grid_->OnClueClick = [this](TFltGrid*, int, int) { ShowFieldProperties(); };

    // Puts the controls into their state for no filter, the same one done() returns them to.
    SetFilter(nullptr);
}

// After done() the filter is detached and closed_ is set, so the save here serves a window
// destroyed while still in use, such as an embedded one.
TFltForm::~TFltForm()
{
    // An embedded window's host decides the result: whatever it was, only
    // a cancel skips the auto-save.
    if (filter_ && !cancelled_ && !closed_)
        SaveLastConfig();
    if (!embedded_)
        formIni_->SaveIfAutoSave();
    // The callback holds a pointer to this window and must not stay in a filter that lives longer.
    if (filter_)
        filter_->OnSaveLastConfig = nullptr;
    grid_->SetFilter(nullptr);
}

void TFltForm::SetFilter(TDBFlt* filter)
{
    // The old filter has to lose its callback before the pointer to it is overwritten.
    if (filter_)
        filter_->OnSaveLastConfig = nullptr;
    filter_ = filter;
    grid_->SetFilter(filter);
    // Cleared after the grid has taken the filter, so that only later edits count as changes.
    grid_->Modified = false;
    // This may be null. The configuration list is then disabled and the menu actions that work on
    // configurations are hidden.
    item_ = filter ? IniFltList().FindSection(FltIniKey(filter)) : nullptr;
    nSaveLast_->setChecked(filter ? FltAutoSave(filter) : GlbOptions().VarFltDefaultAutoSave);
    if (filter) {
        eVal_->setEnabled(item_ != nullptr);
        FillConfigs(filter->AutoRead());
        // FillConfigs only selects a line and loads no values, so the snapshot is the state the
        // filter came with. Reset and a cancelled dialog go back to it.
        filter->SaveState(snapshot_);
        setWindowTitle(filter->Title);
        if (!embedded_) {
            grid_->setFocus();
            // The size the user last left the window at comes when it shows,
            // after the fitted one, and wins.
            FitToLines();
        }
        UpdateHiddenCount();
        grid_->OnUsrVisibleChange = [this](TFltGrid*) { UpdateHiddenCount(); };
        filter->OnSaveLastConfig = [this](TDBFlt*) { SaveLastConfig(); };
    } else {
        eVal_->setEnabled(false);
        FillConfigs(false);
        UpdateHiddenCount();
        grid_->OnUsrVisibleChange = nullptr;
    }
    butReset_->setVisible(filter != nullptr);
}

bool TFltForm::Changed() const
{
    // Callers ask this after closing too, when the filter is gone and SetFilter has cleared the
    // grid's flag; done() keeps the answer for them.
    return filter_ ? grid_->Modified : changedAtClose_;
}

void TFltForm::RestoreSnapshot()
{
    if (!filter_)
        return;
    grid_->BeginUpdate();
    filter_->LoadState(snapshot_, nullptr, QString(), nullptr);
    grid_->EndUpdate();
}

int TFltForm::SelectedConfig() const
{
    return eVal_->currentIndex() - 1;
}

void TFltForm::FillConfigs(bool useDefault)
{
    const QSignalBlocker blocker(eVal_);
    eVal_->clear();
    eVal_->addItem(QStringLiteral("<Без имени>"));
    int selected = -1;
    if (item_) {
        for (int i = 0; i < item_->ConfigCount(); ++i)
            eVal_->addItem(item_->ConfigName(i) + (i == item_->DefaultIndex() ? DefaultSuffix() : QString()));
        selected = filter_ ? filter_->CurrentConfig : -1;
        if (selected < 0 && useDefault)
            selected = item_->DefaultIndex();
        if (!item_->ValidIndex(selected) || item_->ConfigFailed(selected))
            selected = -1;
    }
    eVal_->setCurrentIndex(selected + 1);
    shownConfig_ = selected + 1;
    UpdateMenu();
}

void TFltForm::UpdateMenu()
{
    const bool hasItem = item_ != nullptr;
    const int config = SelectedConfig();
    for (QAction* a : {nSave_, nSaveAs_, nRename_, nDel_, nReload_, nDef_})
        a->setVisible(hasItem);
    // These actions need a named configuration. Saving stays enabled without one, because
    // SaveConfig then asks for a name through SaveConfigAs.
    for (QAction* a : {nRename_, nDel_, nReload_, nDef_})
        a->setEnabled(hasItem && config >= 0);
    nDef_->setChecked(hasItem && config >= 0 && config == item_->DefaultIndex());
}

void TFltForm::ChooseConfig(int comboIndex, bool force)
{
    if (!filter_)
        return;
    const int config = comboIndex - 1;
    // Picking the current configuration again keeps the user's edits; only a forced call reads it
    // anew.
    if (!force && config == filter_->CurrentConfig) {
        shownConfig_ = comboIndex;
        UpdateMenu();
        return;
    }
    // Applying can fail by an exception or by answering false, possibly after some fields have
    // changed. The index, the snapshot and the present values are therefore gathered before the
    // attempt.
    const int previousIndex = filter_->CurrentConfig;
    const QStringList previousSnapshot = snapshot_;
    QStringList present;
    filter_->SaveState(present);
    bool applied = false;
    try {
        applied = ApplyFltConfig(filter_, config);
    } catch (const Exception& e) {
        ShowError(e.Message());
    }
    if (applied) {
        // From here on, Reset and cancel return to the configuration just loaded, not to the
        // values from before the choice.
        filter_->SaveState(snapshot_);
        shownConfig_ = comboIndex;
    } else {
        snapshot_ = previousSnapshot;
        // Brings back the values as they stood before the attempt, unsaved edits included, and
        // then the index and the line shown in the list.
        filter_->LoadState(present, nullptr, QString(), nullptr);
        filter_->CurrentConfig = previousIndex;
        const QSignalBlocker blocker(eVal_);
        eVal_->setCurrentIndex(shownConfig_);
    }
    grid_->RebuildRows();
    UpdateHiddenCount();
    grid_->setFocus();
    UpdateMenu();
}

void TFltForm::SaveConfig()
{
    if (!filter_ || !item_)
        return;
    // Text still in the open editor becomes part of what is saved.
    grid_->CommitEdit();
    const int config = SelectedConfig();
    if (config < 0) {
        SaveConfigAs();
        return;
    }
    if (SaveFltConfig(filter_, config))
        FillConfigs(false);
}

void TFltForm::SaveConfigAs()
{
    if (!filter_ || !item_)
        return;
    grid_->CommitEdit();
    if (SaveFltConfigAs(filter_))
        FillConfigs(false);
}

void TFltForm::RenameConfig()
{
    const int config = SelectedConfig();
    if (!item_ || !item_->ValidIndex(config))
        return;
    // The name itself, not the combo's text: the default's mark is not part
    // of its name.
    QString name = item_->ConfigName(config);
    if (!Dialogs().InputQuery(QStringLiteral("Изменить ..."), QStringLiteral("Название"), name))
        return;
    // The section is written only when the new name was accepted, while the list is refilled
    // either way.
    if (item_->RenameConfig(config, name))
        item_->WriteSection();
    FillConfigs(false);
}

void TFltForm::DeleteConfig()
{
    const int config = SelectedConfig();
    if (!filter_ || !item_ || !item_->ValidIndex(config))
        return;
    if (Dialogs().MessageDlg(QStringLiteral("Вы хотите удалить данную конфигурацию ?"), TMsgDlgType::Confirmation,
                             mbYes | mbNo, eVal_->currentText())
        != mrYes)
        return;
    item_->DeleteConfig(config);
    // Configurations after the deleted one move down by one: with 3 current and 1 deleted, the
    // current one becomes 2. Deleting the current one selects its predecessor, and deleting the
    // first selects the new first if there is one.
    if (filter_->CurrentConfig >= config)
        --filter_->CurrentConfig;
    if (filter_->CurrentConfig < 0 && item_->ConfigCount() > 0)
        filter_->CurrentConfig = 0;
    item_->WriteSection();
    FillConfigs(true);
}

void TFltForm::ToggleDefault()
{
    const int config = SelectedConfig();
    if (!filter_ || !item_ || !item_->ValidIndex(config))
        return;
    // Choosing the default again removes the mark. A new mark is set only for a filter that reads
    // its configuration by itself.
    if (item_->DefaultIndex() == config)
        item_->SetDefaultIndex(-1);
    else if (filter_->AutoRead())
        item_->SetDefaultIndex(config);
    item_->WriteSection();
    // The checkable action has already flipped its own tick. Refilling ends in UpdateMenu, which
    // sets the tick from the stored default, also when no mark was made.
    FillConfigs(false);
}

void TFltForm::ToggleAutoSave()
{
    // The action has ticked or unticked itself already; the switch is kept
    // per filter key.
    if (filter_)
        SetFltAutoSave(filter_, nSaveLast_->isChecked());
}

// Goes by the line selected in the list, so it has to run while the filter is attached and the
// list still filled. The filter can also trigger it through its callback.
void TFltForm::SaveLastConfig()
{
    if (!filter_ || !nSaveLast_->isChecked())
        return;
    const int config = SelectedConfig();
    if (config < 0)
        SaveFltEmptyConfig(filter_);
    else
        SaveFltConfig(filter_, config);
}

bool TFltForm::CheckFields()
{
    if (!filter_ || !filter_->OnCheckField)
        return true;
    // The first refusal stops both the walk inside a field and the loop over the top-level fields,
    // so one field is reported at a time.
    TFltField* refused = nullptr;
    QString message;
    for (int i = 0; i < filter_->Count() && !refused; ++i)
        ForEditedFields(filter_->Fields(i), [&](TFltField* field) {
            bool checked = true;
            // The title is put in before the callback runs, so the message shown can name the
            // field.
            message = u'"' + field->Title() + QStringLiteral("\": ");
            filter_->OnCheckField(filter_, field, checked, message);
            if (!checked)
                refused = field;
            return checked;
        });
    if (!refused)
        return true;
    FocusControlShowPages(grid_);
    // The field's line must be there to be shown: its groups are expanded
    // and everything on the way is shown again.
    for (TFltField* f = refused; f; f = f->ParentField()) {
        // The refused field keeps its own folding; only the groups above it have to be open.
        if (f != refused && f->CanZoom())
            f->SetZoomed(true);
        if (!f->UsrVisible())
            f->SetNotifyFlag(true);
    }
    // Bringing the line into view is not an edit, so the flag is carried over the rebuild.
    const bool modified = grid_->Modified;
    grid_->RebuildRows();
    grid_->Modified = modified;
    // The rebuild renumbers the rows, so the line is looked up by its field and not by an earlier
    // index.
    for (int row = 0; row < grid_->VisibleCount(); ++row)
        if (grid_->VisibleRow(row)->Field() == refused) {
            grid_->SetCurrentLine(row);
            break;
        }
    UpdateHiddenCount();
    grid_->setFocus();
    ShowError(message);
    return false;
}

void TFltForm::Apply()
{
    // The grid hands its editor's text to the field as it loses the focus.
    butOk_->setFocus();
    grid_->CommitEdit();
    // On a refusal the window stays open, with the refused field current if its line is found.
    if (CheckFields())
        accept();
}

void TFltForm::Reset()
{
    if (!filter_)
        return;
    if (!filter_->LoadState(snapshot_, nullptr, QString(), nullptr))
        return;
    UpdateHiddenCount();
    grid_->RebuildRows();
    // Cleared after loading and rebuilding, since the values now equal the snapshot again.
    grid_->Modified = false;
    grid_->setFocus();
}

void TFltForm::UpdateHiddenCount()
{
    const int hidden = filter_ ? filter_->HiddenCount() : 0;
    lUsrCnt_->setText(QStringLiteral("Скрыто полей: ") + QString::number(hidden));
    lUsrCnt_->setVisible(hidden > 0);
}

void TFltForm::ShowFieldProperties()
{
    // Hiding or showing fields closes the properties with OK: they open
    // again for the line that is current then.
    while (grid_->CurrentRow()) {
        TFormFltRow properties(this);
        properties.SetGrid(grid_);
        if (RunModal(properties) != QDialog::Accepted)
            break;
    }
}

void TFltForm::Embed(QWidget* host)
{
    // Set before show(), because showEvent reads it to leave size saving off. A filter attached
    // after this point neither takes the focus nor resizes the window.
    embedded_ = true;
    setParent(host, Qt::Widget);
    butOk_->hide();
    butCancel_->hide();
    if (host) {
        if (!host->layout())
            new QVBoxLayout(host);
        host->layout()->setContentsMargins(0, 0, 0, 0);
        host->layout()->addWidget(this);
    }
    // Changing the parent hides a widget in Qt, so it has to be shown again.
    show();
}

// The order matters: restoring and auto-saving need the attached filter and the snapshot, and the
// grid's flag must be read before SetFilter(nullptr) clears it.
void TFltForm::done(int result)
{
    if (result != QDialog::Accepted) {
        // Closed without "Отказ" (the close box): the values are put back
        // as well.
        cancelled_ = true;
        // An embedded window leaves the values alone, as its host decides what becomes of them.
        if (!embedded_)
            RestoreSnapshot();
    } else {
        SaveLastConfig();
    }
    snapshot_.clear();
    changedAtClose_ = grid_->Modified;
    closed_ = true;
    SetFilter(nullptr);
    QDialog::done(result);
}

// The size is kept per owner class, without the first letter of the class name: an owner of class
// TFltForm would give "FltForm". A filter without a parent uses its object name.
QString TFltForm::SizeKey() const
{
    if (filter_) {
        if (const QObject* owner = filter_->parent())
            return QString::fromLatin1(owner->metaObject()->className()).mid(1);
        return filter_->objectName();
    }
    return QString::fromLatin1(metaObject()->className()).mid(1);
}

void TFltForm::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // The key depends on the filter, which is not known in the constructor, so size keeping starts
    // at the first showing. The AutoSave test keeps later showings from repeating it.
    if (!embedded_ && !formIni_->AutoSave()) {
        formIni_->SetSubType(SizeKey());
        formIni_->SetAutoSave(true);
    }
}

void TFltForm::FitToLines()
{
    // The field and value columns share the width beside the marks equally:
    // each must hold the widest text of either, with the tree's glyph or the
    // editor's button beside it. The window is not laid out yet: its frame,
    // the grid's frame and scroll bar are counted as they will be.
    const QFontMetrics metrics(grid_->font());
    const int marks = metrics.boundingRect(QStringLiteral("Wg")).height() + 4;
    int widest = 0;
    for (int row = 0; row < grid_->VisibleCount(); ++row)
        if (const TFltGridRow* line = grid_->VisibleRow(row))
            widest =
                std::max({widest, metrics.horizontalAdvance(line->Title()), metrics.horizontalAdvance(line->Text())});
    const QMargins margins = layout()->contentsMargins();
    const int chrome = margins.left() + margins.right() + 2 * grid_->frameWidth()
                       + grid_->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, grid_);
    // With chrome 30, marks 20 and a widest text of 150 this gives 30 + 20 + 2 * (150 + 40 + 8) =
    // 446, so a window 393 wide grows to 446.
    const int needed = chrome + marks + 2 * (widest + 2 * marks + 8);
    int wanted = std::max(width(), needed);
    if (const QScreen* shown = screen())
        wanted = std::min(wanted, shown->availableGeometry().width());
    // The window only grows here, up to the width of the screen, and its height stays.
    if (wanted > width())
        resize(wanted, height());
}

bool TFltForm::eventFilter(QObject* watched, QEvent* event)
{
    // The events are only watched: they go on to the base class, so the grid still handles the
    // click itself.
    if (watched == grid_->viewport()) {
        if (event->type() == QEvent::MouseButtonPress && filter_ && filter_->ShowHint)
            ShowHint(static_cast<QMouseEvent*>(event)->position().toPoint());
        else if (event->type() == QEvent::MouseMove && hint_ && hintMayHide_)
            HideHint();
    }
    return QDialog::eventFilter(watched, event);
}

void TFltForm::keyPressEvent(QKeyEvent* event)
{
    // The keys come here from the grid and its editor, which leave them.
    const Qt::KeyboardModifiers mods = event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
    // The mask above drops flags such as the keypad's, so they do not spoil the comparison. The
    // key is consumed even when the button is hidden, as in an embedded window.
    if (event->key() == Qt::Key_F2 && mods == Qt::NoModifier) {
        if (butOk_->isVisible())
            butOk_->click();
        return;
    }
    if (event->key() == Qt::Key_F10 && mods == Qt::NoModifier) {
        if (butCancel_->isVisible())
            butCancel_->click();
        return;
    }
    // With the configuration panel visible and a section present, F7 with other modifiers is
    // consumed and does nothing.
    if (event->key() == Qt::Key_F7 && pServ_->isVisible() && item_) {
        if (mods == Qt::NoModifier)
            SaveConfigAs();
        else if (mods == Qt::ControlModifier)
            SaveConfig();
        return;
    }
    QDialog::keyPressEvent(event);
}

void TFltForm::ShowHint(const QPoint& viewportPos)
{
    const QString text = grid_->GetHintAtCursor(viewportPos);
    // The old hint goes even when the new place has no text.
    HideHint();
    if (text.isEmpty())
        return;
    // The tooltip flag makes the label a window of its own, so it is placed in screen coordinates
    // and may reach beyond the dialog.
    auto* label = new QLabel(text, this, Qt::ToolTip);
    label->setObjectName(QStringLiteral("FltHint"));
    label->setFrameShape(QFrame::Box);
    const QFontMetrics metrics(label->font());
    const int textHeight = metrics.boundingRect(QStringLiteral("Wg")).height();
    // One text height below the pointer, so that the label does not cover the place clicked.
    const QPoint at = grid_->viewport()->mapToGlobal(viewportPos) + QPoint(0, textHeight + 2);
    label->setGeometry(at.x(), at.y(), metrics.horizontalAdvance(text) + 8, textHeight + 2);
    label->show();
    hint_ = label;
    hintMayHide_ = false;
    timer_->start();
}

void TFltForm::HideHint()
{
    if (hint_)
        delete hint_.data();
    hintMayHide_ = false;
}

bool ExecFltDialog(TDBFlt* filter, bool& changed)
{
    TFltForm form;
    form.SetFilter(filter);
    const bool ok = RunModal(form) == QDialog::Accepted;
    // Filled in for a cancelled dialog as well, so callers should read it together with the
    // result.
    changed = form.Changed();
    return ok;
}
