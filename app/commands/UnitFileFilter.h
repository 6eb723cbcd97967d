#pragma once
// File dialog filters as the program's texts give them ("Zip Files
// (*.zip)|*.zip|All Files (*.*)|*.*") in the form Qt's dialogs take
// ("Zip Files (*.zip);;All Files (*)").
#include <QString>

QString QtFileFilter(const QString &pairs);
// The name with ".ext" added when its file part has no extension.
QString WithDefaultExtension(const QString &fileName, const QString &ext);
