#pragma once
// Showing a packed picture without its bitmap file image: the body is copied once, row by row, into
// the picture the view paints (3 bytes a pixel in the bitmap's own byte order, or 8-bit indexed with
// the colour table), with the same pixels the bitmap reader gives for the converted file.
#include <QByteArrayView>
#include <QImage>
#include <functional>

class TMemoryStream;

// Makes the picture of a packed picture file's bytes. Returns 1 when the conversion to a bitmap
// fails (nothing else happens then), 0 with the picture in out otherwise; a converted bitmap that
// the bitmap reader refuses raises the reader's error. Once the picture is known to be good and its
// memory is obtained, and before it is decoded, beforeDecode runs (to let the old picture go).
// Pictures the direct path does not take go through the bitmap file image and the reader. current is
// the picture on show, whose memory a new picture of about its size takes over once it is let go.
int DecodePackedPicture(QByteArrayView file, QImage& out, const std::function<void()>& beforeDecode = {},
                        const QImage& current = QImage());

// The stream packed picture files are read into for showing: one buffer, reused from show to show.
TMemoryStream& PackedFileBuffer();
// Reads a packed picture file into the stream as the converter does: the header first, then at
// most the body it gives. Throws what LoadFromFile throws.
void LoadPackedFile(TMemoryStream& stream, const QString& fileName);
