/*
 * Lets the user set up a tool bar's look, dock and visibility on a live sample grid, with fonts,
 * columns, sorting, filter, program options and skin beside it. The caller first hands over the
 * objects to edit and chooses the visible pages; FormShow then loads the controls and opens the
 * page forms. Changes of the sample bar reach the controls through ToolBarChanged, and
 * barEventsAttached_ holds those events back while code moves the bar itself. ApplyRec writes the
 * result to the style, order and settings. CancelRec restores the filter snapshot and the skin,
 * which is applied as soon as it is picked.
 */
#include "libmain/forms/formlwstyle.h"
#include "libmain/comp/modalrunner.h"
#include "libmain/forms/scalesizeform.h"

#include "libmain/arm/virtualarm.h"
#include "libmain/comp/dmbmp.h"
#include "libmain/comp/gridtoolbarstyle.h"
#include "libmain/comp/lwdbgrid.h"
#include "libmain/comp/lwskin.h"
#include "libmain/comp/lwstyle.h"
#include "libmain/containers/intconv.h"
#include "libmain/db/sortorder.h"
#include "libmain/filter/gui/fltform.h"
#include "libmain/forms/gridcolsset.h"
#include "libmain/forms/gridcustomdataset.h"
#include "libmain/forms/gridorderby.h"
#include "libmain/memtable/mtable.h"
#include "libmain/settings/aliasfile.h"
#include "libmain/settings/lwinifile.h"
#include "libmain/settings/lwsqlinifile.h"
#include "libmain/settings/programsettings.h"
#include "libmain/update/ftpupdate.h"
#include "libmain/util/strutils.h"
#include "platform/dialogs.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

const QString kSkinSection = QStringLiteral("Skin");
const QString kSkinKey = QStringLiteral("FileName");

// EBarAlign's items in their order, and the docks they stand for.
const int kAlignDock[] = {TGridToolBarStyle::alBottom, TGridToolBarStyle::alTop, TGridToolBarStyle::alLeft,
                          TGridToolBarStyle::alRight, TGridToolBarStyle::alFloat};

// alBottom and any other value, alFloat included, give the bottom area.
Qt::ToolBarArea AreaOfDock(int dock)
{
    switch (dock) {
    case TGridToolBarStyle::alTop:
        return Qt::TopToolBarArea;
    case TGridToolBarStyle::alLeft:
        return Qt::LeftToolBarArea;
    case TGridToolBarStyle::alRight:
        return Qt::RightToolBarArea;
    default:
        return Qt::BottomToolBarArea;
    }
}

} // namespace

