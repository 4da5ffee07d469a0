/*
 * Turns the inherited print form into a two-button window for one fixed template and opens it from
 * a payroll command. The constructor hides the controls this report does not use, and BeforeRun
 * passes the current place, month and place name to the report's evaluator as variables.
 */
#include "payroll/reports/gui/rasplat/prrasplat.h"

#include "libmain/comp/modalrunner.h"
#include "payroll/core/payrollcommands.h"
#include "payroll/core/zpcurrent.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QMenuBar>
#include <QPushButton>

TprRasPlat::TprRasPlat(QWidget* parent) : TFormFrCust(parent)
{
    setObjectName(QStringLiteral("prRasPlat"));
    SetBaseCaption(QStringLiteral("Печать расчетно-платежной ведомости"));
    setWindowTitle(GetBaseCaption());
    SetIniKey(QStringLiteral("TprRasPlat"));
    TemplateName = QStringLiteral("RasP2.xml");
    // Two buttons only: "Печать" shows the prepared pages (printing is the
    // preview's own), "Дизайн" opens the template.
    BtnOk()->setText(QStringLiteral("Печать"));
    BtnOk()->setObjectName(QStringLiteral("Button2"));
    BtnPrint()->hide();
    EShowPrintDialog()->hide();
    if (auto* menu = findChild<QMenuBar*>())
        menu->hide();
    button1_ = new QPushButton(QStringLiteral("Дизайн"), PanelBtn());
    button1_->setObjectName(QStringLiteral("Button1"));
    button1_->setAutoDefault(false);
    button1_->setFixedWidth(94);
    // The button goes right after OK. With a panel layout of another type it stays a plain child
    // of the panel, without a managed position.
    if (auto* buttons = qobject_cast<QHBoxLayout*>(PanelBtn()->layout()))
        buttons->insertWidget(buttons->indexOf(BtnOk()) + 1, button1_);
    connect(button1_, &QPushButton::clicked, this, [this] { NDesign()->trigger(); });
}

void TprRasPlat::BeforeRun()
{
    // The values are read here and not in the constructor, so a run takes whatever is current at
    // that moment.
    Report().Evaluator().SetVariable(QStringLiteral("Place"), qint64(ZpCurrent().CurPlaceCode));
    Report().Evaluator().SetVariable(QStringLiteral("CalcMY"), QVariant::fromValue(ZpCurrent().CurCalcMY));
    Report().Evaluator().SetVariable(QStringLiteral("PlaceName"), ZpCurrent().CurPlaceName);
}

void RegisterRasPlatCommand()
{
    RegisterPayrollCommand(QStringLiteral("nRPlatVed"), [](QWidget* main) {
        TprRasPlat form(main);
        RunModal(form);
    });
}
