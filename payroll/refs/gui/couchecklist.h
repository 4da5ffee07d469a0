#pragma once

class QListWidget;
class TFltBits;

// The branch check list of the filter windows, kept in step with a choice
// field. Each line carries its branch code (Qt::UserRole).
//
// Fills the box from the field's items, checked as in the field; without a
// field, with the current branch alone, checked.
void FillCouCheckList(QListWidget& box, TFltBits* field);
// The field's choice list becomes the box's lines, and its choice the
// checked lines.
void ApplyCouCheckList(QListWidget& box, TFltBits& field);