// Four of the pages start hidden. A caller shows those it needs with SetPageVisible before the
// window opens, since FormShow decides by tab visibility which forms and options to load.
TFormLwStyle::TFormLwStyle(QWidget* parent) : TChildFormAvto(parent), mtable1_(std::make_unique<TMTable>())
{
    setObjectName(QStringLiteral("FormLwStyle"));
    setWindowTitle(QStringLiteral("Общий стиль"));
    DbBound = false;
    FixedCaptions = true;
    resize(560, 460);
    BtnOk()->setText(QStringLiteral("Применить"));

    mainMenu_ = new QMenuBar(this);
    mainMenu_->setObjectName(QStringLiteral("MainMenu"));
    mainMenu_->setNativeMenuBar(false);
    const auto item = [this](const char* name, const QString& caption) {
        QAction* action = mainMenu_->addAction(caption);
        action->setObjectName(QLatin1String(name));
        return action;
    };
    connect(item("nFontForm", QStringLiteral("Шрифт окна")), &QAction::triggered, this, &TFormLwStyle::FontFormClick);
    connect(item("NFontGrid", QStringLiteral("Шрифт таблицы")), &QAction::triggered, this,
            &TFormLwStyle::FontGridClick);
    connect(item("nScale", QStringLiteral("Пропорциональное изменение")), &QAction::triggered, this, [this] {
        TScaleSizeForm scale(this);
        scale.InitCard(kOpChange, nullptr);
        RunModal(scale);
    });
    layout()->setMenuBar(mainMenu_);

    pageControl1_ = new QTabWidget(Body());
    pageControl1_->setObjectName(QStringLiteral("PageControl1"));
    auto* bodyLayout = new QVBoxLayout(Body());
    bodyLayout->setContentsMargins(0, 0, 0, 0);
    bodyLayout->addWidget(pageControl1_);
    const auto page = [this](const char* name, const QString& caption) {
        auto* widget = new QWidget(pageControl1_);
        widget->setObjectName(QLatin1String(name));
        pageControl1_->addTab(widget, caption);
        return widget;
    };
    pgGrid_ = page("PgGrid", QStringLiteral("Панель управления таблицей"));
    pgCols_ = page("PgCols", QStringLiteral("Настройка колонок"));
    pgSort_ = page("PgSort", QStringLiteral("Сортировка"));
    pgFlt_ = page("PgFlt", QStringLiteral("Фильтр"));
    pgGlbVar_ = page("PgGlbVar", QStringLiteral("Программа"));
    for (QWidget* p : {pgCols_, pgSort_})
        (new QVBoxLayout(p))->setContentsMargins(0, 0, 0, 0);
    auto* fltLayout = new QVBoxLayout(pgFlt_);
    eFltCall_ = new QCheckBox(QStringLiteral("Вызывать фильтр перед показом таблицы"), pgFlt_);
    eFltCall_->setObjectName(QStringLiteral("EFltCall"));
    pFltClient_ = new QWidget(pgFlt_);
    pFltClient_->setObjectName(QStringLiteral("PFltClient"));
    fltLayout->addWidget(eFltCall_);
    fltLayout->addWidget(pFltClient_, 1);
    for (QWidget* p : {pgCols_, pgSort_, pgFlt_, pgGlbVar_})
        SetPageVisible(p, false);

    BuildGridPage();
    BuildProgramPage();
    // The page exists only with skins enabled, so other methods test pgSkin_ before using it.
    if (SkinsEnabled())
        BuildSkinPage();
    pageControl1_->setCurrentWidget(pgGrid_);
    SetMode(kOpChange);
}

TFormLwStyle::~TFormLwStyle()
{
    // The grid is a child widget, deleted by the base class after the members, mtable1_ among
    // them, so it must let go of the table first.
    grid_->SetDataSource(nullptr);
    qDeleteAll(options_);
}

