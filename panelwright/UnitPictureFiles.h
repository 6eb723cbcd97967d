#pragma once
// The files Panelwright reads and writes: pictures to import and the saved
// start-up screen bitmap.
#include <QByteArray>
#include <QImage>
#include <QString>

namespace Panelwright {

class TScreenAspen;

// The saved design: a Windows BMP of the image's size, 8 bits per pixel,
// bottom-up rows, a colour table of all 256 entries (0 black, 1 white, the
// rest white), every pixel 0 (ink) or 1 (paper).
QByteArray BitmapFileBytes(const TScreenAspen &image);
// Written beside the target and renamed over it, so a failed save leaves
// the old file whole. False with the reason in error.
bool SaveBitmapFile(const QString &fileName, const TScreenAspen &image, QString &error);

// Loads a picture to import (BMP, JPEG, PNG, GIF: what Qt reads). A file
// cut short or damaged is refused as a whole rather than shown half drawn:
// a BMP must hold all the pixel rows its header declares, a JPEG must end
// with its end-of-image mark. False with the reason in error.
bool LoadPictureFile(const QString &fileName, QImage &picture, QString &error);
// The same for a picture file's bytes; picture is left as it was on failure.
bool LoadPictureBytes(const QByteArray &bytes, QImage &picture, QString &error);

} // namespace Panelwright
