#pragma once
// The version line of the splash and the About box.
#include <QString>

// The product version text, or, when it is empty, the four numbers of the
// fixed version joined by dots.
QString ProductVersionText(const QString &productVersion, int major, int minor, int release, int build);
// "Version : <the program's version>".
QString ProgramVersionText();
// The start-up picture of the splash and the About box (429 x 245).
class QImage;
QImage AboutScreenPicture(int width, int height);