void TFormLwStyle::BuildGridPage()
{
    auto* layout = new QVBoxLayout(pgGrid_);
    auto* controls = new QFormLayout();
    eVisible_ = new QComboBox(pgGrid_);
    eVisible_->setObjectName(QStringLiteral("EVisible"));
    // Other methods work by item index, so the order is fixed: 0 is a hidden bar with its buttons
    // in the grid's context menu, 1 a bar that is always shown.
    eVisible_->addItems({QStringLiteral("на правую кнопку мыши"), QStringLiteral("всегда")});
    eBarAlign_ = new QComboBox(pgGrid_);
    eBarAlign_->setObjectName(QStringLiteral("EBarAlign"));
    eBarAlign_->addItems({QStringLiteral("Снизу"), QStringLiteral("Сверху"), QStringLiteral("Слева"),
                          QStringLiteral("Справа"), QStringLiteral("Без привязки")});
    eBarDisplayMode_ = new QComboBox(pgGrid_);
    eBarDisplayMode_->setObjectName(QStringLiteral("EBarDisplayMode"));
    eBarDisplayMode_->addItems(
        {QStringLiteral("Текст и картинки"), QStringLiteral("Картинки"), QStringLiteral("Текст")});
    // Checked means raised buttons, the opposite of the style's Flat, so the value is inverted on
    // loading and on storing.
    cbFlat_ = new QCheckBox(QStringLiteral("Рельефные кнопки"), pgGrid_);
    cbFlat_->setObjectName(QStringLiteral("cbFlat"));
    controls->addRow(QStringLiteral("Показывать"), eVisible_);
    controls->addRow(QStringLiteral("Привязка"), eBarAlign_);
    controls->addRow(QStringLiteral("Вид кнопок"), eBarDisplayMode_);
    controls->addRow(QString(), cbFlat_);
    layout->addLayout(controls);
    pDef_ = new QWidget(pgGrid_);
    pDef_->setObjectName(QStringLiteral("pDef"));
    auto* defLayout = new QHBoxLayout(pDef_);
    defLayout->setContentsMargins(0, 0, 0, 0);
    btnDef_ = new QCheckBox(QStringLiteral("Параметры по умолчанию"), pDef_);
    btnDef_->setObjectName(QStringLiteral("BtnDef"));
    defLayout->addWidget(btnDef_);
    layout->addWidget(pDef_);

    // The sample: a grid in a frame with four docks for the tool bar.
    docks_ = new QMainWindow(pgGrid_);
    // A main window is always made a window of its own: it is set back to a
    // plain widget so that it shows inside the page.
    docks_->setWindowFlags(Qt::Widget);
    docks_->setObjectName(QStringLiteral("Docks"));
    mtable1_->AddField(QStringLiteral("Name"), ftString, 20)->SetDisplayLabel(QStringLiteral("Название"));
    mtable1_->Open();
    for (const char* name : {"abcdef", "ABCDEF", "абвгдеж", "АБВГДЕЖ"}) {
        mtable1_->Append();
        mtable1_->FieldByName(QStringLiteral("Name")).SetValue(QString::fromUtf8(name));
        mtable1_->Post();
    }
    mtable1_->First();
    grid_ = new TLwDBGrid(docks_);
    grid_->setObjectName(QStringLiteral("Grid"));
    grid_->SetDataSource(new TLwDataSource(mtable1_.get(), grid_));
    docks_->setCentralWidget(grid_);
    buttonBar_ = new QToolBar(QStringLiteral("Панель управления"), docks_);
    buttonBar_->setObjectName(QStringLiteral("ButtonBar"));
    btnMenu_ = new QMenu(this);
    btnMenu_->setObjectName(QStringLiteral("BtnMenu"));
    const struct {
        const char* name;
        const char* caption;
        const char* hint;
        int image;
    } buttons[] = {{"BtnAdd", "Добавить", "", 43},
                   {"BtnCopy", "Копия", "Копировать", 44},
                   {"BtnEdit", "Изменить", "", 45},
                   {"BtnView", "Просмотр", "", 9},
                   {"BtnDelete", "Удалить", "Удаление", 46}};
    // Each action goes both into the bar and into BtnMenu, so the context menu offers the same
    // buttons when the bar is hidden.
    for (const auto& b : buttons) {
        QAction* action = buttonBar_->addAction(QString::fromUtf8(b.caption));
        action->setObjectName(QLatin1String(b.name));
        if (*b.hint)
            action->setToolTip(QString::fromUtf8(b.hint));
        DMBmp().SetItemImage(action, b.image);
        btnMenu_->addAction(action);
    }
    docks_->addToolBar(Qt::BottomToolBarArea, buttonBar_);
    buttonBar_->installEventFilter(this);
    layout->addWidget(docks_, 1);

    // activated and clicked fire on user input, not when code calls setCurrentIndex or setChecked,
    // so ToolBarChanged and ShowToolBarStyle can set these controls without calling the handlers
    // again.
    connect(eVisible_, &QComboBox::activated, this, &TFormLwStyle::EVisibleChange);
    connect(eBarAlign_, &QComboBox::activated, this, &TFormLwStyle::EBarAlignChange);
    connect(eBarDisplayMode_, &QComboBox::activated, this, &TFormLwStyle::EBarDisplayModeChange);
    connect(cbFlat_, &QCheckBox::clicked, this, &TFormLwStyle::EBarDisplayModeChange);
    connect(btnDef_, &QCheckBox::clicked, this, &TFormLwStyle::CbDefClick);
    // This signal and the next one also fire when code changes the bar; barEventsAttached_ is off
    // while ShowToolBarStyle, DockToolBar and EVisibleChange do so.
    connect(buttonBar_, &QToolBar::visibilityChanged, this, [this] {
        if (barEventsAttached_)
            ToolBarChanged(true);
    });
    connect(buttonBar_, &QToolBar::topLevelChanged, this, [this] {
        if (barEventsAttached_)
            ToolBarChanged(true);
    });
}

