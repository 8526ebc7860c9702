#pragma once
// Saving the selected game file as a standard file.
#include "catalogue/MediaKinds.h"
#include "platform/FileSave.h"

#include <QByteArray>
#include <QString>

// What the save button makes of an entry, by the extension its kind is told by.
ExportKind ExportKindOf(const QString& extension);

// The default name the save dialog offers: the bare name less its extension's three letters, then
// "bmp", "wav" or "mid".
QString DefaultSaveName(const QString& entry, ExportKind kind);
