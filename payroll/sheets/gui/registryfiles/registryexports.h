#pragma once

class QString;

// Registers the registry files with the registry list's exports: the
// fixed-width file ("btnSave") and its Moscow layout ("TBItem3"), the
// START/END file ("nExpVTB24"), "IMPORT.DBF" ("btnForBank"), the savings
// bank's table ("nExpSB"), the salary-project XML ("nExpXML") and the
// layout options ("NExportOptionsMI"); the paper registry ("nPrintReestr")
// and the one with the personnel head ("nPrReeKosel"); the registries
// printed from spreadsheet templates ("nPrintReestrExcel",
// "nPrintReestrAlfa"). Each asks for the file through the dialog seam,
// starting where the last one of its kind was saved.
void RegisterRegistryFileExports();