// skinLabel_ holds the full path of the chosen skin, the value ApplySkin applies and ApplyRec
// stores; the list holds only file names from the folder in skinFolder_.
void TFormLwStyle::BuildSkinPage()
{
    pgSkin_ = new QWidget(pageControl1_);
    pgSkin_->setObjectName(QStringLiteral("PgSkin"));
    pageControl1_->addTab(pgSkin_, QStringLiteral("Стиль"));
    auto* layout = new QVBoxLayout(pgSkin_);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->setSpacing(4);
    auto* row = new QHBoxLayout();
    skinFolder_ = new QLineEdit(pgSkin_);
    skinFolder_->setObjectName(QStringLiteral("ESkinFolder"));
    skinFolder_->setReadOnly(true);
    auto* choose = new QToolButton(pgSkin_);
    choose->setObjectName(QStringLiteral("BtnSkinFolder"));
    choose->setIcon(DMBmp().Icon(36));
    auto* system = new QToolButton(pgSkin_);
    system->setObjectName(QStringLiteral("BtnSystemStyle"));
    system->setToolTip(QStringLiteral("Системный стиль"));
    system->setIcon(DMBmp().Icon(55));
    row->addWidget(skinFolder_, 1);
    row->addWidget(choose);
    row->addWidget(system);
    skinList_ = new QListWidget(pgSkin_);
    skinList_->setObjectName(QStringLiteral("SkinList"));
    skinList_->setFlow(QListView::TopToBottom);
    skinList_->setWrapping(true);
    skinLabel_ = new QLabel(pgSkin_);
    skinLabel_->setObjectName(QStringLiteral("SkinLabel"));
    layout->addLayout(row);
    layout->addWidget(skinList_, 1);
    layout->addWidget(skinLabel_);
    connect(choose, &QToolButton::clicked, this, &TFormLwStyle::ChooseSkinFile);
    connect(system, &QToolButton::clicked, this, &TFormLwStyle::SystemStyleClick);
    connect(skinList_, &QListWidget::itemClicked, this, &TFormLwStyle::SkinListClick);
}

void TFormLwStyle::SetPageVisible(QWidget* page, bool on)
{
    const int index = pageControl1_->indexOf(page);
    if (index >= 0)
        pageControl1_->setTabVisible(index, on);
}

// Tells the tab's own visibility, not whether the page is the current one; a null or unknown page
// counts as hidden.
bool TFormLwStyle::PageVisible(QWidget* page) const
{
    const int index = page ? pageControl1_->indexOf(page) : -1;
    return index >= 0 && pageControl1_->isTabVisible(index);
}

TGridColsSet* TFormLwStyle::ColsForm() const
{
    return colsForm_;
}

TGridOrderBy* TFormLwStyle::OrderForm() const
{
    return orderForm_;
}

TFltForm* TFormLwStyle::FltForm() const
{
    return fltForm_;
}

void TFormLwStyle::SetListWindow(TGridCustomDataSet* window)
{
    listWindow_ = window;
}

void TFormLwStyle::SetFilterCallEnabled(bool on)
{
    eFltCall_->setEnabled(on);
}

void TFormLwStyle::SetFilterCall(bool on)
{
    eFltCall_->setChecked(on);
}

bool TFormLwStyle::GetFilterCall() const
{
    return eFltCall_->isChecked();
}

// The visibility of pDef_ and the state of btnDef_ are set before ApplyModeToControls, which
// derives from both whether the controls are enabled. Having no style counts as editing the common
// one.
void TFormLwStyle::FormShow()
{
    TChildFormAvto::FormShow();
    // The action is found by its object name, so the name here must match the one given in the
    // constructor.
    mainMenu_->findChild<QAction*>(QStringLiteral("nScale"))->setVisible(ScaleEnabled());
    const bool common = !style_ || style_->IsCommon();
    pDef_->setVisible(!common);
    setFont(CommonStyle().FormFont()->Assigned() ? CommonStyle().FormFont()->ToQFont() : font());
    if (CommonStyle().GridFont()->Assigned()) {
        grid_->setFont(CommonStyle().GridFont()->ToQFont());
        grid_->horizontalHeader()->setFont(CommonStyle().GridFont()->ToQFont());
    }
    if (style_) {
        ShowToolBarStyle(*style_);
        btnDef_->setChecked(style_->UsesCommon());
    }
    ApplyModeToControls();
    OpenPageForms();
    if (PageVisible(pgGlbVar_)) {
        LoadProgramOptions();
        for (QGroupBox* group : optionGroups_)
            ArrangeGroupBox(group);
    }
    if (pgSkin_) {
        SetPageVisible(pgSkin_, PageVisible(pgGlbVar_));
        if (PageVisible(pgSkin_)) {
            const TLwIniFile* user = UserSettings();
            // The file of the active skin comes first, then the one in the user settings, else
            // none. CancelRec goes back to skinAtShow_.
            skinAtShow_ = ActiveSkinData() ? ActiveSkinData()->FileName()
                                           : (user ? user->ReadString(kSkinSection, kSkinKey, QString()) : QString());
            ShowSkinFolder(skinAtShow_);
        }
    }
    // In the customer mode "ZOZ" a list window's set-up shows only its page.
    if (listWindow_ && HasCustomerMode(QStringLiteral("ZOZ"))) {
        QWidget* active = pageControl1_->currentWidget();
        for (int i = 0; i < pageControl1_->count(); ++i)
            if (pageControl1_->widget(i) != active)
                pageControl1_->setTabVisible(i, false);
        if (!PageVisible(pgGrid_))
            mainMenu_->hide();
    }
}

