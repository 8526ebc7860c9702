#pragma once
// Showing a packed picture without its bitmap file image: the body goes once into the picture the
// view paints (3 bytes a pixel in the bitmap's own byte order, or 8-bit indexed with the colour table),
// with the same pixels the bitmap reader gives for the converted file.
#include <QByteArrayView>
#include <QImage>
#include <QString>
#include <functional>

// Makes the picture of a packed picture file's bytes. Returns false when the conversion to a bitmap
// fails (nothing else happens then), true with the picture in out otherwise; a converted bitmap that
// the bitmap reader refuses raises the reader's error. Once the new picture is sure, beforeDecode runs
// (to let the old picture go): for a large picture once its memory is obtained and before its pixels
// are put in, for a small one once they are. Pictures the direct path does not take go through the
// bitmap file image and the reader. current is the picture on show, whose memory a new picture of
// about its size takes over once it is let go.
bool DecodePackedPicture(QByteArrayView file, QImage& out, const std::function<void()>& beforeDecode = {},
                         const QImage& current = QImage());

// The same for the packed picture file an entry text names, read as the converter reads it (the
// header, then at most the body it gives) straight into the picture's rows: no copy of the file is
// kept. Throws what opening or reading the file throws; a read that fails once a large picture has
// let the old one go leaves no picture.
bool LoadPackedPicture(const QString& fileName, QImage& out, const std::function<void()>& beforeDecode = {},
                       const QImage& current = QImage());
