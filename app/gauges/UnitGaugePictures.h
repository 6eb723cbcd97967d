#pragma once
// The pictures of the gauge windows, found by the resource names the gauge
// type table and the dialogs use ("IDB_GAUGE_ASPEN/4", "GAUGE_EN", "BTLOGO",
// "SIDEBAR", ...). They are drawn, not stored: a gauge's front with its
// screen and keys in the family's colour, so every type has a picture of the
// same make.
#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QString>

#include <cstdint>

// The picture of a resource name; a null pixmap for an empty name. An
// unknown "IDB_GAUGE_..." name still gives a gauge, labelled by the name.
QPixmap GaugeBitmap(const QString &name);

// The search animation of the gauge windows: `frames` frames of size x
// size side by side, fuchsia (0xFF00FF) where transparent.
QImage SearchAnimationStrip(int frames, int size);

// The tree images of a connection kind (0 Bluetooth, 1 RS-232, 2 handheld,
// 3 FTDI, 4 maker USB) while connected (active) or not.
QIcon GaugeStateIcon(std::uint8_t kind, bool active);
