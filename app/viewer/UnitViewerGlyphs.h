#pragma once
// The small pictures of the batch viewer's buttons, drawn rather than
// shipped as files.
#include <QImage>

enum class TViewerGlyph { Gauge, Climate, Connect, Disconnect, StartLogging, StopLogging, Back, Forward, Reorder, ToggleShown, ToggleHidden, Advanced };

QImage ViewerGlyph(TViewerGlyph which);
