#pragma once

#include "libmain/forms/childformavto.h"
#include "libmain/forms/gridtools.h"

#include <functional>

class QCheckBox;
class QComboBox;
class QTabWidget;

namespace davoruz {

// The catalogue lists of the workstation configuration: the configuration
// groups (change or view opens the group's members), the tax figures and
// the unified-social-tax incomes (any operation opens the payroll code of
// the row), and the four read-only lists of report lines.
enum class TIncTypeCfgList { Groups, Tax, Esn, EsnRpt, StrahRpt, PfrRpt, RsvRpt };

class TGridIncTypeCfg : public TGridTools {
    Q_OBJECT

public:
    TGridIncTypeCfg(TIncTypeCfgList list, QWidget* parent = nullptr);

    TIncTypeCfgList List() const { return list_; }

    void PrepareQuery() override;
    void GetColumnDefs(QStringList& lines) override;
    void SetFieldFormats(TLwDataSet* dataSet) override;
    bool DoOperation(int code, QVariant& key) override;

private:
    int Kind() const;
    TIncTypeCfgList list_;
};

// The page "2-НДФЛ в задания" is the certificates' list of task settings:
// the certificates register its maker at start.
using TArmCfgPageMaker = std::function<QWidget*(QWidget* owner)>;
TArmCfgPageMaker& ArmCfgDocsPage();

// "Настройка": the income workstation's configuration on eight pages. The
// hosted lists save their changes as they are made; "Сохранить" writes the
// import column and the three report options, Cancel drops those four.
class TArmCfgForm : public TChildFormAvto {
    Q_OBJECT

public:
    explicit TArmCfgForm(QWidget* parent = nullptr);

    QTabWidget* Pages() const { return pages_; }
    QComboBox* EPeriod() const { return ePeriod_; }
    QCheckBox* ERoundRub() const { return eRoundRub_; }
    QCheckBox* EEsnRegress() const { return eEsnRegress_; }
    QCheckBox* ESeparator() const { return eSeparator_; }

    // Opens the card in change mode on the stored values.
    void Open();

    QString GetOkCaption() const override;
    TPageFormClass PageFormClass(int index) const override;
    bool GetPageActions(QWidget* form, int index, TActionSet& ops, TTableRec* rec, int mode) override;
    void UpdateButtons() override;
    bool ApplyRec(int state, TTableRec* rec) override;

private:
    QTabWidget* pages_;
    QComboBox* ePeriod_;
    QCheckBox* eRoundRub_;
    QCheckBox* eEsnRegress_;
    QCheckBox* eSeparator_;
};

// "Конфигурация АРМа": the window shown modally.
void ShowWorkstationConfig(QWidget* parent);

} // namespace davoruz
