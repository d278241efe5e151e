// Where the program's own tool windows open, and what keeps them above the main window.
#pragma once

#include <QRect>
#include <QSize>
#include <vector>

class QWidget;

namespace ui {

// What a tool window is placed among, as frames on the screen (title bars and borders in).
struct ToolScene {
  QRect area;                   // the screen's available area: no taskbars, no panels
  QRect main;                   // the main window
  std::vector<QRect> controls;  // its controls: what a tool window should leave in sight
  std::vector<QRect> open;      // the tool windows already shown
};

// The frame a tool window of frame size `size` opens in: wholly inside the area (shrunk to it
// when larger); off the main window's controls where the area leaves room (rather over its chart
// than over them); not on the spot of one already open; off the main window where it can be,
// right of it rather than left, made narrower or lower than `size` (never below `least`, what its
// content needs) where that keeps it off; off the other tool windows where it can be.
QRect PlaceTool(const ToolScene& scene, QSize size, QSize least);

// The part of `main` a tool window may cover before any of its controls (every other widget in
// it): `part`, its chart.
void SetCoverable(QWidget& main, const QWidget& part);

// Makes `tool` a tool window of `main`: kept above it by the window manager (transient for it),
// placed by PlaceTool each time it shows with its content laid out, and placed again when it
// grows (its text came after it showed) until the operator moves it. Call once, before the
// first show.
void KeepBeside(QWidget& tool, QWidget& main);

}  // namespace ui