// Each form is created once, when its page is visible and its list window, order or filter is set;
// the null tests keep a second FormShow from adding another.
void TFormLwStyle::OpenPageForms()
{
    if (listWindow_ && PageVisible(pgCols_) && !colsForm_) {
        colsForm_ = new TGridColsSet();
        colsForm_->SetListWindow(listWindow_);
        colsForm_->Dock(pgCols_);
        pgCols_->layout()->addWidget(colsForm_);
        colsForm_->SetOperations(TActionSet());
        colsForm_->Execute();
    }
    if (order_ && PageVisible(pgSort_) && !orderForm_) {
        orderForm_ = new TGridOrderBy();
        orderForm_->SetOrder(order_);
        orderForm_->Dock(pgSort_);
        pgSort_->layout()->addWidget(orderForm_);
        orderForm_->SetOperations(TActionSet());
        orderForm_->Execute();
    }
    if (filter_ && PageVisible(pgFlt_) && !fltForm_) {
        fltForm_ = new TFltForm();
        fltForm_->SetFilter(filter_);
        fltForm_->Embed(pFltClient_);
    }
}

// Puts a style into the controls and the sample bar. Events stay off meanwhile, otherwise the
// steps would look like changes by the user and clear btnDef_. They are switched on at the end
// whatever their state was before.
void TFormLwStyle::ShowToolBarStyle(const TGridToolBarStyle& style)
{
    barEventsAttached_ = false;
    cbFlat_->setChecked(!style.GetFlat());
    const int display = style.GetDisplayMode();
    // Pictures alone give 1 and text alone gives 2; both together or any other value give 0, text
    // beside the picture.
    eBarDisplayMode_->setCurrentIndex(display == TGridToolBarStyle::dfImages     ? 1
                                      : display == TGridToolBarStyle::dfCaptions ? 2
                                                                                 : 0);
    SetButtonsLook();
    buttonBar_->setVisible(style.GetVisible());
    DockToolBar(style.GetDockSide());
    // DockToolBar has just turned the bar into a window, so move takes screen coordinates. A width
    // of 0 or less keeps the present size.
    if (style.GetDockSide() == TGridToolBarStyle::alFloat) {
        if (style.GetFloatWidth() > 0)
            buttonBar_->resize(style.GetFloatWidth(), buttonBar_->height());
        buttonBar_->move(style.GetFloatLeft(), style.GetFloatTop());
    }
    ToolBarChanged(false);
    barEventsAttached_ = true;
}

// Moves the bar to a dock or makes it a floating window. The former state of barEventsAttached_ is
// put back and not simply set to true, as ShowToolBarStyle calls this with events off and needs
// them to stay off.
void TFormLwStyle::DockToolBar(int dock)
{
    const bool attached = barEventsAttached_;
    barEventsAttached_ = false;
    // setWindowFlags and removeToolBar both hide the bar, so its visibility is read first and
    // restored after. isHidden tells the bar's own state even while the page around it is not
    // shown.
    const bool visible = !buttonBar_->isHidden();
    if (dock == TGridToolBarStyle::alFloat) {
        buttonBar_->setWindowFlags(Qt::Tool | Qt::FramelessWindowHint);
        buttonBar_->setVisible(visible);
    } else {
        if (buttonBar_->isWindow())
            buttonBar_->setWindowFlags(Qt::Widget);
        docks_->removeToolBar(buttonBar_);
        docks_->addToolBar(AreaOfDock(dock), buttonBar_);
        buttonBar_->setVisible(visible);
    }
    // Recorded here so that eventFilter does not take the move just made for a drag by the user.
    lastArea_ = GetAlignIndex();
    barEventsAttached_ = attached;
}

