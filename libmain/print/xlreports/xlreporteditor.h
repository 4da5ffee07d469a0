#pragma once

#include <functional>

class QDialog;
class QWidget;

// The card that adds, changes and shows a report definition in the list
// "Excel отчеты". The window layer of the editors installs it; until then
// the list offers no operation that needs it. An empty maker removes it.
using TXLReportEditorMaker = std::function<QDialog*(QWidget* owner)>;
void SetXLReportEditor(TXLReportEditorMaker maker);
const TXLReportEditorMaker& XLReportEditor();
