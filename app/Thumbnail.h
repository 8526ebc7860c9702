#pragma once
// The file manager's thumbnailer: a packed picture made into a small PNG, without a window, a display,
// a home or a runtime folder.
#include <QString>

// Writes a PNG of the packed picture, scaled down to fit size x size with its aspect kept (a smaller
// picture keeps its size). Returns true when the PNG was written, false when the picture cannot be made
// (unreadable, not a regular file, not converted, not a decodable bitmap, too large for a
// thumbnail), and then writes
// nothing. Takes no Qt application object.
bool MakeThumbnail(const QString& input, const QString& output, int size);

// "thumbnail -s SIZE INPUT OUTPUT": the arguments after the subcommand. Returns the exit code: 0
// written, 1 no thumbnail, 2 wrong usage (with a note on the error output).
int RunThumbnail(int argc, char** argv);