// Gives the bar's place as an index of EBarAlign: 4 for a floating bar, 1 top, 2 left, 3 right,
// otherwise 0. The order must match kAlignDock.
int TFormLwStyle::GetAlignIndex() const
{
    if (buttonBar_->isWindow())
        return 4;
    switch (docks_->toolBarArea(buttonBar_)) {
    case Qt::TopToolBarArea:
        return 1;
    case Qt::LeftToolBarArea:
        return 2;
    case Qt::RightToolBarArea:
        return 3;
    default:
        return 0;
    }
}

// Brings the controls in line with the real state of the bar. fromBar is true when the change came
// from the bar itself: it then no longer follows the common style, so btnDef_ is cleared and the
// controls are enabled.
void TFormLwStyle::ToolBarChanged(bool fromBar)
{
    const bool visible = !buttonBar_->isHidden();
    eVisible_->setCurrentIndex(visible ? 1 : 0);
    eBarAlign_->setVisible(visible);
    cbFlat_->setVisible(visible);
    eBarAlign_->setCurrentIndex(GetAlignIndex());
    lastArea_ = GetAlignIndex();
    grid_->setContextMenuPolicy(visible ? Qt::DefaultContextMenu : Qt::CustomContextMenu);
    // Dropping the old connection first keeps repeated calls from adding up, which would pop up
    // the menu several times for one click.
    disconnect(grid_, &QWidget::customContextMenuRequested, this, nullptr);
    if (!visible)
        connect(grid_, &QWidget::customContextMenuRequested, this,
                [this](const QPoint& at) { btnMenu_->popup(grid_->viewport()->mapToGlobal(at)); });
    if (fromBar && !pDef_->isHidden()) {
        btnDef_->setChecked(false);
        ApplyModeToControls();
    }
    SetSameWidth();
}

// Index 2 is left and 3 is right. Elsewhere the buttons go back to their preferred width, so this
// must run again after the bar is moved.
void TFormLwStyle::SetSameWidth()
{
    // Buttons of a bar docked at a side share one width.
    const bool side = eBarAlign_->currentIndex() == 2 || eBarAlign_->currentIndex() == 3;
    for (QAction* action : buttonBar_->actions())
        if (QWidget* button = buttonBar_->widgetForAction(action))
            button->setSizePolicy(side ? QSizePolicy::Expanding : QSizePolicy::Preferred, QSizePolicy::Preferred);
}

// Picking "Слева" gives index 2, kAlignDock[2] is alLeft, and DockToolBar puts the bar in the left
// area, for which GetAlignIndex gives 2 again. The clamp turns -1, no item selected, into 0, the
// bottom.
void TFormLwStyle::EBarAlignChange()
{
    if (eBarAlign_->currentIndex() != GetAlignIndex())
        DockToolBar(kAlignDock[std::clamp(eBarAlign_->currentIndex(), 0, 4)]);
    SetSameWidth();
}

void TFormLwStyle::SetButtonsLook()
{
    const int mode = eBarDisplayMode_->currentIndex();
    buttonBar_->setToolButtonStyle(mode == 1   ? Qt::ToolButtonIconOnly
                                   : mode == 2 ? Qt::ToolButtonTextOnly
                                               : Qt::ToolButtonTextBesideIcon);
    // Auto-raised buttons look flat until the mouse is over them, hence the inverted cbFlat_.
    for (QAction* action : buttonBar_->actions())
        if (auto* button = qobject_cast<QToolButton*>(buttonBar_->widgetForAction(action)))
            button->setAutoRaise(!cbFlat_->isChecked());
}

void TFormLwStyle::EBarDisplayModeChange()
{
    SetButtonsLook();
}

// Acts only on a real change. Events are off around setVisible, so the change is not reported as
// one made on the bar, and ToolBarChanged(false) then updates the controls without clearing
// btnDef_.
void TFormLwStyle::EVisibleChange()
{
    const bool visible = eVisible_->currentIndex() == 1;
    if (visible != !buttonBar_->isHidden()) {
        const bool attached = barEventsAttached_;
        barEventsAttached_ = false;
        buttonBar_->setVisible(visible);
        barEventsAttached_ = attached;
        ToolBarChanged(false);
    }
}

