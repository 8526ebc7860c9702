#pragma once
// The combo boxes' accessible names. On Linux Qt reads a combo box's name as its current text and
// expects a label beside it to name it; the drive box and the search combo have none, so their
// interface gives the name the window set (QWidget::accessibleName) and the text stays the value.
// Installed once, before the first combo box is made.
void InstallComboBoxNames();
