#pragma once
// The command line's export and convert, which need no display: the words after the command's name
// in, the exit status out.
#include <QStringList>

// Saves every file of the chosen kinds below SOURCE (a folder, a mounted disc or a disc image) below
// DEST, keeping the folders.
int RunExport(const QStringList& words);

// Converts one file, the conversion picked by the output's extension.
int RunConvert(const QStringList& words);