// Checking the box shows the common style in the sample. Clearing it keeps the values shown as the
// starting point for the bar's own style and only enables the controls.
void TFormLwStyle::CbDefClick()
{
    if (btnDef_->isChecked())
        ShowToolBarStyle(CommonToolBarStyle());
    ApplyModeToControls();
}

// The controls are open when the style is the common one (pDef_ hidden) or does not follow it
// (btnDef_ clear). Otherwise the bar is also locked against dragging, so that it keeps showing the
// common style.
void TFormLwStyle::ApplyModeToControls()
{
    TChildFormAvto::ApplyModeToControls();
    const bool own = !btnDef_->isChecked() || pDef_->isHidden();
    eVisible_->setEnabled(own);
    cbFlat_->setEnabled(own);
    eBarAlign_->setEnabled(own);
    eBarDisplayMode_->setEnabled(own);
    buttonBar_->setMovable(own);
    buttonBar_->setFloatable(own);
}

// Changes only this window's font as a preview; StoreToolBarStyle reads it back and saves it.
// FontGridClick does the same with the grid's font.
void TFormLwStyle::FontFormClick()
{
    TLwFont font;
    font.Assign(this->font());
    if (ChooseFont(font))
        setFont(font.ToQFont());
}

void TFormLwStyle::FontGridClick()
{
    TLwFont font;
    font.Assign(grid_->font());
    if (ChooseFont(font)) {
        grid_->setFont(font.ToQFont());
        grid_->horizontalHeader()->setFont(font.ToQFont());
    }
}

// lastArea_ filters out moves within one dock: a bar moved along the bottom stays at 0 and is
// ignored, while one dropped at the top gives 1 and is reported. The event is passed on in either
// case.
bool TFormLwStyle::eventFilter(QObject* watched, QEvent* event)
{
    // Dragging the sample bar to another dock tells no signal of its own.
    if (watched == buttonBar_ && barEventsAttached_
        && (event->type() == QEvent::Move || event->type() == QEvent::ParentChange) && GetAlignIndex() != lastArea_)
        ToolBarChanged(true);
    return TChildFormAvto::eventFilter(watched, event);
}

// Without a style nothing is stored, the fonts included. The fonts go to the common style
// whichever style is being edited.
void TFormLwStyle::StoreToolBarStyle()
{
    if (!style_)
        return;
    TLwStyle& common = CommonStyle();
    common.FormFont()->Assign(font());
    common.GridFont()->Assign(grid_->font());
    common.Save();
    const int mode = eBarDisplayMode_->currentIndex();
    style_->Display = mode == 1   ? TGridToolBarStyle::dfImages
                      : mode == 2 ? TGridToolBarStyle::dfCaptions
                                  : TGridToolBarStyle::dfImages | TGridToolBarStyle::dfCaptions;
    style_->Flat = !cbFlat_->isChecked();
    style_->Visible = eVisible_->currentIndex() == 1;
    style_->Align = kAlignDock[std::clamp(eBarAlign_->currentIndex(), 0, 4)];
    // ShowToolBarStyle reads the position and width back only for a floating bar.
    style_->FloatLeft = buttonBar_->x();
    style_->FloatTop = buttonBar_->y();
    style_->FloatWidth = buttonBar_->width();
    // A hidden pDef_ means the common style, which must not be marked as following itself, even if
    // btnDef_ is checked.
    style_->SetDef(!pDef_->isHidden() && btnDef_->isChecked());
}

// If the base class refuses, nothing is written here. The style is filled before
// RefreshAllToolbars, so that the refresh comes after the new values. Program options and the skin
// are stored only when their pages are visible.
bool TFormLwStyle::ApplyRec(int state, TTableRec* rec)
{
    if (!TChildFormAvto::ApplyRec(state, rec))
        return false;
    StoreToolBarStyle();
    RefreshAllToolbars();
    if (orderForm_ && order_) {
        orderForm_->AcceptMarks();
        if (TLwIniFile* ini = UserSettings(); ini && order_->AutoSave)
            order_->SaveToIni(*ini);
    }
    if (PageVisible(pgGlbVar_)) {
        StoreProgramOptions();
        StoreUpdateSettings();
    }
    if (pgSkin_ && PageVisible(pgSkin_))
        if (TLwIniFile* user = UserSettings())
            user->WriteStringDef(kSkinSection, kSkinKey, QString(), skinLabel_->text());
    return true;
}

