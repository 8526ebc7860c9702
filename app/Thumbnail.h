#pragma once
// The file manager's thumbnailer: a packed picture made into a small PNG, without a window, a display,
// a home or a runtime folder.
#include <QByteArray>
#include <QString>
#include <utility>
#include <vector>

// The largest packed picture file a thumbnail is made of: the header, the colour table and 3 bytes for
// each of 4096 x 4096 pixels. A file manager never waits long on a larger one.
qint64 ThumbnailLargestFile();

// A packed picture scaled down to fit side x side with its aspect kept (a smaller picture keeps its
// size), each pixel the mean of the box it stands for: red, green, blue bytes, rows top-down.
struct ScaledPicture {
    int width = 0;
    int height = 0;
    std::vector<uchar> rgb;
};
// Scales a packed picture file's bytes; false when no thumbnail can be made of them (not converted,
// not a picture the window shows, more than 4096 x 4096 pixels).
bool ScalePackedPicture(const uchar* file, qint64 size, int side, ScaledPicture& out);

// The PNG of rows of 8-bit red, green, blue (channels 3) or red, green, blue, alpha (channels 4)
// pixels, top-down, with each text as an uncompressed tEXt chunk (key, Latin-1 value): the chunk every
// reader of a thumbnail's keys reads. False when the encoder fails.
bool EncodePng(const uchar* pixels, int width, int height, int channels,
               const std::vector<std::pair<QByteArray, QByteArray>>& texts, std::vector<uchar>& out);

// Writes a PNG of the packed picture, scaled down to fit size x size with its aspect kept (a smaller
// picture keeps its size). Returns true when the PNG was written, false when the picture cannot be made
// (unreadable, not a regular file, not converted, not a decodable bitmap, too large for a
// thumbnail), and then writes
// nothing. Takes no Qt application object.
bool MakeThumbnail(const QString& input, const QString& output, int size);

// "thumbnail -s SIZE INPUT OUTPUT": the arguments after the subcommand. Returns the exit code: 0
// written, 1 no thumbnail, 2 wrong usage (with a note on the error output).
int RunThumbnail(int argc, char** argv);