// An open filter form must also pass its own field check.
bool TFormLwStyle::CanSave()
{
    return TChildFormAvto::CanSave() && (!fltForm_ || fltForm_->CheckFields());
}

void TFormLwStyle::CancelRec(int state, TTableRec* rec)
{
    if (fltForm_)
        fltForm_->RestoreSnapshot();
    // A picked skin is already applied, so cancelling must apply the one from FormShow again.
    // ShowSkinFolder comes first, as ApplySkin takes the file from skinLabel_.
    if (pgSkin_ && PageVisible(pgSkin_) && skinLabel_->text() != skinAtShow_) {
        ShowSkinFolder(skinAtShow_);
        ApplySkin();
    }
    TChildFormAvto::CancelRec(state, rec);
}

// For a file blue.skn in a folder skins the label gets the path as given, the edit the folder, and
// the list the *.skn files there sorted by name, with blue.skn selected. An empty path clears all
// three.
void TFormLwStyle::ShowSkinFolder(const QString& file)
{
    skinLabel_->setText(file);
    const QString folder = file.isEmpty() ? QString() : QFileInfo(file).absolutePath();
    skinFolder_->setText(folder);
    skinList_->clear();
    if (folder.isEmpty())
        return;
    const QStringList names = QDir(folder).entryList({QStringLiteral("*.skn")}, QDir::Files, QDir::Name);
    skinList_->addItems(names);
    // MatchFixedString ignores case. A file that is not in the folder leaves the list without a
    // selection while the label keeps its path.
    const QList<QListWidgetItem*> found = skinList_->findItems(QFileInfo(file).fileName(), Qt::MatchFixedString);
    if (!found.isEmpty())
        skinList_->setCurrentItem(found.first());
}

void TFormLwStyle::ChooseSkinFile()
{
    const QString start = skinLabel_->text().isEmpty() ? skinFolder_->text() : skinLabel_->text();
    const QString file = Dialogs().OpenFileName(QString(), start, QStringLiteral("Стиль (*.skn)"));
    if (file.isEmpty())
        return;
    ShowSkinFolder(file);
    ApplySkin();
}

// skinBusy_ drops a click that arrives while a skin is still being applied.
void TFormLwStyle::SkinListClick()
{
    if (skinBusy_ || !skinList_->currentItem())
        return;
    skinBusy_ = true;
    skinLabel_->setText(QDir(skinFolder_->text()).filePath(skinList_->currentItem()->text()));
    ApplySkin();
    skinBusy_ = false;
}

// Uses the active skin object if there is one. Otherwise a single object is made on first need and
// kept for later calls; qApp owns it, so it outlives this window.
void TFormLwStyle::ApplySkin()
{
    static TLwSkin* own = nullptr;
    TLwSkin* skin = ActiveSkinData();
    if (!skin) {
        if (!own)
            own = new TLwSkin(qApp);
        skin = own;
    }
    if (skinLabel_->text().isEmpty())
        skin->ClearSkin();
    else
        skin->SetSkinFile(skinLabel_->text());
}

// An empty path empties the label, which makes ApplySkin clear the skin.
void TFormLwStyle::SystemStyleClick()
{
    ShowSkinFolder(QString());
    ApplySkin();
}

bool TFormLwStyle::Execute()
{
    const int result = RunModal(*this);
    return result == QDialog::Accepted;
}

// The dialog keeps a pointer to style, which StoreToolBarStyle fills when the user applies. The
// style and the page visibility are set before Execute because FormShow reads them.
bool ShowCommonStyleDialog(TGridToolBarStyle& style)
{
    TFormLwStyle dialog;
    dialog.SetToolBarStyle(&style);
    // In the customer mode "ZOZ" the program page depends on the "Style" switch, and a null Arm()
    // means no page; otherwise it is shown only for the common style.
    const bool program =
        HasCustomerMode(QStringLiteral("ZOZ")) ? Arm() && Arm()->HasSwitch(QStringLiteral("Style")) : style.IsCommon();
    dialog.SetPageVisible(dialog.PgGlbVar(), program);
    dialog.InitCard(kOpChange, nullptr);
    return dialog.Execute();
}
